// The path a connector takes between its control points (straight, right-angled or curved), the hops where it
// crosses other connectors, and its dash pattern. Pure: drawing, hit testing and handles share it.

import { connectorPoints, normalizePathType, type PathType } from "./kinds/connector";
import type { BoardNode, Point } from "./types";

/** Past this many points a curve emits only the ends of its pieces. */
export const MAX_CURVE_POINTS = 384;
const MAX_DEPTH = 9;
export const JUMP_SIZE = 6;

const mid = (a: Point, b: Point): Point => ({ x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 });

/** The control point of a two-point curve: the chord's middle moved to the left by a quarter of it, at most 80. */
export function bulgeControl(a: Point, b: Point): Point {
  const dx = b.x - a.x;
  const dy = b.y - a.y;
  const len = Math.hypot(dx, dy);
  const m = mid(a, b);
  if (len === 0) return m;
  const off = Math.min(80, 0.25 * len);
  return { x: m.x + (-dy / len) * off, y: m.y + (dx / len) * off };
}

/** Emits the curve from parameter a to b (the point at a already emitted) by halving where it bends. */
function flatten(f: (t: number) => Point, out: Point[], a: number, b: number, pa: Point, pb: Point, depth: number): void {
  if (out.length >= MAX_CURVE_POINTS) {
    out.push(pb);
    return;
  }
  const tm = (a + b) / 2;
  const pm = f(tm);
  const c = mid(pa, pb);
  const h = Math.hypot(pm.x - c.x, pm.y - c.y);
  const L = Math.hypot(pb.x - pa.x, pb.y - pa.y);
  if ((h > 0.28 || (L > 20 && h > 0.056)) && depth < MAX_DEPTH && L > 0.35) {
    flatten(f, out, a, tm, pa, pm, depth + 1);
    flatten(f, out, tm, b, pm, pb, depth + 1);
  } else out.push(pb);
}

function quadratic(p0: Point, c: Point, p1: Point): (t: number) => Point {
  return (t) => {
    const u = 1 - t;
    return { x: u * u * p0.x + 2 * u * t * c.x + t * t * p1.x, y: u * u * p0.y + 2 * u * t * c.y + t * t * p1.y };
  };
}

function catmullRom(p0: Point, p1: Point, p2: Point, p3: Point): (t: number) => Point {
  const f = (a: number, b: number, c: number, d: number, t: number) =>
    0.5 * (2 * b + (-a + c) * t + (2 * a - 5 * b + 4 * c - d) * t * t + (-a + 3 * b - 3 * c + d) * t * t * t);
  return (t) => ({ x: f(p0.x, p1.x, p2.x, p3.x, t), y: f(p0.y, p1.y, p2.y, p3.y, t) });
}

/** The polyline of a connector through its control points for the path type. */
export function connectorPath(start: Point, end: Point, waypoints: readonly Point[], pathType: unknown): Point[] {
  const P = [start, ...waypoints, end];
  const type: PathType = normalizePathType(pathType);
  if (P.length < 2 || type === "straight") return P.map((p) => ({ x: p.x, y: p.y }));
  if (type === "elbow") {
    const out: Point[] = [{ ...P[0] }];
    for (const q of P.slice(1)) {
      const p = out[out.length - 1];
      const dx = q.x - p.x;
      const dy = q.y - p.y;
      if (Math.abs(dx) < 1 || Math.abs(dy) < 1) out.push({ ...q });
      else if (Math.abs(dx) >= Math.abs(dy)) {
        const mx = (p.x + q.x) / 2;
        out.push({ x: mx, y: p.y }, { x: mx, y: q.y }, { ...q });
      } else {
        const my = (p.y + q.y) / 2;
        out.push({ x: p.x, y: my }, { x: q.x, y: my }, { ...q });
      }
    }
    return out;
  }
  const out: Point[] = [{ ...P[0] }];
  if (P.length === 2) {
    flatten(quadratic(P[0], bulgeControl(P[0], P[1]), P[1]), out, 0, 1, P[0], P[1], 0);
    return out;
  }
  for (let i = 0; i < P.length - 1; i++) {
    const f = catmullRom(P[Math.max(0, i - 1)], P[i], P[i + 1], P[Math.min(P.length - 1, i + 2)]);
    const last = out[out.length - 1];
    if (Math.hypot(P[i].x - last.x, P[i].y - last.y) > 0.0001) out.push({ ...P[i] });
    flatten(f, out, 0, 1, P[i], P[i + 1], 0);
  }
  return out;
}

