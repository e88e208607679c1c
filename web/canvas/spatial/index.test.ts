import { describe, expect, it } from "vitest";
import type { BoardNode } from "../../board/types";
import { nodeBox, visibleWorldRect } from "./bounds";
import { spatialSearch } from "./index";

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
