// Ink geometry of the board model: sampling the pointer into points, thinning them, the box around them, which
// node a stroke belongs to, hit testing and cutting strokes with an eraser path. Pure.

import { finiteOr, nodeBounds } from "./geometry";
import { inkPointsOf, inkStrokes } from "./kinds/drawing";
import { segmentDistance } from "./segments";
import type { BoardNode, InkPoint, Point } from "./types";

const dist = (a: Point, b: Point) => Math.hypot(b.x - a.x, b.y - a.y);

/** The margin kept around ink of the given width. */
export const inkMargin = (strokeWidth: number) => Math.max(2, strokeWidth / 2 + 2);

export interface InkBox {
  x: number;
  y: number;
  width: number;
  height: number;
  points: InkPoint[];
}

/** The box around absolute points with a margin for the stroke, and the points relative to it. */
export function fitInkBox(points: readonly InkPoint[], strokeWidth: number): InkBox {
  if (!points.length) return { x: 0, y: 0, width: 1, height: 1, points: [] };
  const m = inkMargin(strokeWidth);
  let minX = Infinity;
  let minY = Infinity;
  let maxX = -Infinity;
  let maxY = -Infinity;
  for (const p of points) {
    minX = Math.min(minX, p.x);
    minY = Math.min(minY, p.y);
    maxX = Math.max(maxX, p.x);
    maxY = Math.max(maxY, p.y);
  }
  const x = minX - m;
  const y = minY - m;
  return {
    x,
    y,
    width: Math.max(1, maxX - minX + 2 * m),
    height: Math.max(1, maxY - minY + 2 * m),
    points: points.map((p) => (p.b ? { x: p.x - x, y: p.y - y, b: true } : { x: p.x - x, y: p.y - y })),
  };
}

/** A drawing's points in world coordinates, `b` flags kept. */
export function absoluteInkPoints(node: BoardNode): InkPoint[] {
  const ox = finiteOr(node.x);
  const oy = finiteOr(node.y);
  return inkPointsOf(node)
    .filter((p) => Number.isFinite(p.x) && Number.isFinite(p.y))
    .map((p) => (p.b ? { x: p.x + ox, y: p.y + oy, b: true } : { x: p.x + ox, y: p.y + oy }));
}

/**
 * Adds a sampled pointer position to a stroke being drawn: positions closer than the spacing (in screen
 * pixels) are dropped, small steps are smoothed towards the last point, and long jumps are filled in evenly.
 */
export function appendInkPoint(points: InkPoint[], p: Point, zoom: number, spacing = 2, smoothing = 0.55): boolean {
  const last = points[points.length - 1];
  if (!last) {
    points.push({ x: p.x, y: p.y });
    return true;
  }
  const z = Math.max(0.05, zoom);
  const a = spacing / z;
  const d = dist(last, p);
  if (d < a) return false;
  let q: Point = p;
  if (d * z <= 6 && smoothing > 0) {
    const keep = 1 - Math.min(0.95, Math.max(0, smoothing));
    q = { x: last.x + (p.x - last.x) * keep, y: last.y + (p.y - last.y) * keep };
  }
  const g = Math.min(256, Math.max(1, Math.round(dist(last, q) / a)));
  for (let k = 1; k <= g; k++) points.push({ x: last.x + ((q.x - last.x) * k) / g, y: last.y + ((q.y - last.y) * k) / g });
  return true;
}

/** The segment from the last point to a new one, unless there is no last point or they nearly meet. */
export function inkSegment(last: Point | null, p: Point, minimum = 0.75): [Point, Point] | null {
  if (!last || dist(last, p) < minimum) return null;
  return [last, p];
}

/** Copies of the points, a lone point doubled a hair apart so it can be drawn. */
export function drawableInkPoints(points: readonly InkPoint[]): InkPoint[] | null {
  if (!points.length) return null;
  if (points.length === 1) return [{ ...points[0] }, { x: points[0].x + 0.001, y: points[0].y }];
  return points.map((p) => ({ ...p }));
}

