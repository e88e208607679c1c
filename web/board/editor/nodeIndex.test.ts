import { describe, expect, it } from "vitest";
import type { BoardNode } from "../types";
import { NodeIndex } from "./nodeIndex";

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
    for (const id of ["a", "b", "c", "d", "e", "f", "g", "h", "n1", "n2", "m", "front", "zz"]) {
      expect(index.indexOf(id)).toBe(nodes.findIndex((n) => n.id === id));
    }
  });
});
