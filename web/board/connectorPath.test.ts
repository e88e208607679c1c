import { describe, expect, it } from "vitest";
import { applyLineJumps, connectorPath, dashPattern, dashPolyline, MAX_CURVE_POINTS } from "./connectorPath";

const P = (x: number, y: number) => ({ x, y });

describe("connector paths", () => {
  it.each([
    ["straight keeps its control points", P(0, 0), P(100, 50), [P(50, 80)], "straight", [P(0, 0), P(50, 80), P(100, 50)]],
    ["elbow bends at the middle of x when wider", P(0, 0), P(100, 50), [], "elbow", [P(0, 0), P(50, 0), P(50, 50), P(100, 50)]],
    ["elbow bends at the middle of y when taller", P(0, 0), P(40, 100), [], "elbow", [P(0, 0), P(0, 50), P(40, 50), P(40, 100)]],
    ["elbow goes straight when nearly aligned", P(0, 0), P(100, 0.5), [], "elbow", [P(0, 0), P(100, 0.5)]],
  ])("%s", (_name, a, b, wps, type, want) => {
    expect(connectorPath(a, b, wps, type)).toEqual(want);
  });

  it("a two-point curve bows left by a quarter of its length, at most 80", () => {
    const short = connectorPath(P(0, 0), P(100, 0), [], "curve");
    // The quadratic's apex lies half way to its control point (0.25 · 100 to the left, which is +y here).
    expect(Math.max(...short.map((p) => p.y))).toBeCloseTo(12.5, 1);
    const long = connectorPath(P(0, 0), P(1000, 0), [], "bezier");
    expect(Math.max(...long.map((p) => p.y))).toBeCloseTo(40, 1);
    expect(long[long.length - 1]).toEqual(P(1000, 0));
  });

  it("a curve through many bends stops refining at the cap and still ends on its end point", () => {
    const wps = Array.from({ length: 200 }, (_, i) => P(i * 40 + 20, (i % 3) * 150 - (i % 7) * 40));
    const path = connectorPath(P(0, 0), P(8100, 0), wps, "bezier");
    expect(path.length).toBeGreaterThan(MAX_CURVE_POINTS);
    expect(path[path.length - 1]).toEqual(P(8100, 0));
    for (const w of wps) expect(path).toContainEqual(w);
  });

  it("hops over a crossing in the middle, not near a segment's end", () => {
    const path = [P(0, 0), P(100, 0)];
    const hop = applyLineJumps(path, [[P(50, -50), P(50, 50)]]);
    expect(hop).toEqual([P(0, 0), P(44, 0), P(50, -6), P(56, 0), P(100, 0)]);
    expect(applyLineJumps(path, [[P(3, -50), P(3, 50)]])).toEqual(path);
    expect(applyLineJumps(path, [[P(50, -50), P(50, -2)]])).toEqual(path);
  });
});

describe("dashes", () => {
  it.each([
    ["dashed", 2, [8, 6]],
    ["dashed", 4, [16, 12]],
    ["dotted", 1, [2, 4]],
    ["dotted", 4, [4, 10]],
    ["solid", 2, null],
  ])("%s of width %d", (dash, w, want) => {
    expect(dashPattern(dash, w)).toEqual(want);
  });

  it("dashes carry across corners", () => {
    const dashes = dashPolyline([P(0, 0), P(10, 0), P(10, 10)], [8, 6]);
    expect(dashes).toEqual([[P(0, 0), P(8, 0)], [P(10, 4), P(10, 10)]]);
  });

});
