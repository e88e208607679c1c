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

/** Splits points into strokes at every point that starts one. */
export function inkStrokes(points: readonly InkPt[]): InkPt[][] {
  const out: InkPt[][] = [];
  for (const p of points) {
    if (!p || !Number.isFinite(p.x) || !Number.isFinite(p.y)) continue;
    if (p.b || out.length === 0) out.push([]);
    out[out.length - 1].push(p);
  }
  return out;
}
