// Snapping while dragging: to the grid with Ctrl, to the neighbours' lines and equal gaps with Shift. Pure.

import type { Bounds } from "../board/types";
import type { GuideLine } from "../canvas/overlays";

/** A point snaps to the nearest multiple of the grid step. */
export function snapToGrid(v: number, step: number): number {
  return Math.round(v / step) * step;
}

/** A size snaps to the nearest multiple of the step, but is at least one step. */
export function snapSize(v: number, step: number): number {
  return Math.max(step, Math.round(v / step) * step);
}

export interface AlignSnap {
  dx: number;
  dy: number;
  guides: GuideLine[];
}

type Axis = "x" | "y";
const lo = (b: Bounds, a: Axis) => (a === "x" ? b.minX : b.minY);
const hi = (b: Bounds, a: Axis) => (a === "x" ? b.maxX : b.maxY);
const lines = (b: Bounds, a: Axis) => [lo(b, a), (lo(b, a) + hi(b, a)) / 2, hi(b, a)];
const other = (a: Axis): Axis => (a === "x" ? "y" : "x");

/** The offset that centres the box in a gap between two neighbours on the axis, smallest within s + 0.01. */
function equalSpacing(box: Bounds, refs: readonly Bounds[], a: Axis, s: number): { d: number; left: Bounds; right: Bounds } | null {
  const sorted = [...refs].sort((p, q) => lo(p, a) - lo(q, a));
  const size = hi(box, a) - lo(box, a);
  let best: { d: number; left: Bounds; right: Bounds } | null = null;
  for (let i = 0; i + 1 < sorted.length; i++) {
    const gapStart = hi(sorted[i], a);
    const gapEnd = lo(sorted[i + 1], a);
    if (gapEnd - gapStart <= 0) continue;
    const d = (gapStart + gapEnd) / 2 - size / 2 - lo(box, a);
    if (Math.abs(d) <= s + 0.01 && (!best || Math.abs(d) < Math.abs(best.d))) best = { d, left: sorted[i], right: sorted[i + 1] };
  }
  return best;
}

/** The smallest offset that puts one of the box's three lines on one of a reference's, within s + 0.01. */
function alignment(box: Bounds, refs: readonly Bounds[], a: Axis, s: number): { d: number; ref: Bounds; at: number } | null {
  let best: { d: number; ref: Bounds; at: number } | null = null;
  for (const ref of refs) {
    for (const mine of lines(box, a)) {
      for (const theirs of lines(ref, a)) {
        const d = theirs - mine;
        if (Math.abs(d) > s + 0.01) continue;
        if (!best || Math.abs(d) < Math.abs(best.d) - 0.01) best = { d, ref, at: theirs };
      }
    }
  }
  return best;
}

function shifted(b: Bounds, dx: number, dy: number): Bounds {
  return { minX: b.minX + dx, minY: b.minY + dy, maxX: b.maxX + dx, maxY: b.maxY + dy };
}

/**
 * Alignment snapping of a moving box against reference boxes with threshold s: per axis the equal-spacing
 * offset when there is one, else the alignment offset; guides for the lines the corrected box then meets.
 */
export function alignSnap(box: Bounds, refs: readonly Bounds[], threshold: number): AlignSnap {
  const s = Math.max(0.01, threshold);
  const result: AlignSnap = { dx: 0, dy: 0, guides: [] };
  const spacing: Partial<Record<Axis, { left: Bounds; right: Bounds }>> = {};
  for (const a of ["x", "y"] as const) {
    const eq = equalSpacing(box, refs, a, s);
    const d = eq ? eq.d : (alignment(box, refs, a, s)?.d ?? 0);
    if (eq) spacing[a] = eq;
    if (a === "x") result.dx = d;
    else result.dy = d;
  }
  const moved = shifted(box, result.dx, result.dy);
  for (const a of ["x", "y"] as const) {
    const m = alignment(moved, refs, a, 0.5);
    if (m) {
      const o = other(a);
      result.guides.push({ axis: a, value: m.at, from: Math.min(lo(moved, o), lo(m.ref, o)), to: Math.max(hi(moved, o), hi(m.ref, o)) });
    }
    const eq = spacing[a];
    if (eq) {
      // Through the moved box's centre across the gap, reaching the neighbours' outer edges.
      const o = other(a);
      result.guides.push({ axis: o, value: (lo(moved, o) + hi(moved, o)) / 2, from: lo(eq.left, a), to: hi(eq.right, a) });
    }
  }
  return result;
}
