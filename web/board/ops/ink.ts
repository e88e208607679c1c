// The editor operations on ink: drawing a stroke, extending it, restyling it and erasing parts of it.

import type { EditorPort } from "../editor/port";
import { finiteOr, nodeBounds } from "../geometry";
import { newNodeId } from "../ids";
import { absoluteInkPoints, cutPolyline, fitInkBox, inkParent, simplifyInk } from "../ink";
import { KINDS } from "../kinds/registry";
import { currentContentPalette, highlighterSlot, penSlot } from "../palette";
import type { BoardNode, DrawingProps, InkPoint, Point } from "../types";
import { zIndexFor } from "../zbands";
import { deepCopy } from "../editor/recorder";

export type InkKind = "pen" | "highlighter";

export interface DrawingOptions {
  kind?: InkKind;
  stroke?: string;
  strokeSlot?: string;
  strokeWidth?: number;
  opacity?: number;
  simplifyEpsilon?: number;
}

export interface InkStyle {
  stroke?: string;
  /** null removes the stored slot, so a colour picked without one shows. */
  strokeSlot?: string | null;
  opacity?: number;
  strokeWidth?: number;
}

export const INK_DEFAULTS: Readonly<Record<InkKind, { strokeWidth: number; opacity: number }>> = {
  pen: { strokeWidth: 4, opacity: 1 },
  highlighter: { strokeWidth: 18, opacity: 0.4 },
};

const widthOf = (n: BoardNode) => finiteOr(n.props?.strokeWidth, 1);

/** Writes the points, absolute, into the drawing with a box fitted to them. */
function refit(n: BoardNode, points: readonly InkPoint[], width: number): void {
  const box = fitInkBox(points, width);
  n.x = box.x;
  n.y = box.y;
  n.width = box.width;
  n.height = box.height;
  n.props.points = box.points;
}

/** Adds a drawing of the absolute points; null when fewer than 2 remain after thinning. Keeps the selection. */
export function addDrawing(editor: EditorPort, points: readonly InkPoint[], opts: DrawingOptions = {}): string | null {
  const kind: InkKind = opts.kind === "highlighter" ? "highlighter" : "pen";
  const pts = simplifyInk(points, opts.simplifyEpsilon);
  if (!pts || pts.length < 2) return null;
  const defaults = INK_DEFAULTS[kind];
  const strokeWidth = finiteOr(opts.strokeWidth, defaults.strokeWidth);
  const palette = currentContentPalette();
  const props: DrawingProps = {
    kind,
    points: [],
    stroke: opts.stroke ?? palette[kind][0],
    strokeWidth,
    opacity: finiteOr(opts.opacity, defaults.opacity),
  };
  const slot = opts.strokeSlot ?? (opts.stroke === undefined ? (kind === "pen" ? penSlot(0) : highlighterSlot(0)) : undefined);
  if (slot !== undefined) props.strokeSlot = slot;
  const box = fitInkBox(pts, strokeWidth);
  props.points = box.points;
  const id = newNodeId(KINDS.drawing.idPrefix);
  const live = editor.getScene().nodes;
  const parent = inkParent(live, pts, strokeWidth, new Set([id]));
  let drawings = 0;
  for (const n of live) if (n.type === "drawing") drawings++;
  let zIndex = zIndexFor("drawing", drawings);
  if (parent && !(zIndex > finiteOr(parent.zIndex))) zIndex = finiteOr(parent.zIndex) + 1;
  const node: BoardNode = { id, type: "drawing", x: box.x, y: box.y, width: box.width, height: box.height, rotation: 0, zIndex, props };
  if (parent) node.parentId = parent.id;
  editor.commit((_d, tools) => tools.insert(node));
  return id;
}

