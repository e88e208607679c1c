// Curves drawn as straight steps, as few as the zoom the geometry is built for allows. The renderer's own curve
// steps follow world units (half a unit whatever the zoom), so an ellipse a few pixels wide took as many triangles
// as one filling the screen, and one zoomed in far showed its facets. Pure: no PixiJS here.

import type { Point } from "../board/types";

/** Screen pixels a step may stray from the true curve at the zoom the geometry is built for. */
export const CURVE_TOLERANCE_PX = 0.2;

/** Most steps one curve is split into, however large it is on screen. */
const MAX_STEPS = 256;

/** World units a step may stray from its curve in geometry built for `geometryZoom`. */
export function curveTolerance(geometryZoom: number): number {
  return CURVE_TOLERANCE_PX / (geometryZoom > 0 && Number.isFinite(geometryZoom) ? geometryZoom : 1);
}

const norm = (x: number, y: number) => Math.sqrt(x * x + y * y);
const clampSteps = (n: number) => (Number.isFinite(n) ? Math.min(MAX_STEPS, Math.max(1, Math.ceil(n))) : 1);

/**
 * Steps that keep a cubic within `tol` of its straight pieces: the bound on the second differences of its control
 * points (it holds for any cubic, so no step is ever measured).
 */
export function cubicSteps(p0: Point, p1: Point, p2: Point, p3: Point, tol: number): number {
  const m = Math.max(norm(p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y), norm(p1.x - 2 * p2.x + p3.x, p1.y - 2 * p2.y + p3.y));
  return clampSteps(Math.sqrt((0.75 * m) / tol));
}

export function quadraticSteps(p0: Point, p1: Point, p2: Point, tol: number): number {
  return clampSteps(Math.sqrt((0.25 * norm(p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y)) / tol));
}

/** Steps that keep a circle of radius r within `tol` of its polygon; at least 8, so a dot still looks round. */
export function circleSteps(r: number, tol: number): number {
  if (!(r > tol)) return 8;
  return Math.min(MAX_STEPS, Math.max(8, Math.ceil(Math.PI / Math.acos(1 - tol / r))));
}

/** Corners of a circle's polygon, as x, y pairs. */
export function circlePolygon(cx: number, cy: number, r: number, tol: number): number[] {
  const n = circleSteps(r, tol);
  const out: number[] = [];
  for (let i = 0; i < n; i++) {
    const a = (2 * Math.PI * i) / n;
    out.push(cx + r * Math.cos(a), cy + r * Math.sin(a));
  }
  return out;
}

/** What stepping needs of a drawing surface (a PixiJS Graphics or GraphicsContext is one). */
export interface LinePath {
  moveTo(x: number, y: number): unknown;
  lineTo(x: number, y: number): unknown;
  closePath(): unknown;
}

/** A surface taking curves as well, as the shape outlines, connectors and ink trace them. */
export interface CurvePath extends LinePath {
  bezierCurveTo(c1x: number, c1y: number, c2x: number, c2y: number, x: number, y: number): unknown;
  quadraticCurveTo(cx: number, cy: number, x: number, y: number): unknown;
}

/** A surface that passes lines on to `target` and draws curves on it as steps straying at most `tol` from them. */
export function steppedCurves(target: LinePath, tol: number): CurvePath {
  let start = { x: 0, y: 0 };
  let at = { x: 0, y: 0 };
  const self: CurvePath = {
    moveTo(x, y) {
      target.moveTo(x, y);
      start = at = { x, y };
      return self;
    },
    lineTo(x, y) {
      target.lineTo(x, y);
      at = { x, y };
      return self;
    },
    closePath() {
      target.closePath();
      at = start;
      return self;
    },
    bezierCurveTo(c1x, c1y, c2x, c2y, x, y) {
      const p0 = at;
      const n = cubicSteps(p0, { x: c1x, y: c1y }, { x: c2x, y: c2y }, { x, y }, tol);
      for (let i = 1; i < n; i++) {
        const t = i / n;
        const u = 1 - t;
        const a = u * u * u;
        const b = 3 * u * u * t;
        const c = 3 * u * t * t;
        const d = t * t * t;
        target.lineTo(a * p0.x + b * c1x + c * c2x + d * x, a * p0.y + b * c1y + c * c2y + d * y);
      }
      return self.lineTo(x, y);
    },
    quadraticCurveTo(cx, cy, x, y) {
      const p0 = at;
      const n = quadraticSteps(p0, { x: cx, y: cy }, { x, y }, tol);
      for (let i = 1; i < n; i++) {
        const t = i / n;
        const u = 1 - t;
        target.lineTo(u * u * p0.x + 2 * u * t * cx + t * t * x, u * u * p0.y + 2 * u * t * cy + t * t * y);
      }
      return self.lineTo(x, y);
    },
  };
  return self;
}

