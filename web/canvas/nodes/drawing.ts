// Freehand ink.

import { AlphaFilter, Container, Graphics, Rectangle } from "pixi.js";
import { inkPointsOf } from "../../board/kinds/drawing";
import type { BoardNode } from "../../board/types";
import { hexOr } from "../colors";
import { resolveColor } from "../contentColors";
import { inkKeyPointCount, inkPointsKey, inkStrokes, traceInkStroke } from "../ink";
import { curveTolerance, simplifyPolyline, steppedCurves, tracedPoints } from "../curves";
import { type FarForm, farLineTolerance, opaque, sizedBatchZoom } from "../farForm";
import { inkStrokeWidth, kindDisplay } from "../kindDisplay";
import { LOD_BAND_LOW } from "../lod";
import { graphicForShared, showShared } from "../sharedGeometry";
import { type BuildContext, LABEL, clamp01, findLabel, labelled } from "./common";
import type { NodeKindView } from "./kind";


/** Strokes of up to this many points are drawn in their neighbours' batch. */
export const INK_BATCH_POINTS = 256;

/** How ink was painted, so a change of its points keeps its form. */
interface InkForm {
  /** The stroke is under a screen pixel wide (see the drawing's display facts). */
  thin: boolean;
  geometryZoom: number;
}

const inkForms = new WeakMap<Graphics, InkForm>();

const inkColour = (node: BoardNode) => hexOr(resolveColor(node.props.strokeSlot, node.props.stroke, "#172B4D"), 0x172b4d);

/**
 * Draws the strokes, shared with every drawing of the same points, pen and form. Curves are stepped for the zoom
 * the geometry is built for. A thin stroke has plain joins and ends, which look like round ones under a pixel, and
 * only the steps that keep it within the tolerance: far out, a stroke's points lie a fraction of a pixel apart, and
 * each would cost its own triangles. The points are split into strokes only when the geometry is drawn: most
 * drawings of a board find theirs made.
 */
function paintInk(g: Graphics, node: BoardNode, form: InkForm): void {
  inkForms.set(g, form);
  const points: unknown = node.props.points;
  const key = inkPointsKey(points);
  const count = inkKeyPointCount(key);
  if (count < 2) {
    showShared(g, "ink|none", () => {});
    return;
  }
  const width = inkStrokeWidth(node);
  const colour = inkColour(node);
  const { thin, geometryZoom } = form;
  showShared(g, `ink|${width}|${colour}|${thin ? "thin" : "full"}|${geometryZoom}|${key}`, (c) => {
    const tol = curveTolerance(geometryZoom);
    for (const stroke of inkStrokes(inkPointsOf(node))) {
      if (!thin) {
        traceInkStroke(steppedCurves(c, tol), stroke);
        continue;
      }
      for (const run of tracedPoints((path) => traceInkStroke(path, stroke), tol)) {
        const kept = simplifyPolyline(run, tol);
        c.moveTo(kept[0].x, kept[0].y);
        for (let i = 1; i < kept.length; i++) c.lineTo(kept[i].x, kept[i].y);
      }
    }
    // Square ends reach as far past a stroke's ends as round ones, so a lone dot still shows.
    c.stroke(thin ? { width, color: colour, alpha: 1, cap: "square", join: "miter", miterLimit: 2 } : { width, color: colour, alpha: 1, cap: "round", join: "round" });
    // A stroke of a few dozen points has too many vertices for PixiJS to batch it by itself, and a draw call of
    // its own for each costs more than the stroke; very long strokes are still drawn alone, as copying them into
    // every batch they join would cost more.
    c.batchMode = count <= INK_BATCH_POINTS ? "batch" : "auto";
  });
}

/** The box of the drawn points, or null for a drawing of fewer than two points, which draws nothing. */
function inkBox(node: BoardNode): { minX: number; minY: number; maxX: number; maxY: number } | null {
  const points = inkPointsOf(node);
  if (points.length < 2) return null;
  let minX = Infinity, minY = Infinity, maxX = -Infinity, maxY = -Infinity;
  for (const stroke of inkStrokes(points)) {
    for (const p of stroke) {
      minX = Math.min(minX, p.x); minY = Math.min(minY, p.y); maxX = Math.max(maxX, p.x); maxY = Math.max(maxY, p.y);
    }
  }
  return { minX, minY, maxX, maxY };
}

function applyOpacity(container: Container, node: BoardNode): void {
  const opacity = clamp01(node.props.opacity);
  const box = opacity < 0.999 ? inkBox(node) : null;
  if (!box) {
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

function build(node: BoardNode, root: Container, thin: boolean, ctx: BuildContext): void {
  const holder = new Container();
  const g = labelled(graphicForShared(), LABEL.ink);
  holder.addChild(g);
  paintInk(g, node, { thin, geometryZoom: ctx.geometryZoom });
  applyOpacity(holder, node);
  root.addChild(holder);
}

/** Repaints a drawing's strokes in place; false when the root has no ink graphic. */
export function redrawInk(root: Container, node: BoardNode): boolean {
  const g = findLabel<Graphics>(root, LABEL.ink);
  if (!g) return false;
  paintInk(g, node, inkForms.get(g) ?? { thin: false, geometryZoom: 1 });
  if (g.parent) applyOpacity(g.parent, node);
  return true;
}

/** Far out, ink is its thin form: the strokes simplified within the tolerance, plain ends and joins. */
const far: FarForm = {
  batchZoom(node) {
    if (!opaque(node)) return 0;
    return sizedBatchZoom(node, LOD_BAND_LOW * kindDisplay(node.type).textlessCharZoom(node));
  },
  write(node, pen, geometryZoom) {
    const points = inkPointsOf(node);
    if (points.length < 2) return;
    const width = inkStrokeWidth(node);
    const colour = inkColour(node);
    // Each piece's curve has its control points on the piece itself (see inkSegmentControls): the stroke is the
    // polyline through its points, so no curve needs stepping.
    const tol = farLineTolerance(geometryZoom);
    for (const stroke of inkStrokes(points)) pen.line(stroke, width, colour, tol);
  },
};

export const drawingView: NodeKindView = {
  hasBody: false,
  far,
  buildFull: (node, root, _body, ctx) => build(node, root, false, ctx),
  buildSimplified: (node, root, _body, ctx) => build(node, root, true, ctx),
};
