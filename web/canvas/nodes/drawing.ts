// Freehand ink.

import { AlphaFilter, Container, Graphics, Rectangle } from "pixi.js";
import { inkPointsOf } from "../../board/kinds/drawing";
import type { BoardNode } from "../../board/types";
import { hexOr } from "../colors";
import { resolveColor } from "../contentColors";
import { type InkPt, inkStrokes, traceInkStroke } from "../ink";
import { showShared } from "../sharedGeometry";
import { type BuildContext, LABEL, clamp01, findLabel, labelled, num } from "./common";
import type { NodeKindView } from "./kind";


/** Strokes of up to this many points are drawn in their neighbours' batch. */
export const INK_BATCH_POINTS = 256;

/** Draws the strokes, shared with every drawing of the same points and pen; answers their box. */
function paintInk(g: Graphics, node: BoardNode): { minX: number; minY: number; maxX: number; maxY: number } | null {
  const points: InkPt[] = inkPointsOf(node);
  if (points.length < 2) {
    showShared(g, "ink|none", () => {});
    return null;
  }
  const width = Math.max(1, num(node.props.strokeWidth, 1));
  const colour = hexOr(resolveColor(node.props.strokeSlot, node.props.stroke, "#172B4D"), 0x172b4d);
  const strokes = inkStrokes(points);
  showShared(g, `ink|${width}|${colour}|${JSON.stringify(points)}`, (c) => {
    for (const stroke of strokes) traceInkStroke(c, stroke);
    c.stroke({ width, color: colour, alpha: 1, cap: "round", join: "round" });
    // A stroke of a few dozen points has too many vertices for PixiJS to batch it by itself, and a draw call of
    // its own for each costs more than the stroke; very long strokes are still drawn alone, as copying them into
    // every batch they join would cost more.
    c.batchMode = points.length <= INK_BATCH_POINTS ? "batch" : "auto";
  });
  let minX = Infinity, minY = Infinity, maxX = -Infinity, maxY = -Infinity;
  for (const stroke of strokes) {
    for (const p of stroke) {
      minX = Math.min(minX, p.x); minY = Math.min(minY, p.y); maxX = Math.max(maxX, p.x); maxY = Math.max(maxY, p.y);
    }
  }
  return { minX, minY, maxX, maxY };
}

function applyOpacity(container: Container, node: BoardNode, box: { minX: number; minY: number; maxX: number; maxY: number } | null): void {
  const opacity = clamp01(node.props.opacity);
  if (opacity >= 0.999 || !box) {
    container.filters = [];
    return;
  }
  // One alpha filter over the whole drawing, so overlapping strokes do not darken each other.
  const grow = Math.max(1, num(node.props.strokeWidth, 1)) * 0.5 + 2;
  const ratio = typeof window !== "undefined" ? Math.max(1, window.devicePixelRatio || 1) : 1;
  const f = new AlphaFilter({ alpha: opacity, resolution: ratio });
  container.filters = [f];
  container.filterArea = new Rectangle(box.minX - grow, box.minY - grow, box.maxX - box.minX + 2 * grow, box.maxY - box.minY + 2 * grow);
}

function build(node: BoardNode, root: Container, _body: Container | null, _ctx: BuildContext): void {
  const holder = new Container();
  const g = labelled(new Graphics(), LABEL.ink);
  holder.addChild(g);
  applyOpacity(holder, node, paintInk(g, node));
  root.addChild(holder);
}

/** Repaints a drawing's strokes in place; false when the root has no ink graphic. */
export function redrawInk(root: Container, node: BoardNode): boolean {
  const g = findLabel<Graphics>(root, LABEL.ink);
  if (!g) return false;
  const box = paintInk(g, node);
  if (g.parent) applyOpacity(g.parent, node, box);
  return true;
}

export const drawingView: NodeKindView = { hasBody: false, buildFull: build };
