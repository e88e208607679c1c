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

// Scratch space for `inkPointsKey`: a double's bits as bytes, and the codes of a key being written.
const bits = new Float64Array(1);
const bitBytes = new Uint8Array(bits.buffer);
const codes: number[] = [];
/** Codes a point gives: its coordinates' bytes and whether it starts a stroke. */
const CODES_PER_POINT = 17;
/** Codes turned into text at a time: few enough for any engine's limit on a call's arguments. */
const CODES_PER_CALL = CODES_PER_POINT * 512;

/**
 * Puts a coordinate's bits in `bitBytes` (-0 as 0, anything but a finite number as NaN). Two stores, not one of a
 * conditional expression, which the engine boxes: a heap number for every coordinate keyed.
 */
function toBits(v: unknown): void {
  if (typeof v === "number" && Number.isFinite(v)) bits[0] = v + 0;
  else bits[0] = NaN;
}

function putBits(v: unknown, at: number): number {
  toBits(v);
  for (let i = 0; i < 8; i++) codes[at + i] = bitBytes[i];
  return at + 8;
}

function bitsMatch(key: string, v: unknown, at: number): boolean {
  toBits(v);
  for (let i = 0; i < 8; i++) if (key.charCodeAt(at + i) !== bitBytes[i]) return false;
  return true;
}

/** Whether `key` is the key of these points, found without writing another. */
function keyOf(key: string, points: readonly unknown[]): boolean {
  let at = 0;
  for (const p of points) {
    if (!p || typeof p !== "object") continue;
    const pt = p as Partial<InkPt>;
    if (at + CODES_PER_POINT > key.length || !bitsMatch(key, pt.x, at) || !bitsMatch(key, pt.y, at + 8) || key.charCodeAt(at + 16) !== (pt.b ? 1 : 0)) return false;
    at += CODES_PER_POINT;
  }
  return at === key.length;
}

/** How many points a key of `inkPointsKey` was written for. */
export function inkKeyPointCount(key: string): number {
  return key.length / CODES_PER_POINT;
}

/** The last key written: a drawing is keyed when it is signed and again when it is built right after. */
let lastKey = "";

/**
 * A key for the strokes a list of ink points draws: two lists with the same key draw the same strokes, and lists
 * of the same numbers get the same key (the very same string while no other list was keyed since). Each point
 * that is an object gives the bytes of its coordinates' doubles and one code saying whether it starts a stroke.
 * A drawing is keyed each time it is signed and built: its points' JSON would be twice the size, with as much
 * again left behind by the JSON writer's growing buffers.
 */
export function inkPointsKey(points: unknown): string {
  if (!Array.isArray(points)) return "";
  if (keyOf(lastKey, points)) return lastKey;
  let key = "";
  let n = 0;
  for (const p of points as unknown[]) {
    if (!p || typeof p !== "object") continue;
    const pt = p as Partial<InkPt>;
    n = putBits(pt.x, n);
    n = putBits(pt.y, n);
    codes[n++] = pt.b ? 1 : 0;
    if (n >= CODES_PER_CALL) {
      codes.length = n;
      key += String.fromCharCode.apply(null, codes);
      n = 0;
    }
  }
  codes.length = n;
  lastKey = key + String.fromCharCode.apply(null, codes);
  return lastKey;
}