/** A connector node's path in world coordinates. */
export function nodeConnectorPath(node: BoardNode): Point[] {
  const pts = connectorPoints(node);
  if (pts.length < 2) return pts;
  return connectorPath(pts[0], pts[pts.length - 1], pts.slice(1, -1), node.props?.pathType);
}

/** Where segments ab and cd cross, as the parameters along each; null when they are parallel. */
function crossing(a: Point, b: Point, c: Point, d: Point): { t: number; u: number } | null {
  const rx = b.x - a.x;
  const ry = b.y - a.y;
  const sx = d.x - c.x;
  const sy = d.y - c.y;
  const den = rx * sy - ry * sx;
  if (den === 0) return null;
  const qx = c.x - a.x;
  const qy = c.y - a.y;
  return { t: (qx * sy - qy * sx) / den, u: (qx * ry - qy * rx) / den };
}

/**
 * The path with a hop of `size` over every crossing with the other paths, not within `inset` (a share of the
 * segment) of either segment's ends.
 */
export function applyLineJumps(path: readonly Point[], others: readonly (readonly Point[])[], size = JUMP_SIZE, inset = 0.05): Point[] {
  const inside = (v: number) => v > inset && v < 1 - inset;
  if (path.length < 2 || !others.length) return path.map((p) => ({ ...p }));
  const out: Point[] = [{ ...path[0] }];
  for (let i = 1; i < path.length; i++) {
    const a = path[i - 1];
    const b = path[i];
    const len = Math.hypot(b.x - a.x, b.y - a.y);
    const ts: number[] = [];
    if (len > 0)
      for (const other of others)
        for (let k = 1; k < other.length; k++) {
          const x = crossing(a, b, other[k - 1], other[k]);
          if (x && inside(x.t) && inside(x.u)) ts.push(x.t);
        }
    ts.sort((p, q) => p - q);
    const ux = (b.x - a.x) / (len || 1);
    const uy = (b.y - a.y) / (len || 1);
    for (const t of ts) {
      const cx = a.x + (b.x - a.x) * t;
      const cy = a.y + (b.y - a.y) * t;
      out.push(
        { x: cx - ux * size, y: cy - uy * size },
        { x: cx + uy * size, y: cy - ux * size },
        { x: cx + ux * size, y: cy + uy * size },
      );
    }
    out.push({ ...b });
  }
  return out;
}

/** Dash and gap lengths of a dash style for the line width; null for a solid line. */
export function dashPattern(dash: unknown, width: number): [number, number] | null {
  if (dash === "dashed") return [Math.max(8, 4 * width), Math.max(6, 3 * width)];
  if (dash === "dotted") return [Math.max(2, width), Math.max(4, 2.5 * width)];
  return null;
}

/** Splits a polyline into the dashes of a pattern, carried on across its corners. */
export function dashPolyline(path: readonly Point[], [on, off]: [number, number]): Point[][] {
  const dashes: Point[][] = [];
  let drawing = true;
  let left = on;
  let current: Point[] = path.length ? [{ ...path[0] }] : [];
  for (let i = 1; i < path.length; i++) {
    let a = path[i - 1];
    const b = path[i];
    let seg = Math.hypot(b.x - a.x, b.y - a.y);
    while (seg > 0) {
      const step = Math.min(seg, left);
      const t = step / seg;
      const p = { x: a.x + (b.x - a.x) * t, y: a.y + (b.y - a.y) * t };
      if (drawing) current.push(p);
      seg -= step;
      left -= step;
      a = p;
      if (left <= 1e-9) {
        if (drawing && current.length >= 2) dashes.push(current);
        drawing = !drawing;
        left = drawing ? on : off;
        current = drawing ? [{ ...p }] : [];
      }
    }
  }
  if (drawing && current.length >= 2) dashes.push(current);
  return dashes;
}
