// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import { connectorPath } from "../../board/connectorPath";
import type { BoardNode, Point } from "../../board/types";
import { connectorHandleAt } from "../spatial/handles";
import { curveSegments, labelAnchor } from "./connector";

const connector = (start: Point, end: Point, waypoints: Point[] = [], pathType = "straight"): BoardNode => ({
  id: "c", type: "connector", x: 0, y: 0, width: 1, height: 1, rotation: 0, zIndex: 0,
  props: { startX: start.x, startY: start.y, endX: end.x, endY: end.y, waypoints, pathType },
});

describe("connector labels", () => {
  it.each([
    ["a straight line: over its end point (index 1 of 2)", { x: 0, y: 0 }, { x: 100, y: 0 }, [], "straight", { x: 100, y: -12 }],
    ["one bend: over the bend", { x: 0, y: 0 }, { x: 100, y: 100 }, [{ x: 40, y: 80 }], "straight", { x: 40, y: 68 }],
    ["an elbow: over the second corner of four points", { x: 0, y: 0 }, { x: 100, y: 50 }, [], "elbow", { x: 50, y: 38 }],
    ["two bends: over the second bend", { x: 0, y: 0 }, { x: 300, y: 0 }, [{ x: 100, y: 50 }, { x: 200, y: -50 }], "straight", { x: 200, y: -62 }],
  ])("sit 12 above the middle point of the path: %s", (_name, start, end, wps, type, want) => {
    expect(labelAnchor(connectorPath(start, end, wps, type))).toEqual(want);
  });

  it("a curve's label sits over the middle of its flattened points", () => {
    const path = connectorPath({ x: 0, y: 0 }, { x: 200, y: 0 }, [], "curve");
    const at = labelAnchor(path)!;
    expect(at.x).toBeCloseTo(100, 0);
    // The control point lies 50 (a quarter of the length) along (−dy, dx), down for a line to the right; the
    // curve's middle lies half as far.
    expect(at.y).toBeCloseTo(25 - 12, 0);
    expect(labelAnchor([])).toBeNull();
  });
});

describe("connector curves", () => {
  it("draws two points as one quadratic through the bulge and more as cubic spans through every point", () => {
    expect(curveSegments([{ x: 0, y: 0 }, { x: 400, y: 0 }])).toEqual([{ kind: "quad", c: { x: 200, y: 80 }, to: { x: 400, y: 0 } }]);
    const spans = curveSegments([{ x: 0, y: 0 }, { x: 60, y: 60 }, { x: 120, y: 0 }]);
    expect(spans.map((s) => s.to)).toEqual([{ x: 60, y: 60 }, { x: 120, y: 0 }]);
    expect(spans[0]).toMatchObject({ c1: { x: 10, y: 10 }, c2: { x: 40, y: 60 } });
    expect(spans[1]).toMatchObject({ c1: { x: 80, y: 60 }, c2: { x: 110, y: 10 } });
  });
});

describe("connector handles", () => {
  const view = { x: 10, y: 20, zoom: 2 };
  const c = connector({ x: 0, y: 0 }, { x: 100, y: 0 }, [{ x: 50, y: 50 }]);
  it.each([
    ["the start", 10, 20, { kind: "start" }],
    ["the end within 8 pixels", 215, 20, { kind: "end" }],
    ["a bend point", 110, 120, { kind: "wp", index: 0 }],
    ["a span's middle, with its world point", 60, 70, { kind: "edge", index: 0, x: 25, y: 25 }],
    ["the second span's middle", 160, 70, { kind: "edge", index: 1, x: 75, y: 25 }],
    ["nothing", 300, 300, null],
  ])("are hit in order: %s", (_name, sx, sy, want) => {
    expect(connectorHandleAt(c, view, sx, sy)).toEqual(want);
  });
});