/** Appends the absolute points to an unlocked drawing as a new stroke. */
export function appendToDrawing(editor: EditorPort, id: string, points: readonly Point[], opts: { live?: boolean } = {}): boolean {
  const node = editor.getNode(id);
  if (node?.type !== "drawing" || node.locked || !points.length) return false;
  editor.commit((_d, tools) => {
    const n = tools.node(id)!;
    const added = points.map((p, i): InkPoint => (i === 0 ? { x: p.x, y: p.y, b: true } : { x: p.x, y: p.y }));
    refit(n, [...absoluteInkPoints(n), ...added], widthOf(n));
  }, !opts.live);
  return true;
}

/** Changes the given style fields of an unlocked drawing; a new width refits its box around the same ink. */
export function updateDrawingStyle(editor: EditorPort, id: string, style: InkStyle, opts: { live?: boolean } = {}): void {
  const node = editor.getNode(id);
  if (node?.type !== "drawing" || node.locked) return;
  editor.commit((_d, tools) => {
    const n = tools.node(id)!;
    if (style.stroke !== undefined) n.props.stroke = style.stroke;
    if (style.strokeSlot === null) delete n.props.strokeSlot;
    else if (style.strokeSlot !== undefined) n.props.strokeSlot = style.strokeSlot;
    if (style.opacity !== undefined) n.props.opacity = style.opacity;
    if (style.strokeWidth !== undefined) {
      const width = Math.max(1, finiteOr(style.strokeWidth, 1));
      const pts = absoluteInkPoints(n);
      n.props.strokeWidth = width;
      refit(n, pts, width);
    }
  }, !opts.live);
}

const samePoints = (a: readonly Point[], b: readonly Point[]) =>
  a.length === b.length && a.every((p, i) => Math.abs(p.x - b[i].x) <= 0.0001 && Math.abs(p.y - b[i].y) <= 0.0001);

/**
 * Cuts away the ink within `radius` of the eraser path: a drawing cut in several pieces keeps its largest
 * piece and the others become drawings of their own with its stacking, parent and style. True when any was cut.
 */
export function precisionErase(editor: EditorPort, path: readonly Point[], radius: number, opts: { live?: boolean } = {}): boolean {
  if (!path.length || !(radius >= 0)) return false;
  const xs = path.map((p) => p.x);
  const ys = path.map((p) => p.y);
  const pb = { x0: Math.min(...xs), y0: Math.min(...ys), x1: Math.max(...xs), y1: Math.max(...ys) };
  const cuts: { id: string; pieces: InkPoint[][] }[] = [];
  for (const n of editor.getScene().nodes) {
    if (n.type !== "drawing" || n.locked) continue;
    const grow = radius + widthOf(n) / 2 + 1;
    const b = nodeBounds(n);
    if (b.x - grow > pb.x1 || b.x + b.w + grow < pb.x0 || b.y - grow > pb.y1 || b.y + b.h + grow < pb.y0) continue;
    const pts = absoluteInkPoints(n);
    const pieces = cutPolyline(pts, path, radius, widthOf(n) / 2);
    if (pieces.length === 1 && samePoints(pieces[0], pts)) continue;
    cuts.push({ id: n.id, pieces });
  }
  if (!cuts.length) return false;
  editor.skipNodeEnter();
  editor.commit((_d, tools) => {
    const removed = new Set<string>();
    for (const { id, pieces } of cuts) {
      const n = tools.node(id)!;
      const kept = pieces.filter((p) => p.length >= 2);
      if (!kept.length) {
        removed.add(id);
        continue;
      }
      let largest = 0;
      kept.forEach((p, i) => {
        if (p.length > kept[largest].length) largest = i;
      });
      const width = widthOf(n);
      kept.forEach((piece, i) => {
        if (i === largest) return;
        const copy = deepCopy(n);
        copy.id = newNodeId(KINDS.drawing.idPrefix);
        refit(copy, piece, width);
        tools.insert(copy);
      });
      refit(n, kept[largest], width);
    }
    if (removed.size) tools.remove(removed);
  }, !opts.live);
  return true;
}
