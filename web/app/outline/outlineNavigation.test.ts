import { describe, expect, it } from "vitest";
import type { BoardNode } from "../../board/types";
import { rowIndentPx, scrollToKeepRow, visibleRowRange } from "./outlineList";
import {
  arrowTargetRow,
  groupClickSelection,
  outlineEscape,
  rangeSelection,
  revealKeys,
  rowToKeepInView,
  toggledSelection,
} from "./outlineNavigation";
import { buildOutlineRows } from "./outlineTree";

function node(id: string, type: string, extra: Partial<BoardNode> = {}, props: Record<string, unknown> = {}): BoardNode {
  return { id, type, x: 0, y: 0, width: 10, height: 10, rotation: 0, zIndex: 0, props, ...extra };
}

describe("outline list window", () => {
  it.each([
    // rows, scrollTop, height → first, last
    [0, 0, 420, 0, 0],
    [5, 0, 420, 0, 5],
    [100, 0, 420, 0, 35],
    [100, 28 * 10 - 1, 420, 0, 35],
    [100, 28 * 11, 420, 1, 36],
    [100, 28 * 95, 420, 85, 100],
    [3, 28 * 50, 420, 2, 3],
    [100, 0, 1, 0, 21],
  ])("%i rows at %i in %i px renders %i..%i", (rows, top, height, first, last) => {
    expect(visibleRowRange(rows, top, height)).toEqual({ first, last });
  });

  it("indents 8 px plus 14 per level", () => {
    expect([0, 1, 3].map(rowIndentPx)).toEqual([8, 22, 50]);
  });

  it.each([
    // row, scrollTop, height, rows → new scroll (null: already in the middle third)
    [5, 0, 420, 100, null],
    [4, 0, 420, 100, 0],
    [0, 200, 420, 100, 0],
    [20, 0, 420, 100, 574 - 280],
    [99, 0, 420, 100, 28 * 100 - 420],
  ])("row %i at %i in %i px of %i rows scrolls to %s", (row, top, height, rows, want) => {
    expect(scrollToKeepRow(row, top, height, rows)).toBe(want);
  });
});

describe("outline keys and clicks", () => {
  it.each([
    [{ searchFocused: true, searchText: "x", typeMenuOpen: true, storageMenuOpen: true }, "clearSearch"],
    [{ searchFocused: true, searchText: "", typeMenuOpen: true, storageMenuOpen: true }, "closeTypeMenu"],
    [{ searchFocused: false, searchText: "x", typeMenuOpen: false, storageMenuOpen: true }, "closeStorageMenu"],
    [{ searchFocused: true, searchText: "", typeMenuOpen: false, storageMenuOpen: false }, "closePanel"],
  ])("Escape with %o does %s", (state, step) => {
    expect(outlineEscape(state)).toBe(step);
  });

  const nodes = [
    node("a", "sticky", { y: 50 }),
    node("b", "sticky", { groupId: "g", y: 10, x: 5 }),
    node("c", "sticky", { groupId: "g", y: 10, x: 1 }),
    node("d", "sticky"),
  ];
  const rows = buildOutlineRows(nodes, new Set());
  const byId = new Map(nodes.map((n) => [n.id, n]));

  it("a Shift range over a group row takes the group's members", () => {
    expect(rows.map((r) => r.id)).toEqual(["a", "group:g", "b", "c", "d"]);
    expect(rangeSelection(rows, "a", "d")).toEqual(["a", "b", "c", "d"]);
    expect(rangeSelection(rows, "d", "b")).toEqual(["b", "c", "d"]);
    expect(rangeSelection(rows, "hidden", "a")).toEqual(["a"]);
  });

  it("group and Ctrl clicks add, remove or replace", () => {
    expect(groupClickSelection(["a"], ["b", "c"], false)).toEqual(["b", "c"]);
    expect(groupClickSelection(["a", "b"], ["b", "c"], true)).toEqual(["a", "b", "c"]);
    expect(groupClickSelection(["a", "b", "c"], ["b", "c"], true)).toEqual(["a"]);
    expect(toggledSelection(["a", "b"], "a")).toEqual(["b"]);
    expect(toggledSelection(["b"], "a")).toEqual(["b", "a"]);
  });

  it("arrows move from the first selected row, else the focused row, Down from nowhere to the top", () => {
    const id = (r: { id: string } | null) => r?.id ?? null;
    expect(id(arrowTargetRow(rows, ["b", "a"], null, "down"))).toBe("c");
    expect(id(arrowTargetRow(rows, ["gone"], "group:g", "up"))).toBe("a");
    expect(id(arrowTargetRow(rows, [], null, "down"))).toBe("a");
    expect(id(arrowTargetRow(rows, [], null, "up"))).toBe(null);
    expect(id(arrowTargetRow(rows, ["d"], null, "down"))).toBe(null);
    // From a selected group row: down to its first member, up past it.
    expect(id(arrowTargetRow(rows, ["b", "c"], "group:g", "down"))).toBe("b");
    expect(id(arrowTargetRow(rows, ["b", "c"], "group:g", "up"))).toBe("a");
    expect(id(arrowTargetRow(rows, ["b", "c"], "a", "down"))).toBe("c");
  });

  it("keeps the topmost, then leftmost, selected node in view", () => {
    expect(rowToKeepInView(rows, ["a", "b", "c"], byId)).toBe(3);
    expect(rowToKeepInView(rows, ["gone", "a"], byId)).toBe(0);
    expect(rowToKeepInView(rows, [], byId)).toBe(-1);
  });

  it("reveals a card through its list and board, its group and a parent cycle without looping", () => {
    const board = [
      node("kb", "kanbanBoard", { parentId: "f" }),
      node("kl", "kanbanGroup", {}, { parentId: "kb" }),
      node("card", "kanbanCard", { groupId: "g", parentId: "f" }, { parentId: "kl" }),
      node("f", "frame", { parentId: "f2" }),
      node("f2", "frame", { parentId: "f" }),
    ];
    expect(revealKeys(new Map(board.map((n) => [n.id, n])), "card")).toEqual(["group:g", "kl", "kb", "f", "f2"]);
  });
});