/** Drops inner points closer than epsilon to the last kept one. */
export function simplifyInk(points: readonly InkPoint[], epsilon = 0.2): InkPoint[] | null {
  if (points.length < 2) return drawableInkPoints(points);
  const r = Math.max(0.12, epsilon);
  const out: InkPoint[] = [{ ...points[0] }];
  for (let i = 1; i < points.length - 1; i++) if (dist(points[i], out[out.length - 1]) >= r) out.push({ ...points[i] });
  const lastIn = points[points.length - 1];
  const lastKept = out[out.length - 1];
  if (lastIn.x !== lastKept.x || lastIn.y !== lastKept.y) out.push({ ...lastIn });
  return out.length < 2 ? points.map((p) => ({ ...p })) : out;
}

/** Whether a world point lies within half the stroke width plus the tolerance of the drawing's ink. */
export function inkHit(node: BoardNode, world: Point, tolerance = 4): boolean {
  const reach = finiteOr(node.props?.strokeWidth, 1) / 2 + tolerance;
  const pts = absoluteInkPoints(node);
  if (pts.length === 1) return dist(world, pts[0]) <= reach;
  for (const stroke of inkStrokes(pts)) {
    if (stroke.length === 1 && dist(world, stroke[0]) <= reach) return true;
    for (let i = 1; i < stroke.length; i++) if (segmentDistance(world.x, world.y, stroke[i - 1], stroke[i]) <= reach) return true;
  }
  return false;
}

/** The smallest x and y of the drawing's ink in world coordinates. */
export function inkTopLeft(node: BoardNode): Point {
  const pts = absoluteInkPoints(node);
  if (!pts.length) return { x: finiteOr(node.x), y: finiteOr(node.y) };
  return { x: Math.min(...pts.map((p) => p.x)), y: Math.min(...pts.map((p) => p.y)) };
}

const area = (n: BoardNode) => Math.max(1, finiteOr(n.width)) * Math.max(1, finiteOr(n.height));

/**
 * The node ink drawn at these points belongs to: the one node it touches, or, touching several, the smallest
 * frame around its middle; touching frames only, the smallest of them.
 */
export function inkParent(nodes: readonly BoardNode[], points: readonly Point[], strokeWidth: number, excluded: ReadonlySet<string>): BoardNode | null {
  if (!points.length) return null;
  const m = inkMargin(strokeWidth);
  const candidates = nodes.filter((n) => {
    if (excluded.has(n.id) || n.type === "connector" || n.type === "drawing") return false;
    const b = nodeBounds(n);
    return points.some((p) => p.x >= b.x - m && p.x <= b.x + b.w + m && p.y >= b.y - m && p.y <= b.y + b.h + m);
  });
  const others = candidates.filter((n) => n.type !== "frame");
  const smallest = (list: readonly BoardNode[]) => list.reduce<BoardNode | null>((best, n) => (!best || area(n) < area(best) ? n : best), null);
  if (others.length === 1) return others[0];
  if (others.length > 1) {
    const xs = points.map((p) => p.x);
    const ys = points.map((p) => p.y);
    const c = { x: (Math.min(...xs) + Math.max(...xs)) / 2, y: (Math.min(...ys) + Math.max(...ys)) / 2 };
    const frames = nodes.filter((n) => {
      if (n.type !== "frame" || excluded.has(n.id)) return false;
      const b = nodeBounds(n);
      return c.x >= b.x && c.x <= b.x + b.w && c.y >= b.y && c.y <= b.y + b.h;
    });
    return smallest(frames);
  }
  return smallest(candidates);
}

type Interval = [number, number];

/** Where, along a → b (0..1), the segment lies within s of point c. */
function nearPoint(a: Point, b: Point, c: Point, s: number): Interval | null {
  const dx = b.x - a.x;
  const dy = b.y - a.y;
  const len2 = dx * dx + dy * dy;
  if (len2 === 0) return dist(a, c) <= s ? [0, 1] : null;
  // |a + t d − c|² ≤ s²
  const fx = a.x - c.x;
  const fy = a.y - c.y;
  const B = 2 * (fx * dx + fy * dy);
  const C = fx * fx + fy * fy - s * s;
  const disc = B * B - 4 * len2 * C;
  if (disc < 0) return null;
  const r = Math.sqrt(disc);
  return [(-B - r) / (2 * len2), (-B + r) / (2 * len2)];
}