// What simplifyPolyline works in, kept between calls: which points are kept, and the spans still to look at (pairs
// of indices; they never overlap, so at most one a segment waits). Far out it runs for every ink stroke of a board.
const SCRATCH_POINTS = 4096;
const keptScratch = new Uint8Array(SCRATCH_POINTS);
const spanScratch = new Int32Array(2 * SCRATCH_POINTS);

/**
 * The points of a polyline that keep it within `tol` of the whole (Douglas–Peucker); the ends are always kept. A
 * thin stroke far out has many more points than pixels to show them in.
 */
export function simplifyPolyline<P extends Point>(points: readonly P[], tol: number): P[] {
  const n = points.length;
  if (n <= 2) return [...points];
  const small = n <= SCRATCH_POINTS;
  const keep = small ? keptScratch : new Uint8Array(n);
  const spans = small ? spanScratch : new Int32Array(2 * n);
  keep.fill(0, 0, n);
  keep[0] = keep[n - 1] = 1;
  let kept = 2;
  let waiting = 0;
  spans[waiting++] = 0;
  spans[waiting++] = n - 1;
  while (waiting > 0) {
    const to = spans[--waiting];
    const from = spans[--waiting];
    const a = points[from];
    const b = points[to];
    const dx = b.x - a.x;
    const dy = b.y - a.y;
    const len = norm(dx, dy);
    let worst = -1;
    let at = -1;
    for (let i = from + 1; i < to; i++) {
      const p = points[i];
      const d = len > 0 ? Math.abs((p.x - a.x) * dy - (p.y - a.y) * dx) / len : norm(p.x - a.x, p.y - a.y);
      if (d > worst) {
        worst = d;
        at = i;
      }
    }
    if (worst > tol) {
      keep[at] = 1;
      kept++;
      spans[waiting++] = from;
      spans[waiting++] = at;
      spans[waiting++] = at;
      spans[waiting++] = to;
    }
  }
  const out = new Array<P>(kept);
  for (let i = 0, j = 0; i < n; i++) if (keep[i] === 1) out[j++] = points[i];
  return out;
}

/** The points a path traces, curves as steps within `tol` of them (one list per subpath). */
export function tracedPoints(trace: (path: CurvePath) => void, tol: number): Point[][] {
  const runs: Point[][] = [];
  const recorder: LinePath = {
    moveTo: (x, y) => runs.push([{ x, y }]),
    lineTo: (x, y) => runs[runs.length - 1]?.push({ x, y }),
    closePath: () => {
      const run = runs[runs.length - 1];
      if (run) run.push({ ...run[0] });
    },
  };
  trace(steppedCurves(recorder, tol));
  return runs;
}

/** The share of a corner's radius at which a cubic's control points lie to follow a quarter circle. */
const QUARTER_CIRCLE = 0.5523;

/** Traces a rectangle with corners rounded to r (at most half its shorter side), as one closed path. */
export function traceRoundedRect(path: CurvePath, x: number, y: number, w: number, h: number, r: number): void {
  const q = Math.max(0, Math.min(r, w / 2, h / 2));
  const k = q * (1 - QUARTER_CIRCLE);
  path.moveTo(x + q, y);
  path.lineTo(x + w - q, y);
  path.bezierCurveTo(x + w - k, y, x + w, y + k, x + w, y + q);
  path.lineTo(x + w, y + h - q);
  path.bezierCurveTo(x + w, y + h - k, x + w - k, y + h, x + w - q, y + h);
  path.lineTo(x + q, y + h);
  path.bezierCurveTo(x + k, y + h, x, y + h - k, x, y + h - q);
  path.lineTo(x, y + q);
  path.bezierCurveTo(x, y + k, x + k, y, x + q, y);
  path.closePath();
}
