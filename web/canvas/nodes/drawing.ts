// Freehand ink.

import { AlphaFilter, Container, Graphics, Rectangle } from "pixi.js";
import { inkPointsOf } from "../../board/kinds/drawing";
import type { BoardNode } from "../../board/types";
import { hexOr } from "../colors";
import { resolveColor } from "../contentColors";
import { type InkPt, inkStrokes, traceInkStroke } from "../ink";
import { inkStrokeWidth, kindDisplay } from "../kindDisplay";
import { showShared } from "../sharedGeometry";
import { LABEL, clamp01, findLabel, labelled } from "./common";
import type { NodeKindView } from "./kind";


/** Strokes of up to this many points are drawn in their neighbours' batch. */
export const INK_BATCH_POINTS = 256;

/**
 * Screen pixels between neighbouring points up to which a thin stroke goes straight from point to point: the
 * smooth curve through them strays from the straight line by a small fraction of that.
 */
const THIN_STRAIGHT_PX = 4;

/** Whether a thin stroke may be drawn straight through its points at every zoom that draws it thin. */
function straightWhenThin(strokes: readonly (readonly InkPt[])[], node: BoardNode): boolean {
  const most = THIN_STRAIGHT_PX / kindDisplay(node.type).textlessCharZoom(node);
  for (const stroke of strokes) {
    for (let i = 1; i < stroke.length; i++) if (Math.hypot(stroke[i].x - stroke[i - 1].x, stroke[i].y - stroke[i - 1].y) > most) return false;
  }
  return true;
}

/** Drawings painted in the thin form, so a change of their points keeps the form. */
const thinInk = new WeakSet<Graphics>();

/**
 * Draws the strokes, shared with every drawing of the same points and pen; answers their box. `thin`: the stroke
 * is under a screen pixel wide (see the drawing's display facts), where round joins and caps and the curves
 * between close points look like plain ones and would only multiply the vertices.
 */
function paintInk(g: Graphics, node: BoardNode, thin: boolean): { minX: number; minY: number; maxX: number; maxY: number } | null {
  if (thin) thinInk.add(g);
  else thinInk.delete(g);
  const points: InkPt[] = inkPointsOf(node);
  if (points.length < 2) {
    showShared(g, "ink|none", () => {});
    return null;
  }
  const width = inkStrokeWidth(node);
  const colour = hexOr(resolveColor(node.props.strokeSlot, node.props.stroke, "#172B4D"), 0x172b4d);
  const strokes = inkStrokes(points);
  const straight = thin && straightWhenThin(strokes, node);
  showShared(g, `ink|${width}|${colour}|${thin ? (straight ? "straight" : "thin") : "full"}|${JSON.stringify(points)}`, (c) => {
    for (const stroke of strokes) {
      if (!straight || stroke.length < 3) traceInkStroke(c, stroke);
      else {
        c.moveTo(stroke[0].x, stroke[0].y);
        for (let i = 1; i < stroke.length; i++) c.lineTo(stroke[i].x, stroke[i].y);
      }
    }
    // Square ends reach as far past a stroke's ends as round ones, so a lone dot still shows.
    c.stroke(thin ? { width, color: colour, alpha: 1, cap: "square", join: "miter", miterLimit: 2 } : { width, color: colour, alpha: 1, cap: "round", join: "round" });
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
  const grow = inkStrokeWidth(node) * 0.5 + 2;
  const ratio = typeof window !== "undefined" ? Math.max(1, window.devicePixelRatio || 1) : 1;
  const f = new AlphaFilter({ alpha: opacity, resolution: ratio });
  container.filters = [f];
  container.filterArea = new Rectangle(box.minX - grow, box.minY - grow, box.maxX - box.minX + 2 * grow, box.maxY - box.minY + 2 * grow);
}

function build(node: BoardNode, root: Container, thin: boolean): void {
  const holder = new Container();
  const g = labelled(new Graphics(), LABEL.ink);
  holder.addChild(g);
  applyOpacity(holder, node, paintInk(g, node, thin));
  root.addChild(holder);
}

/** Repaints a drawing's strokes in place; false when the root has no ink graphic. */
export function redrawInk(root: Container, node: BoardNode): boolean {
  const g = findLabel<Graphics>(root, LABEL.ink);
  if (!g) return false;
  const box = paintInk(g, node, thinInk.has(g));
  if (g.parent) applyOpacity(g.parent, node, box);
  return true;
}

export const drawingView: NodeKindView = {
  hasBody: false,
  buildFull: (node, root) => build(node, root, false),
  buildSimplified: (node, root) => build(node, root, true),
};
