import { describe, expect, it } from "vitest";
import { defaultMeta } from "../model";
import type { BoardNode } from "../types";
import { BoardEditor } from "./BoardEditor";
import { livePositions, NodeIndex } from "./nodeIndex";

const rec = (id: string) => ({ id }) as BoardNode;

/** Edits of an array and the stretch each changed: [prefix, ids the stretch held, suffix]. */
const EDITS: [string, (a: BoardNode[]) => [number, string[], number]][] = [
  ["two appended", (a) => (a.push(rec("n1"), rec("n2")), [a.length - 2, [], 0])],
  ["the last two cut off", (a) => [a.length - 2, a.splice(a.length - 2, 2).map((n) => n.id), 0]],
  ["one replaced in the middle by another id", (a) => [3, a.splice(3, 1, rec("m")).map((n) => n.id), a.length - 4]],
  ["two swapped in the middle", (a) => ([a[2], a[3]] = [a[3], a[2]], [2, [a[3].id, a[2].id], a.length - 4])],
  ["one removed in the middle (the tail moves)", (a) => [4, a.splice(4, 1).map((n) => n.id), a.length - 4]],
  ["one inserted at the front (the tail moves)", (a) => (a.unshift(rec("front")), [0, [], a.length - 1])],
  ["an id repeated at the end", (a) => (a.push(rec(a[0].id)), [a.length - 1, [], 0])],
];

describe("NodeIndex", () => {
  it.each(EDITS)("answers as a scan after %s, repaired from the stretch or rebuilt", (_, edit) => {
    const nodes = "abcdefgh".split("").map(rec);
    const index = new NodeIndex(() => nodes);
    expect(index.indexOf("a")).toBe(0);
    const mark = index.mark();
    expect(mark).toBeGreaterThanOrEqual(0);
    const [prefix, removed, suffix] = edit(nodes);
    index.invalidate();
    index.repair(mark, prefix, removed, suffix);
    // The id count is read first, before any lookup could have rebuilt the map.
    expect(index.positions().size).toBe(new Set(nodes.map((n) => n.id)).size);
    for (const id of ["a", "b", "c", "d", "e", "f", "g", "h", "n1", "n2", "m", "front", "zz"]) {
      expect(index.indexOf(id)).toBe(nodes.findIndex((n) => n.id === id));
    }
  });

  it("gives places for an editor's own node array alone, as it is after each edit", () => {
    const editor = new BoardEditor();
    const node = (id: string, x: number) => ({ id, type: "shape", x, y: 0, width: 10, height: 10, rotation: 0, zIndex: x, props: { kind: "rect" } }) as BoardNode;
    editor.load({ version: 1, nodes: [node("a", 0), node("b", 1), node("c", 2)] }, defaultMeta());
    const nodes = editor.getScene().nodes;
    expect(livePositions(nodes)?.get("c")).toBe(2);
    // A copy, or any other array, is nobody's: its caller walks it.
    expect(livePositions([...nodes])).toBeNull();
    editor.commit((d) => void d.nodes.splice(0, 1));
    const at = livePositions(editor.getScene().nodes)!;
    expect([at.size, at.get("a"), at.get("c"), at.has("b")]).toEqual([2, undefined, 1, true]);
    editor.load({ version: 1, nodes: [node("x", 0)] }, defaultMeta());
    expect(livePositions(nodes)).toBeNull();
    expect(livePositions(editor.getScene().nodes)?.get("x")).toBe(0);
  });
});
