// The batched far form of a node: what a kind draws when its node is a few pixels on screen, written as plain
// geometry into a mesh shared with its neighbours in draw order (see farBatch) instead of a display tree of its own.
// Pure: no PixiJS here.

import { clamp01 } from "../board/geometry";
import type { BoardNode, Point } from "../board/types";

/**
 * Screen pixels (on the node's longer side) about which a node of a kind with a far form is batched: at or below
 * FAR_BATCH_PX / 2^(1/8) (11 px) always, up to FAR_BATCH_PX · 2^(1/8) (13 px) by the rounding of its batch zoom.
 */
export const FAR_BATCH_PX = 12;

/** What a kind's far form draws with, in the node's own coordinates (as its root's children would be). */
export interface FarPen {
  /** A filled convex polygon. */
  fillConvex(points: readonly Point[], colour: number): void;
  /**
   * A stroke along the points, `width` wide, each piece reaching half the width past its ends (square ends and,
   * at right angles, mitred corners; under a pixel wide, every join looks alike). With a tolerance, only the points
   * that keep the line within it of the whole are drawn through.
   */
  line(points: readonly Point[], width: number, colour: number, tolerance?: number): void;
}

export interface FarForm {
  /**
   * The zoom below which the node is drawn from a batch: where everything its root would show is plain fill and
   * stroke the pen can write (no text, nothing see-through); a quarter octave (see sizedBatchZoom), 0 when never.
   */
  batchZoom(node: BoardNode): number;
  /** Writes the node at the zoom its geometry is built for (curves stepped within a fraction of a pixel there). */
  write(node: BoardNode, pen: FarPen, geometryZoom: number): void;
}

/** Batch zooms lie on quarter octaves, so a zoom sweep meets few thresholds to re-sort runs at. */
const STEPS_PER_OCTAVE = 4;
// Zooms that are a quarter octave already come back from log2 a hair off it.
const ON_STEP = 1e-9;

const step = (z: number) => Math.log2(z) * STEPS_PER_OCTAVE;
const nearestQuarterOctave = (z: number) => (z > 0 && Number.isFinite(z) ? 2 ** (Math.round(step(z)) / STEPS_PER_OCTAVE) : 0);
const quarterOctaveBelow = (z: number) =>
  z === Infinity ? Infinity : z > 0 && Number.isFinite(z) ? 2 ** (Math.floor(step(z) + ON_STEP) / STEPS_PER_OCTAVE) : 0;

/**
 * The batch zoom of a node whose box is its picture: small enough on screen, and below `textZoom` when it shows
 * text (or any other zoom where its root starts to draw what the pen cannot). The size's zoom is rounded to the
 * nearest quarter octave: rounded down, nodes just under FAR_BATCH_PX (a dense board's items seen whole) came out
 * a pixel too large and kept their roots; their root draws the same fill and stroke a pixel larger too. `textZoom` is
 * rounded down, so no node is batched while its root still shows more.
 */
export function sizedBatchZoom(node: BoardNode, textZoom = Infinity): number {
  const side = Math.max(1, Number.isFinite(node.width) ? node.width : 1, Number.isFinite(node.height) ? node.height : 1);
  return Math.max(0, Math.min(nearestQuarterOctave(FAR_BATCH_PX / side), quarterOctaveBelow(textZoom)));
}

/**
 * How far, in screen pixels at the zoom a far form's geometry is built for, its lines may stray from the points
 * they pass through. Looser than CURVE_TOLERANCE_PX: a far line is under a pixel wide and its node a few pixels
 * long, where the multisampled edge shows coverage in quarter pixels, and each point kept costs two triangles,
 * for which the software rasterizer keeps memory through the frame.
 */
export const FAR_LINE_TOLERANCE_PX = 0.3;

/** FAR_LINE_TOLERANCE_PX in world units at the zoom the geometry is built for. */
export function farLineTolerance(geometryZoom: number): number {
  return FAR_LINE_TOLERANCE_PX / (geometryZoom > 0 && Number.isFinite(geometryZoom) ? geometryZoom : 1);
}

/** Fewest and most corners of a far ellipse. */
const FAR_ELLIPSE_MIN_STEPS = 4;
const FAR_ELLIPSE_MAX_STEPS = 64;

/**
 * The corners of the polygon a far ellipse of radius `r` (its larger one) is drawn as, and how much farther from
 * the centre than the ellipse they lie: the polygon covers the ellipse's area, so its edge strays to both sides
 * (an inscribed one lies wholly inside, looking smaller and paler), and as few corners as keep it within `tol` of
 * the ellipse serve. At a dense board's fit, 8 corners where an inscribed polygon takes 10 for the same bound.
 */
export function farEllipseSteps(r: number, tol: number): { steps: number; scale: number } {
  for (let n = FAR_ELLIPSE_MIN_STEPS; ; n++) {
    const scale = Math.sqrt((2 * Math.PI) / (n * Math.sin((2 * Math.PI) / n)));
    // Out at the corners, in at the middle of each side.
    const strays = Math.max(scale - 1, 1 - scale * Math.cos(Math.PI / n)) * r;
    if (!(strays > tol) || n >= FAR_ELLIPSE_MAX_STEPS) return { steps: n, scale };
  }
}

/** Whether the node is drawn fully opaque (a see-through node needs its own root to blend as one). */
export function opaque(node: BoardNode): boolean {
  return clamp01(node.props.opacity) >= 0.999;
}
