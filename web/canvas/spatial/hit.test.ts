import { describe, expect, it } from "vitest";
import type { BoardNode } from "../../board/types";
import { textInkBox } from "../../board/kinds/text";
import { boundsHandleAt, handleAt, handleGeometry, selectionScreenRect } from "./handles";
import { hitTest, marqueeHits } from "./hit";
import { linkAt } from "./links";

let z = 0;
const node = (id: string, type: string, x: number, y: number, w: number, h: number, props: Record<string, unknown> = {}, extra: Partial<BoardNode> = {}): BoardNode => ({
  id, type, x, y, width: w, height: h, rotation: 0, zIndex: ++z, props, ...extra,
});

describe("hitTest", () => {
  const frame = node("f", "frame", 0, 0, 1000, 800, { title: "F" }, { zIndex: 100000 });
  const behind = node("s", "sticky", 100, 100, 200, 200, {}, { zIndex: 500000 });
  const nodes = [frame, behind];
  it.each([
    // zoom, point, expected: the border reaches 7 screen pixels, the title band 24 above the top edge
    [1, 150, 150, "s"],
    [1, 500, 500, null],
    [1, 1006, 400, "f"],
    [1, 1008, 400, null],
    [1, 500, -23, "f"],
    [1, 500, -26, null],
    [0.25, 500, 27, "f"],
    [0.25, 500, 29, null],
    [0.25, 500, -95, "f"],
    [0.25, 500, -97, null],
  ] as const)("at zoom %s the point (%s, %s) hits %s", (zoom, x, y, want) => {
    expect(hitTest(nodes, { x, y }, 1, zoom)?.id ?? null).toBe(want);
    expect(hitTest(nodes, { x, y }, undefined, zoom)?.id ?? null).toBe(want);
  });

  it("takes the later of two overlapping notes and turns the point into a rotated node", () => {
    const a = node("a", "sticky", 0, 0, 100, 100, {}, { zIndex: 5 });
    const b = node("b", "sticky", 50, 0, 100, 100, {}, { zIndex: 6 });
    expect(hitTest([b, a], { x: 75, y: 50 }, 1)?.id).toBe("b");
    const bar = node("r", "shape", 0, 0, 200, 20, {}, { rotation: 90 });
    expect(hitTest([bar], { x: 100, y: 90 }, 1)?.id).toBe("r");
    expect(hitTest([bar], { x: 10, y: 10 }, 1)).toBeNull();
  });

  it("hits a text node on its letters only, unless it has a background", () => {
    const t = node("t", "text", 0, 0, 400, 100, { text: "Hello", fontSize: 20 });
    // "Hello" is 5 × 0.56 × 20 = 56 wide from x 4.
    const box = textInkBox(t);
    expect([box.x, box.y, box.w, box.h].map((v) => +v.toFixed(6))).toEqual([4, 4, 56, 27]);
    expect(hitTest([t], { x: 30, y: 15 }, 1)?.id).toBe("t");
    expect(hitTest([t], { x: 200, y: 15 }, 1)).toBeNull();
    expect(hitTest([{ ...t, props: { ...t.props, bgColor: "#fff" } }], { x: 200, y: 15 }, 2)?.id).toBe("t");
    expect(textInkBox(node("e", "text", 0, 0, 400, 100, { text: "" }))).toEqual({ x: 4, y: 4, w: 24, h: 25.6 });
    expect(textInkBox(node("c", "text", 0, 0, 208, 100, { text: "Hello", fontSize: 20, textAlign: "center" })).x).toBeCloseTo(4 + (200 - 56) / 2);
  });

  it("hits a connector near its line and ink near its strokes", () => {
    const c = node("c", "connector", 0, 0, 100, 1, { startX: 0, startY: 0, endX: 100, endY: 0 });
    expect(hitTest([c], { x: 50, y: 7 }, 1)?.id).toBe("c");
    expect(hitTest([c], { x: 50, y: 9 }, 1)).toBeNull();
    const ink = node("d", "drawing", 100, 100, 50, 50, { strokeWidth: 4, points: [{ x: 0, y: 0 }, { x: 50, y: 0 }, { x: 0, y: 50, b: true }, { x: 50, y: 50 }] });
    expect(hitTest([ink], { x: 120, y: 105 }, 1)?.id).toBe("d");
    expect(hitTest([ink], { x: 120, y: 125 }, 1)).toBeNull();
    expect(hitTest([ink], { x: 120, y: 153 }, 1)?.id).toBe("d");
  });
});

