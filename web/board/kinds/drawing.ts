import { finiteOr, worldToLocal } from "../geometry";
import { polylineDistance } from "../segments";
import type { BoardNode, InkPoint } from "../types";
import { defaultSizeLimits, type KindModule, noAssets, noTextEdit } from "./kind";

/** A drawing's points relative to its box; anything that is not an object is skipped. */
export function inkPointsOf(node: BoardNode): InkPoint[] {
  const p = node.props?.points;
  return Array.isArray(p) ? (p.filter((x) => x && typeof x === "object") as InkPoint[]) : [];
}

/** Splits points into strokes at every point that starts one. */
export function inkStrokes<P extends InkPoint>(points: readonly P[]): P[][] {
  const out: P[][] = [];
  for (const p of points) {
    if (!p || !Number.isFinite(p.x) || !Number.isFinite(p.y)) continue;
    if (p.b || out.length === 0) out.push([]);
    out[out.length - 1].push(p);
  }
  return out;
}

export const drawingKind: KindModule<"drawing"> = {
  type: "drawing",
  idPrefix: "drawing",
  rotatable: true,
  answerNote: null,
  hasText: false,
  textEdit: noTextEdit,
  kanban: null,
  toolbarSections: { text: null, appearance: { fill: false, border: true, opacity: true, media: false }, content: true, arrange: true, common: true },
  zBand: "drawing",
  assetIds: noAssets,
  absent: {},
  sizeLimits: defaultSizeLimits,
  // Ink is hit within half its stroke width plus 4 world units of a stroke.
  hits(node, x, y) {
    const p = worldToLocal(node, x, y);
    const reach = Math.max(1, finiteOr(node.props.strokeWidth, 1)) / 2 + 4;
    return inkStrokes(inkPointsOf(node)).some((stroke) => polylineDistance(p.x, p.y, stroke) <= reach);
  },
};
