import { describe, expect, it } from "vitest";
import {
  normalizeShapeKind,
  pathToSvg,
  SHAPE_CATALOGUE,
  shapeDefaultSize,
  shapeHasText,
  shapeOutline,
  shapesInGroup,
  shapeTextBox,
  shapeTitle,
  type ShapePath,
} from "./shapes";

function endPoint(path: ShapePath, i: number): [number, number] | null {
  const c = path[i];
  if (c[0] === "M" || c[0] === "L") return [c[1], c[2]];
  if (c[0] === "C") return [c[5], c[6]];
  return null;
}

describe("shape catalogue", () => {
  it("holds 45 kinds, 23 basic then 22 flowchart, with distinct ids", () => {
    expect(SHAPE_CATALOGUE).toHaveLength(45);
    expect(new Set(SHAPE_CATALOGUE.map((e) => e.id)).size).toBe(45);
    expect(shapesInGroup("basic")).toHaveLength(23);
    expect(shapesInGroup("flowchart").map((e) => e.id).slice(0, 2)).toEqual(["terminator", "decision"]);
  });

  it("reads unknown kinds as rectangles that hold text", () => {
    expect(normalizeShapeKind("hexagonal")).toBe("rect");
    expect(normalizeShapeKind(undefined)).toBe("rect");
    expect(shapeHasText("hexagonal")).toBe(true);
    expect(shapeHasText("braceLeft")).toBe(false);
    expect(shapeTitle("hexagonal", "zh-CN")).toBe("矩形");
    expect(shapeTitle("cloud", "ZH")).toBe("云");
    expect(shapeTitle("cloud", "en-GB")).toBe("Cloud");
  });

  it("sizes kinds in cells of 32 and places text boxes in fractions of the size", () => {
    expect(shapeDefaultSize("cylinder")).toEqual({ w: 96, h: 128 });
    expect(shapeDefaultSize("braceLeft")).toEqual({ w: 32, h: 128 });
    const tb = shapeTextBox("triangle", 128, 128);
    expect(tb.x).toBeCloseTo(40.96);
    expect(tb.y).toBeCloseTo(61.44);
    expect(tb.width).toBeCloseTo(46.08);
    expect(tb.height).toBeCloseTo(48.64);
    expect(shapeTextBox("braceLeft", 500, 500)).toMatchObject({ width: 4, height: 4 });
  });
});

describe("shape outlines", () => {
  const sizes: [number, number][] = [
    [0, 0],
    [1, 1],
    [300, 100],
  ];
  const cases = SHAPE_CATALOGUE.flatMap((e) => sizes.map(([w, h]) => [e.id, w, h] as const));

  it.each(cases)("%s at %d × %d is finite, with closed fill paths", (kind, w, h) => {
    const o = shapeOutline(kind, w, h);
    const all = [...o.fill, ...o.detail];
    expect(all.length).toBeGreaterThan(0);
    for (const path of all) {
      expect(path[0][0]).toBe("M");
      for (const c of path) for (const v of c.slice(1)) expect(Number.isFinite(v)).toBe(true);
    }
    for (const path of o.fill) {
      expect(path.at(-1)).toEqual(["Z"]);
      expect(path.filter((c) => c[0] === "Z")).toHaveLength(1);
      expect(path.length).toBeGreaterThanOrEqual(4);
    }
    if (w === 300) {
      // Outlines stay inside the box, apart from the callout tail's sideways shift.
      for (const path of all)
        for (let i = 0; i < path.length; i++) {
          const p = endPoint(path, i);
          if (!p) continue;
          expect(p[0]).toBeGreaterThanOrEqual(-1e-9);
          expect(p[0]).toBeLessThanOrEqual(300 + 1e-9);
          expect(p[1]).toBeGreaterThanOrEqual(-1e-9);
          expect(p[1]).toBeLessThanOrEqual(100 + 1e-9);
        }
    }
  });

  it("gives the braces only a detail path and the cylinder a front rim", () => {
    expect(shapeOutline("braceLeft", 32, 128).fill).toEqual([]);
    expect(shapeOutline("braceRight", 32, 128).detail[0][0]).toEqual(["M", 32 * 0.28, 128 * 0.05]);
    expect(shapeOutline("cylinder", 96, 128).detail).toHaveLength(1);
    expect(shapeOutline("sort", 10, 10).fill).toHaveLength(2);
  });

  it("rounds a corner with two cubics mirrored across its diagonal, meeting smoothly", () => {
    const path = shapeOutline("roundRect", 100, 100).fill[0];
    // Top edge to the first corner, then the corner's two cubics.
    expect(path[1]).toEqual(["L", 82, 0]);
    const a = path[2] as ["C", number, number, number, number, number, number];
    const b = path[3] as ["C", number, number, number, number, number, number];
    const mirror = (x: number, y: number) => [100 - y, 100 - x];
    expect(a[2]).toBeCloseTo(0); // leaves along the top edge
    expect(mirror(a[1], a[2])[0]).toBeCloseTo(b[3]);
    expect(mirror(a[1], a[2])[1]).toBeCloseTo(b[4]);
    expect(mirror(a[3], a[4])[0]).toBeCloseTo(b[1]);
    expect(mirror(a[3], a[4])[1]).toBeCloseTo(b[2]);
    expect(a[5] + a[6]).toBeCloseTo(100); // the joint lies on the diagonal
    expect([b[5], b[6]]).toEqual([100, 18]);
    const cross = (a[5] - a[3]) * (b[2] - a[6]) - (a[6] - a[4]) * (b[1] - a[5]);
    expect(cross).toBeCloseTo(0);
  });

  it("writes SVG path data with 2 decimals in shortest form", () => {
    expect(pathToSvg(shapeOutline("rect", 10, 5).fill[0])).toBe("M0 0L10 0L10 5L0 5Z");
    expect(pathToSvg([["M", 1.005, -0.001], ["C", 1 / 3, 2, 3, 4, 5.1, 6], ["Z"]])).toBe("M1 0C0.33 2 3 4 5.1 6Z");
  });

  it("draws small radii as plain rectangles and width 0 as width 1", () => {
    expect(pathToSvg(shapeOutline("roundRect", 1, 1).fill[0])).toBe("M0 0L1 0L1 1L0 1Z");
    expect(shapeOutline("ellipse", 0, 10)).toEqual(shapeOutline("ellipse", 1, 10));
    const rounded = shapeOutline("terminator", 192, 64).fill[0];
    expect(rounded.filter((c) => c[0] === "C")).toHaveLength(8);
    expect(rounded[0]).toEqual(["M", 32, 0]);
  });
});