describe("marqueeHits", () => {
  const frame = node("f", "frame", 0, 0, 1000, 800);
  const inner = node("s", "sticky", 100, 100, 100, 100);
  const bent = node("c", "connector", 0, 0, 1, 1, { startX: 2000, startY: 0, endX: 2000, endY: 400, waypoints: [{ x: 2300, y: 200 }] });
  const rotated = node("r", "shape", 500, 1000, 200, 20, {}, { rotation: 45 });
  const nodes = [frame, inner, bent, rotated];
  it.each([
    ["inside a frame takes what it touches, not the frame", { minX: 50, minY: 50, maxX: 150, maxY: 150 }, ["s"]],
    ["across a frame's edge takes the frame", { minX: -10, minY: 50, maxX: 150, maxY: 150 }, ["f", "s"]],
    ["over a connector's bend only misses it", { minX: 2200, minY: 150, maxX: 2400, maxY: 250 }, []],
    ["across a connector's start–end segment takes it", { minX: 1990, minY: 150, maxX: 2010, maxY: 250 }, ["c"]],
    ["a corner of a rotated node's box takes it", { minX: 660, minY: 900, maxX: 700, maxY: 945 }, ["r"]],
  ])("a marquee %s", (_, rect, want) => {
    expect(marqueeHits(nodes, rect, 1)).toEqual(want);
    expect(marqueeHits(nodes, rect)).toEqual(want);
  });
});

describe("handles", () => {
  const v = { x: 0, y: 0, zoom: 0.25 };
  it("keep their screen radii at any zoom and follow the rotation", () => {
    const n = node("n", "sticky", 0, 0, 400, 400);
    expect(handleAt(n, v, 12, 0)).toBe("nw");
    expect(handleAt(n, v, 100 + 15, 100)).toBe(null);
    expect(handleAt(n, v, 50, -28)).toBe("rotate");
    const turned = { ...n, rotation: 90 };
    const g = handleGeometry(turned, v);
    expect(g.rotate!.x).toBeCloseTo(100 + 28);
    expect(g.rotate!.y).toBeCloseTo(50);
    expect(handleAt(turned, v, 128, 50)).toBe("rotate");
    expect(handleGeometry(node("f", "frame", 0, 0, 10, 10), v).rotate).toBeNull();
    expect(handleAt(node("c", "connector", 0, 0, 10, 10), v, 0, 0)).toBeNull();
  });
  it("tests the corners of several nodes' union", () => {
    const r = selectionScreenRect([node("a", "sticky", 0, 0, 100, 100), node("b", "sticky", 200, 200, 100, 100)], { x: 0, y: 0, zoom: 1 })!;
    expect(r).toEqual({ x: 0, y: 0, w: 300, h: 300 });
    expect(boundsHandleAt(r, 310, 295)).toBe("se");
    expect(boundsHandleAt(r, 150, 0)).toBeNull();
  });
});

describe("linkAt", () => {
  const source = (nodes: BoardNode[]) => ({ getScene: () => ({ nodes }), sceneRev: 1 });
  it("opens a link only on its own word, and a node whose runs all link anywhere in it", () => {
    // "go here": 7 characters of 0.56 × 20 = 11.2 wide from x 4; "here" spans 41.6 … 86.4.
    const one = node("t", "text", 0, 0, 400, 100, { text: "go here", fontSize: 20, runs: [{ text: "go " }, { text: "here", href: "https://example.org" }] });
    expect(linkAt(source([one]), { x: 60, y: 15 }, 1)).toBe("https://example.org");
    expect(linkAt(source([one]), { x: 15, y: 15 }, 1)).toBeNull();
    const all = node("s", "sticky", 0, 0, 200, 200, { text: "ab", runs: [{ text: "a", href: "mailto:x@y" }, { text: "b", href: "mailto:x@y" }] });
    expect(linkAt(source([all]), { x: 150, y: 150 }, 1)).toBe("mailto:x@y");
    const web = node("w", "web", 0, 0, 200, 200, { url: " https://a.example " });
    expect(linkAt(source([web]), { x: 10, y: 10 }, 1)).toBe("https://a.example");
  });

  it("answers only addresses the link allowlist lets through", () => {
    const evil = node("s", "sticky", 0, 0, 200, 200, { text: "x", href: "java\tscript:alert(1)" });
    expect(linkAt(source([evil]), { x: 50, y: 50 }, 1)).toBeNull();
    const runs = node("t", "sticky", 0, 0, 200, 200, { text: "ab", runs: [{ text: "a", href: "javascript:x" }, { text: "b", href: "javascript:x" }] });
    expect(linkAt(source([runs]), { x: 50, y: 50 }, 1)).toBeNull();
    const bare = node("w", "web", 0, 0, 200, 200, { url: "www.example.org" });
    expect(linkAt(source([bare]), { x: 10, y: 10 }, 1)).toBe("https://www.example.org");
  });
});
