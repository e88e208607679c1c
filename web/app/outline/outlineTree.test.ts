import { describe, expect, it } from "vitest";
import type { BoardNode } from "../../board/types";
import { buildOutlineRows } from "./outlineTree";

function node(id: string, type: string, extra: Partial<BoardNode> = {}, props: Record<string, unknown> = {}): BoardNode {
  return { id, type, x: 0, y: 0, width: 10, height: 10, rotation: 0, zIndex: 0, props, ...extra };
}

/** Rows as "depth:id" with "+" for an open folder and "-" for a collapsed one. */
function outline(nodes: BoardNode[], collapsed: string[] = []): string[] {
  return buildOutlineRows(nodes, new Set(collapsed)).map(
    (r) => `${r.depth}:${r.id}${r.folder ? (r.collapsed ? "-" : "+") : ""}`,
  );
}

describe("buildOutlineRows", () => {
  it("nests nodes under frames and kanban boards and lists, siblings in scene order", () => {
    const nodes = [
      node("s2", "sticky", { parentId: "f1" }),
      node("f1", "frame"),
      node("card", "kanbanCard"),
      node("board", "kanbanBoard", {}, { groupIds: ["list", "ghost"] }),
      node("list", "kanbanGroup", {}, { cardIds: ["card"] }),
      node("s1", "sticky", { parentId: "f1" }),
    ];
    expect(outline(nodes)).toEqual(["0:f1+", "1:s2", "1:s1", "0:board+", "1:list+", "2:card"]);
    expect(outline(nodes, ["list", "f1"])).toEqual(["0:f1-", "0:board+", "1:list-"]);
  });

  it("puts group members under a numbered group row, the group under the members' shared parent", () => {
    const nodes = [
      node("f", "frame"),
      node("a", "sticky", { parentId: "f", groupId: "g1" }),
      node("x", "text", { groupId: "g2" }),
      node("b", "shape", { groupId: "g1" }),
      node("y", "text", { groupId: "g2", parentId: "a" }),
    ];
    const rows = buildOutlineRows(nodes, new Set());
    expect(rows.map((r) => `${r.depth}:${r.id}`)).toEqual(["0:f", "1:group:g1", "2:a", "2:b", "0:group:g2", "1:x", "1:y"]);
    expect(rows.filter((r) => r.groupId).map((r) => [r.groupNo, r.memberIds])).toEqual([
      [1, ["a", "b"]],
      [2, ["x", "y"]],
    ]);
  });

  it("hides what hangs under a collapsed folder or a node that is not a folder", () => {
    const nodes = [node("shape", "shape"), node("child", "sticky", { parentId: "shape" })];
    expect(outline(nodes)).toEqual(["0:shape"]);
  });

  it("lists a parentId cycle once at the top level instead of hanging or losing it", () => {
    const cycle = [
      node("a", "frame", { parentId: "b" }),
      node("b", "frame", { parentId: "a" }),
      node("self", "sticky", { parentId: "self" }),
      node("lost", "sticky", { parentId: "missing" }),
    ];
    expect(outline(cycle)).toEqual(["0:self", "0:lost", "0:a+", "1:b+"]);
  });

  it("survives a cycle running through a group and its container", () => {
    const nodes = [
      node("m", "frame", { groupId: "g" }),
      node("p", "frame", { parentId: "m" }),
      node("n", "sticky", { groupId: "g", parentId: "p" }),
    ];
    const ids = buildOutlineRows(nodes, new Set()).map((r) => r.id);
    expect(new Set(ids).size).toBe(ids.length);
    expect(ids).toContain("group:g");
  });
});
