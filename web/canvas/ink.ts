// Ink geometry: centripetal Catmull–Rom controls clamped to their segment, and the split into strokes. Pure.

export interface InkPt {
  x: number;
  y: number;
  b?: boolean;
}

const EPS = 0.000000001;

function project(p: InkPt, a: InkPt, b: InkPt): InkPt {
  const dx = b.x - a.x;
  const dy = b.y - a.y;
  const len2 = dx * dx + dy * dy;
  if (len2 <= 0) return { x: a.x, y: a.y };
  const t = Math.min(1, Math.max(0, ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2));
  return { x: a.x + t * dx, y: a.y + t * dy };
}

/** Control points of the cubic from p1 to p2; they never leave the segment, so a stroke cannot overshoot. */
export function inkSegmentControls(p0: InkPt, p1: InkPt, p2: InkPt, p3: InkPt): [InkPt, InkPt] {
  const d = (a: InkPt, b: InkPt) => Math.sqrt(Math.max(Math.hypot(b.x - a.x, b.y - a.y), 0.000001));
  const t0 = 0;
  const t1 = t0 + d(p0, p1);
  const t2 = t1 + d(p1, p2);
  const t3 = t2 + d(p2, p3);
  const div = (v: number) => Math.max(EPS, v);
  const m = (a: number, b: number, c: number, d0: number, e: number, f: number) => a / div(b) - c / div(d0) + e / div(f);
  const m1x = m(p2.x - p1.x, t2 - t1, p2.x - p0.x, t2 - t0, p1.x - p0.x, t1 - t0) * (t2 - t1);
  const m1y = m(p2.y - p1.y, t2 - t1, p2.y - p0.y, t2 - t0, p1.y - p0.y, t1 - t0) * (t2 - t1);
  const m2x = m(p3.x - p2.x, t3 - t2, p3.x - p1.x, t3 - t1, p2.x - p1.x, t2 - t1) * (t2 - t1);
  const m2y = m(p3.y - p2.y, t3 - t2, p3.y - p1.y, t3 - t1, p2.y - p1.y, t2 - t1) * (t2 - t1);
  return [project({ x: p1.x + m1x / 3, y: p1.y + m1y / 3 }, p1, p2), project({ x: p2.x - m2x / 3, y: p2.y - m2y / 3 }, p1, p2)];
}

export { inkStrokes } from "../board/kinds/drawing";

/** What tracing needs of a drawing surface (a PixiJS Graphics is one). */
export interface InkPath {
  moveTo(x: number, y: number): unknown;
  lineTo(x: number, y: number): unknown;
  bezierCurveTo(c1x: number, c1y: number, c2x: number, c2y: number, x: number, y: number): unknown;
}

/**
 * Traces one stroke: a straight line between two points, smooth cubics through more. A lone point
 * becomes a tiny segment so it still shows as a dot. Returns the points traced.
 */
export function traceInkStroke(path: InkPath, stroke: readonly InkPt[]): readonly InkPt[] {
  const pts = stroke.length === 1 ? [stroke[0], { x: stroke[0].x + 0.001, y: stroke[0].y }] : stroke;
  path.moveTo(pts[0].x, pts[0].y);
  if (pts.length === 2) path.lineTo(pts[1].x, pts[1].y);
  else
    for (let i = 0; i < pts.length - 1; i++) {
      const [c1, c2] = inkSegmentControls(pts[Math.max(0, i - 1)], pts[i], pts[i + 1], pts[Math.min(pts.length - 1, i + 2)]);
      path.bezierCurveTo(c1.x, c1.y, c2.x, c2.y, pts[i + 1].x, pts[i + 1].y);
    }
  return pts;
}
