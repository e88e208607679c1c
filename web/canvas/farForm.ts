// The batched far form of a node: what a kind draws when its node is a few pixels on screen, written as plain
// geometry into a mesh shared with its neighbours in draw order (see farBatch) instead of a display tree of its own.
// Pure: no PixiJS here.

import { clamp01 } from "../board/geometry";
import type { BoardNode, Point } from "../board/types";

/** Screen pixels (on the node's longer side) at or below which a node of a kind with a far form is batched. */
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
   * stroke the pen can write (no text, nothing see-through); 0 when never.
   */
  batchZoom(node: BoardNode): number;
  /** Writes the node at the zoom its geometry is built for (curves stepped within a fraction of a pixel there). */
  write(node: BoardNode, pen: FarPen, geometryZoom: number): void;
}

/** The batch zoom of a node whose box is its picture: small enough on screen, and below `textZoom` when it shows text. */
export function sizedBatchZoom(node: BoardNode, textZoom = Infinity): number {
  const side = Math.max(1, Number.isFinite(node.width) ? node.width : 1, Number.isFinite(node.height) ? node.height : 1);
  return Math.max(0, Math.min(FAR_BATCH_PX / side, textZoom));
}

/** Whether the node is drawn fully opaque (a see-through node needs its own root to blend as one). */
export function opaque(node: BoardNode): boolean {
  return clamp01(node.props.opacity) >= 0.999;
}
