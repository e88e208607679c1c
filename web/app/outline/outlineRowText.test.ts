import { describe, expect, it } from "vitest";
import type { BoardNode } from "../../board/types";
import { NO_OUTLINE_FILTERS } from "./outlineFilters";
import { emptyMessage, nodePreview, outlineCount, rowIcon, rowLocked, statusTitle } from "./outlineRowText";
import { buildOutlineRows } from "./outlineTree";

function node(type: string, props: Record<string, unknown> = {}, extra: Partial<BoardNode> = {}): BoardNode {
  return { id: type, type, x: 0, y: 0, width: 10, height: 10, rotation: 0, zIndex: 0, props, ...extra };
}

describe("outline row text", () => {
  it.each<[BoardNode, string]>([
    [node("sticky", { text: "  two\n\tlines  " }), "two lines"],
    [node("code", { text: " ", language: "rust" }), "RUST"],
    [node("code", { text: "fn x" , language: "rust" }), "fn x"],
    [node("kanbanCard", { summary: "Card" }), "Card"],
    [node("drawing", { kind: "highlighter" }), "highlighter"],
    [node("drawing", {}), "pen"],
    [node("image", { name: "", title: "Cat", url: "u" }), "Cat"],
    [node("web", { url: "https://a.example" }), "https://a.example"],
    [node("mystery", { text: "kept" }), ""],
  ])("preview of %o is %j", (n, text) => {
    expect(nodePreview(n)).toBe(text);
  });

  it("icons, lock and star marks of node and group rows", () => {
    const a = node("sticky", {}, { id: "a", groupId: "g", locked: true });
    const b = node("shape", {}, { id: "b", groupId: "g" });
    const rows = buildOutlineRows([a, b, node("mystery")], new Set());
    expect(rows.map(rowIcon)).toEqual(["▣", "▣", "◇", "•"]);
    expect(rowLocked(rows[0], [a, b])).toBe(false);
    expect(rowLocked(rows[0], [a])).toBe(true);
    expect(rowLocked(rows[0], [])).toBe(false);
    expect([statusTitle({ locked: true, starred: true }), statusTitle({ locked: false, starred: false })]).toEqual([
      "outline.starLocked",
      null,
    ]);
  });

  it("empty messages and the tab count follow what filters the list", () => {
    const f = NO_OUTLINE_FILTERS;
    expect(emptyMessage(0, 0, { ...f, search: "x" })).toBe("outline.empty");
    expect(emptyMessage(3, 0, { ...f, search: "x", storage: "external" })).toBe("outline.searchEmpty");
    expect(emptyMessage(3, 0, { ...f, starredOnly: true, viewOnly: true })).toBe("outline.filterEmpty");
    expect(emptyMessage(3, 0, { ...f, viewOnly: true })).toBe("outline.viewportEmpty");
    expect(emptyMessage(3, 1, f)).toBe(null);
    expect([outlineCount(5, 5, f), outlineCount(5, 2, { ...f, viewOnly: true })]).toEqual(["5", "2 / 5"]);
  });
});
