import { describe, expect, it } from "vitest";
import type { Point } from "../board/types";
import { distanceToPolyline } from "../testing/polyline";
import { type CurvePath, circlePolygon, simplifyPolyline, tracedPoints } from "./curves";

const cubicAt = (p: Point[], t: number): Point => {
  const u = 1 - t;
  const w = [u * u * u, 3 * u * u * t, 3 * u * t * t, t * t * t];
  return { x: w.reduce((s, k, i) => s + k * p[i].x, 0), y: w.reduce((s, k, i) => s + k * p[i].y, 0) };
};
const quadAt = (p: Point[], t: number): Point => {
  const u = 1 - t;
  return { x: u * u * p[0].x + 2 * u * t * p[1].x + t * t * p[2].x, y: u * u * p[0].y + 2 * u * t * p[1].y + t * t * p[2].y };
};

describe("curves as steps", () => {
  const k = 0.5523 * 100;
  const curves: [string, (path: CurvePath) => void, (t: number) => Point][] = [
    ["quarter circle", (c) => void (c.moveTo(100, 0), c.bezierCurveTo(100, k, k, 100, 0, 100)), (t) => cubicAt([{ x: 100, y: 0 }, { x: 100, y: k }, { x: k, y: 100 }, { x: 0, y: 100 }], t)],
    ["S bend", (c) => void (c.moveTo(0, 0), c.bezierCurveTo(300, 0, -200, 80, 100, 80)), (t) => cubicAt([{ x: 0, y: 0 }, { x: 300, y: 0 }, { x: -200, y: 80 }, { x: 100, y: 80 }], t)],
    ["bulge", (c) => void (c.moveTo(0, 0), c.quadraticCurveTo(50, 60, 100, 0)), (t) => quadAt([{ x: 0, y: 0 }, { x: 50, y: 60 }, { x: 100, y: 0 }], t)],
  ];

  it("keeps every curve within the tolerance, in fewer steps the looser it is", () => {
    for (const [name, trace, at] of curves) {
      const counts: number[] = [];
      for (const tol of [0.02, 0.2, 2, 20]) {
        const [run] = tracedPoints(trace, tol);
        counts.push(run.length - 1);
        for (let i = 0; i <= 200; i++) expect(distanceToPolyline(at(i / 200), run), `${name} at ${tol}`).toBeLessThanOrEqual(tol);
      }
      expect(counts[0], name).toBeGreaterThan(counts[3]);
      for (let i = 1; i < counts.length; i++) expect(counts[i], name).toBeLessThanOrEqual(counts[i - 1]);
    }
  });

  it("draws a circle as a polygon within the tolerance, never fewer than eight corners", () => {
    for (const [r, tol] of [[100, 0.2], [4, 0.2], [0.5, 1], [3, 2]]) {
      const corners = circlePolygon(0, 0, r, tol).length / 2;
      expect(corners).toBeGreaterThanOrEqual(8);
      expect(r * (1 - Math.cos(Math.PI / corners))).toBeLessThanOrEqual(tol);
    }
  });

  it("keeps the points of a polyline that hold it within the tolerance, and its ends", () => {
    const wobble = Array.from({ length: 50 }, (_, i) => ({ x: i, y: 0.05 * Math.sin(i) }));
    expect(simplifyPolyline(wobble, 0.1)).toEqual([wobble[0], wobble[49]]);
    const wave = Array.from({ length: 60 }, (_, i) => ({ x: i, y: 10 * Math.sin(i / 4) }));
    for (const tol of [0.1, 1, 4]) {
      const kept = simplifyPolyline(wave, tol);
      expect([kept[0], kept[kept.length - 1]]).toEqual([wave[0], wave[59]]);
      expect(kept.length).toBeLessThan(wave.length);
      for (const p of wave) expect(distanceToPolyline(p, kept)).toBeLessThanOrEqual(tol);
    }
    expect(simplifyPolyline([{ x: 1, y: 1 }], 1)).toEqual([{ x: 1, y: 1 }]);
  });

  it("simplifies each polyline afresh, short after long and longer than it keeps room for", () => {
    const zigzag = (n: number) => Array.from({ length: n }, (_, i) => ({ x: i, y: i % 2 ? 5 : 0 }));
    const straight = Array.from({ length: 40 }, (_, i) => ({ x: i, y: 0 }));
    for (const n of [100, 10000]) {
      const z = zigzag(n);
      expect(simplifyPolyline(z, 1)).toEqual(z);
      expect(simplifyPolyline(straight, 1)).toEqual([straight[0], straight[39]]);
    }
  });
});
