import { describe, expect, it } from "vitest";
import type { BoardNode } from "../../board/types";
import { nextRenderRect, nodeBox, rectMinus, visibleWorldRect } from "./bounds";
import { spatialIndexInSlices, spatialSearch } from "./index";

const node = (id: string, x: number, y: number, extra: Partial<BoardNode> = {}): BoardNode => ({
  id, type: "sticky", x, y, width: 10, height: 10, rotation: 0, zIndex: 0, props: {}, ...extra,
});
const found = (nodes: BoardNode[], rect: { minX: number; minY: number; maxX: number; maxY: number }, rev?: number) =>
  spatialSearch(nodes, rect, rev).map((i) => i.node.id).sort().join(" ");

describe("node boxes and the visible rectangle", () => {
  it("boxes rotated nodes and connector points", () => {
    const r = nodeBox(node("r", 0, 0, { width: 20, height: 10, rotation: 90 }));
    expect([r.minX, r.minY, r.maxX, r.maxY].map((v) => +v.toFixed(6))).toEqual([5, -5, 15, 15]);
    const c = nodeBox(node("c", 0, 0, { type: "connector", props: { startX: 5, startY: 50, endX: 40, endY: 10, waypoints: [{ x: -3, y: 20 }] } }));
    expect(c).toEqual({ minX: -3, minY: 10, maxX: 40, maxY: 50 });
  });
  it("grows the view by 160 screen pixels, and by at most 3200 world units when far out", () => {
    expect(visibleWorldRect({ x: -100, y: 0, zoom: 2 }, 200, 100)).toEqual({ minX: -30, minY: -80, maxX: 230, maxY: 130 });
    expect(visibleWorldRect({ x: 0, y: 0, zoom: 0.01 }, 0, 0).maxX).toBe(3200);
  });
});

describe("render rectangle", () => {
  const view = (x: number, w = 100) => ({ minX: x, minY: 0, maxX: x + w, maxY: w });
  it("holds still while the view pans inside it and jumps once it leaves", () => {
    const first = nextRenderRect(null, view(0));
    expect(first).toEqual({ minX: -25, minY: -25, maxX: 125, maxY: 125 });
    expect(nextRenderRect(first, view(25))).toBe(first);
    expect(nextRenderRect(first, view(26))).toEqual({ minX: 1, minY: -25, maxX: 151, maxY: 125 });
  });
  it("shrinks when the view zooms in far", () => {
    const wide = nextRenderRect(null, view(0, 300));
    expect(nextRenderRect(wide, view(100, 250))).toBe(wide);
    expect(nextRenderRect(wide, view(100, 50))).toEqual({ minX: 87.5, minY: -12.5, maxX: 162.5, maxY: 62.5 });
  });
});

describe("rectMinus", () => {
  const r = (minX: number, minY: number, maxX: number, maxY: number) => ({ minX, minY, maxX, maxY });
  const area = (bs: ReturnType<typeof r>[]) => bs.reduce((s, b) => s + (b.maxX - b.minX) * (b.maxY - b.minY), 0);
  it.each([
    ["a pan", r(0, 0, 10, 10), r(3, 2, 13, 12), 100 - 7 * 8],
    ["zooming in", r(0, 0, 10, 10), r(2, 2, 8, 8), 100 - 36],
    ["zooming out", r(2, 2, 8, 8), r(0, 0, 10, 10), 0],
    ["apart", r(0, 0, 10, 10), r(20, 20, 30, 30), 100],
  ])("%s leaves the right area", (_, a, b, left) => {
    expect(area(rectMinus(a, b))).toBe(left);
  });
});

describe("spatialSearch", () => {
  it("follows moves, additions and removals across revisions", () => {
    const nodes = [node("a", 0, 0), node("b", 100, 100)];
    const all = { minX: -1e9, minY: -1e9, maxX: 1e9, maxY: 1e9 };
    expect(found(nodes, { minX: -5, minY: -5, maxX: 5, maxY: 5 }, 1)).toBe("a");
    nodes[0] = { ...nodes[0], x: 500 };
    nodes.push(node("c", 1, 1));
    expect(found(nodes, { minX: -5, minY: -5, maxX: 5, maxY: 5 }, 1)).toBe("a"); // same revision: cached answer
    expect(found(nodes, { minX: -5, minY: -5, maxX: 5, maxY: 5 }, 2)).toBe("c");
    nodes.splice(1, 1);
    expect(found(nodes, all, 3)).toBe("a c");
    expect(found(nodes, all)).toBe("a c");
  });
});

describe("an index built in slices", () => {
  const grid = (n: number) => Array.from({ length: n }, (_, i) => node(`n${i}`, (i % 100) * 20, Math.floor(i / 100) * 20));
  const rect = { minX: 95, minY: 95, maxX: 305, maxY: 205 };

  it("answers as one built at once, and ends once a search built the index meanwhile", () => {
    const nodes = grid(3000);
    const job = spatialIndexInSlices(nodes, 7);
    let slices = 1;
    while (!job.advance(0)) slices++;
    expect(slices).toBeGreaterThan(5);
    expect(found(nodes, rect, 7)).toBe(found(grid(3000), rect));
    // A duplicate id (a damaged file) is indexed by its first node, as at once.
    const twice = [...grid(600), node("n1", 5000, 5000)];
    const early = spatialIndexInSlices(twice, 1);
    expect(early.advance(0)).toBe(false);
    expect(found(twice, { minX: 4990, minY: 4990, maxX: 5020, maxY: 5020 }, 1)).toBe("");
    expect(early.advance(0)).toBe(true);
  });
});