/** Where, along a → b, the segment lies within s of the line through e0 → e1 and inside that segment's length. */
function nearSegment(a: Point, b: Point, e0: Point, e1: Point, s: number): Interval | null {
  const ex = e1.x - e0.x;
  const ey = e1.y - e0.y;
  const len = Math.hypot(ex, ey);
  if (len === 0) return null;
  const ux = ex / len;
  const uy = ey / len;
  // Along the eraser segment (u) and across it (v), both linear in t.
  const u0 = (a.x - e0.x) * ux + (a.y - e0.y) * uy;
  const u1 = (b.x - e0.x) * ux + (b.y - e0.y) * uy;
  const v0 = -(a.x - e0.x) * uy + (a.y - e0.y) * ux;
  const v1 = -(b.x - e0.x) * uy + (b.y - e0.y) * ux;
  let lo = 0;
  let hi = 1;
  const clip = (f0: number, f1: number, min: number, max: number): boolean => {
    const df = f1 - f0;
    if (df === 0) return f0 >= min && f0 <= max;
    let t0 = (min - f0) / df;
    let t1 = (max - f0) / df;
    if (t0 > t1) [t0, t1] = [t1, t0];
    lo = Math.max(lo, t0);
    hi = Math.min(hi, t1);
    return lo <= hi;
  };
  if (!clip(u0, u1, 0, len) || !clip(v0, v1, -s, s)) return null;
  return [lo, hi];
}

const at = (a: Point, b: Point, t: number): Point => {
  if (t <= 0.001 / Math.max(dist(a, b), 1e-12)) return { x: a.x, y: a.y };
  if (1 - t <= 0.001 / Math.max(dist(a, b), 1e-12)) return { x: b.x, y: b.y };
  return { x: a.x + (b.x - a.x) * t, y: a.y + (b.y - a.y) * t };
};

/**
 * Cuts a polyline where an eraser path of the given radius passes over it (the ink's half width counting as
 * reach) and returns the pieces left, each of at least 2 points. Untouched, it comes back whole.
 */
export function cutPolyline(points: readonly InkPoint[], eraser: readonly Point[], radius: number, halfWidth = 0): InkPoint[][] {
  const s = Math.max(0, radius) + Math.max(0, halfWidth);
  const pieces: Point[][] = [];
  let piece: Point[] = [];
  let touched = false;
  const end = () => {
    if (piece.length >= 2) pieces.push(piece);
    piece = [];
  };
  const add = (p: Point) => {
    const last = piece[piece.length - 1];
    if (!last || dist(last, p) > 0.0001) piece.push(p);
  };
  for (let i = 1; i < points.length; i++) {
    const a = points[i - 1];
    const b = points[i];
    if (b.b) {
      end();
      continue;
    }
    const covered: Interval[] = [];
    for (const e of eraser) {
      const iv = nearPoint(a, b, e, s);
      if (iv) covered.push(iv);
    }
    for (let k = 1; k < eraser.length; k++) {
      const iv = nearSegment(a, b, eraser[k - 1], eraser[k], s);
      if (iv) covered.push(iv);
    }
    const merged: Interval[] = [];
    for (const [lo, hi] of covered
      .map(([lo, hi]): Interval => [Math.max(0, lo), Math.min(1, hi)])
      .filter(([lo, hi]) => lo <= hi)
      .sort((x, y) => x[0] - y[0])) {
      const last = merged[merged.length - 1];
      if (last && lo <= last[1] + 0.000001) last[1] = Math.max(last[1], hi);
      else merged.push([lo, hi]);
    }
    if (merged.length) touched = true;
    const kept: Interval[] = [];
    let from = 0;
    for (const [lo, hi] of merged) {
      if (lo - from >= 0.000001) kept.push([from, lo]);
      from = Math.max(from, hi);
    }
    if (1 - from >= 0.000001 || !merged.length) kept.push([from, 1]);
    if (!kept.length) {
      end();
      continue;
    }
    for (let [lo, hi] of kept) {
      if (lo <= 0.00000001) lo = 0;
      if (hi >= 1 - 0.00000001) hi = 1;
      if (lo > 0) end();
      add(lo === 0 ? { x: a.x, y: a.y } : at(a, b, lo));
      add(hi === 1 ? { x: b.x, y: b.y } : at(a, b, hi));
      if (hi < 1) end();
    }
  }
  end();
  if (!touched) return [points.map((p) => ({ ...p }))];
  return pieces;
}
