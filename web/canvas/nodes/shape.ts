// Catalogue shapes with optional text.

import { CanvasTextMetrics, Container, Graphics, Text } from "pixi.js";
import type { BoardNode } from "../../board/types";
import { hexOr } from "../colors";
import { resolveColor, resolveTextColor } from "../contentColors";
import {
  type BuildContext, type LayoutContext, LABEL, clamp01, findLabel, insideClip, labelled, layoutBody, nodeH, nodeW, num, str, useClip,
} from "./common";
import type { NodeKindView } from "./kind";
import { curveTolerance, steppedCurves } from "../curves";
import { kindDisplay } from "../kindDisplay";
import { graphicForShared, showShared } from "../sharedGeometry";
import { pathHasCubic, shapeSource, tracePath } from "./shapeOutline";
import { displayName, fontStack, plainText, richText, runsOf, runsToHtml } from "./textObjects";
import { isDefaultTextColor } from "../contentColors";
import { type FarForm, farEllipseSteps, opaque, sizedBatchZoom } from "../farForm";
import { LOD_BAND_LOW, nodeThresholds } from "../lod";

const fillOf = (n: BoardNode) => resolveColor(n.props.fillSlot, n.props.fill, "#90CAF9");
const textColourOf = (n: BoardNode) => resolveTextColor(n.props.colorSlot, n.props.color, fillOf(n));
const kindOf = (n: BoardNode) => str(n.props.kind) || "rect";

export function shapeFontSize(node: BoardNode): number {
  return num(node.props.fontSize, 16);
}

function hasText(node: BoardNode): boolean {
  return shapeSource().holdsText(kindOf(node)) && (str(node.props.text).length > 0 || runsOf(node).length > 0);
}

/** How a background was painted, so laying it out again keeps its form. */
interface Painted {
  simplified: boolean;
  geometryZoom: number;
}

const painted = new WeakMap<Graphics, Painted>();

/**
 * Corners are joined round, except in the simplified form: there a stroke is a fraction of a pixel wide on screen,
 * where round and mitred corners look alike, and round joins cost several times the vertices, which a software
 * renderer processes one by one for every shape of a zoomed-out board on every frame. Curves are stepped for the
 * zoom the geometry is built for. Shapes of one kind, size and style share their geometry.
 */
function shapeStyle(node: BoardNode): { stroke: number; fill: number; width: number } {
  return {
    stroke: hexOr(resolveColor(node.props.strokeSlot, node.props.stroke, "#1a1a1a"), 0x1a1a1a),
    fill: hexOr(fillOf(node), 0x90caf9),
    width: Math.max(1, num(node.props.strokeWidth, 2)),
  };
}

export function paintShape(g: Graphics, node: BoardNode, form: Painted): void {
  const w = nodeW(node);
  const h = nodeH(node);
  const kind = kindOf(node);
  const { stroke, fill, width } = shapeStyle(node);
  const { simplified } = form;
  const curved = kindDisplay(node.type).zoomGeometry(node);
  const key = `shape|${kind}|${w}|${h}|${fill}|${stroke}|${width}|${simplified ? 1 : 0}|${curved ? form.geometryZoom : ""}`;
  showShared(g, key, (c) => {
    const outline = shapeSource().outline(kind, w, h);
    const path = steppedCurves(c, curveTolerance(form.geometryZoom));
    const join = (commands: Parameters<typeof pathHasCubic>[0]) => (simplified || pathHasCubic(commands) ? "miter" : "round");
    for (const commands of outline.fill) {
      tracePath(path, commands);
      c.fill(fill);
      tracePath(path, commands);
      c.stroke({ width, color: stroke, cap: "butt", join: join(commands), miterLimit: 2 });
    }
    for (const commands of outline.detail) {
      tracePath(path, commands);
      c.stroke({ width, color: stroke, cap: "butt", join: join(commands), miterLimit: 2 });
    }
  });
  painted.set(g, form);
  g.alpha = clamp01(node.props.opacity);
}

/**
 * The outline stays inside the body when every corner is joined round, or the outline is an ellipse, whose curve
 * has no corner to mitre.
 */
function outlineReachesPast(node: BoardNode): boolean {
  const kind = kindOf(node);
  if (kind === "ellipse") return false;
  const outline = shapeSource().outline(kind, nodeW(node), nodeH(node));
  return [...outline.fill, ...outline.detail].some(pathHasCubic);
}

/** A body with text is built with its clip; whether the clip is used is settled once the text is measured. */
function clipsBody(node: BoardNode): boolean {
  return hasText(node) || outlineReachesPast(node);
}

/**
 * Whether the text's picture (its measured box and padding, centred on its position) lies inside the clip;
 * false when it cannot be measured (no canvas to measure with), which keeps the clip.
 */
function textInside(node: BoardNode, t: Text): boolean {
  let m: { width: number; height: number };
  try {
    m = CanvasTextMetrics.measureText(t.text, t.style);
  } catch {
    return false;
  }
  const pad = t.style.padding;
  const halfW = m.width / 2 + pad;
  const halfH = m.height / 2 + pad;
  return insideClip(node, { minX: t.x - halfW, minY: t.y - halfH, maxX: t.x + halfW, maxY: t.y + halfH });
}

function settleClip(body: Container, node: BoardNode): void {
  const t = findLabel<Text>(body, LABEL.shapeText);
  useClip(body, outlineReachesPast(node) || (t !== null && !textInside(node, t)));
}

function textStyle(node: BoardNode) {
  const box = shapeSource().textBox(kindOf(node), nodeW(node), nodeH(node));
  return {
    box,
    style: {
      fontFamily: fontStack(node.props.fontFamily),
      fontSize: shapeFontSize(node),
      fontWeight: (node.props.bold ? "700" : "400") as "700" | "400",
      fontStyle: (node.props.italic ? "italic" : "normal") as "italic" | "normal",
      fill: textColourOf(node),
      wordWrap: true,
      wordWrapWidth: Math.max(8, box.w),
      align: (str(node.props.textAlign) || "center") as "left" | "center" | "right",
    },
  };
}

function addShapeBg(node: BoardNode, body: Container, simplified: boolean, ctx: BuildContext): void {
  const bg = labelled(graphicForShared(), LABEL.bg);
  paintShape(bg, node, { simplified, geometryZoom: ctx.geometryZoom });
  body.addChild(bg);
}

function buildFull(node: BoardNode, _root: Container, body: Container | null, ctx: BuildContext): void {
  if (!body) return;
  addShapeBg(node, body, false, ctx);
  if (ctx.editing || !hasText(node)) {
    settleClip(body, node);
    return;
  }
  const { box, style } = textStyle(node);
  const t = plainText(displayName(str(node.props.text)), style, ctx.resolution, LABEL.shapeText);
  t.anchor.set(0.5);
  t.position.set(box.x + box.w / 2, box.y + box.h / 2);
  body.addChild(t);
  settleClip(body, node);
}

function buildSimplified(node: BoardNode, _root: Container, body: Container | null, ctx: BuildContext): void {
  if (!body) return;
  addShapeBg(node, body, true, ctx);
  // At the row level the glyphs are under the row threshold on screen and would never be drawn: the label is
  // left out, and a zoom that brings it back rebuilds the node one level up anyway.
  if (!hasText(node) || ctx.level === 2) return;
  const { box, style } = textStyle(node);
  const runs = runsOf(node);
  const href = str(node.props.href);
  const source = runs.length > 0 ? runs.map((r) => (r.href || !href ? r : { ...r, href })) : [{ text: str(node.props.text) }];
  const t = richText(runsToHtml(source, String(style.fill), isDefaultTextColor), { fontFamily: style.fontFamily, fontSize: style.fontSize, fill: style.fill, align: style.align, wordWrapWidth: style.wordWrapWidth }, ctx.resolution, LABEL.shapeText);
  t.anchor.set(0.5);
  t.position.set(box.x + box.w / 2, box.y + box.h / 2);
  body.addChild(t);
}

function layout(root: Container, node: BoardNode, ctx: LayoutContext): void {
  const body = layoutBody(root, node);
  if (!body) return;
  const bg = findLabel<Graphics>(body, LABEL.bg);
  const form = bg && painted.get(bg);
  if (bg && form) paintShape(bg, node, form);
  const t = findLabel<Text>(body, LABEL.shapeText);
  if (t) {
    const { box, style } = textStyle(node);
    t.style.fontSize = style.fontSize;
    t.style.wordWrapWidth = style.wordWrapWidth;
    t.style.fill = style.fill;
    t.style.align = style.align;
    t.resolution = ctx.resolution;
    t.position.set(box.x + box.w / 2, box.y + box.h / 2);
  }
  // The simplified form is built without a clip; a full one settles it again for the new size.
  if (findLabel(body, LABEL.clip)) settleClip(body, node);
}

/** Outlines the far form draws: convex, so a fan fills them. */
const FAR_KINDS = new Set(["rect", "ellipse"]);

/**
 * Far out a shape is its outline filled and stroked, as the simplified form paints it; its label is left out
 * there only below the row threshold, so a shape with a label is batched below that alone.
 */
const far: FarForm = {
  batchZoom(node) {
    if (!FAR_KINDS.has(kindOf(node)) || !opaque(node)) return 0;
    return sizedBatchZoom(node, hasText(node) ? LOD_BAND_LOW * nodeThresholds(node).row : Infinity);
  },
  // The catalogue's rectangle is the box and its ellipse the one inscribed in it, with nothing drawn inside
  // either: written here as points, as a dense board has thousands of them to write at once. The stroke is centred
  // on the outline, so the shape is the outline grown by half the stroke in the stroke's colour with the outline
  // shrunk by as much filled over it: the pixels of a fill with a mitred stroke on top, in fewer triangles than
  // a stroke's pieces take (the software rasterizer keeps memory for every triangle of a frame).
  write(node, pen, geometryZoom) {
    const { stroke, fill, width } = shapeStyle(node);
    const w = nodeW(node);
    const h = nodeH(node);
    const half = width / 2;
    const inner = w > width && h > width;
    if (kindOf(node) === "ellipse") {
      const { steps, scale } = farEllipseSteps(Math.max(w, h) / 2 + half, curveTolerance(geometryZoom));
      pen.fillConvex(ellipsePoints(farOuter, steps, scale, w / 2, h / 2, half), stroke);
      if (inner) pen.fillConvex(ellipsePoints(farInner, steps, scale, w / 2, h / 2, -half), fill);
    } else {
      pen.fillConvex(boxPoints(farOuter, -half, -half, w + half, h + half), stroke);
      if (inner) pen.fillConvex(boxPoints(farInner, half, half, w - half, h - half), fill);
    }
  },
};

/** Points the far form writes outlines into, reused: a dense board has thousands of shapes to write at once. */
const farOuter: { x: number; y: number }[] = [];
const farInner: { x: number; y: number }[] = [];

function sized(points: { x: number; y: number }[], n: number): { x: number; y: number }[] {
  while (points.length < n) points.push({ x: 0, y: 0 });
  points.length = n;
  return points;
}

function boxPoints(into: { x: number; y: number }[], x0: number, y0: number, x1: number, y1: number): { x: number; y: number }[] {
  const p = sized(into, 4);
  p[0].x = p[3].x = x0;
  p[1].x = p[2].x = x1;
  p[0].y = p[1].y = y0;
  p[2].y = p[3].y = y1;
  return p;
}

/**
 * The ellipse inscribed in a box with half-sides `rx` × `ry`, grown by `grow` on every side, as `n` corners `scale`
 * times as far from its centre (see farEllipseSteps).
 */
function ellipsePoints(into: { x: number; y: number }[], n: number, scale: number, rx: number, ry: number, grow: number): { x: number; y: number }[] {
  const p = sized(into, n);
  for (let i = 0; i < n; i++) {
    const a = (2 * Math.PI * i) / n;
    p[i].x = rx + (rx + grow) * scale * Math.cos(a);
    p[i].y = ry + (ry + grow) * scale * Math.sin(a);
  }
  return p;
}

export const shapeView: NodeKindView = { hasBody: true, buildFull, buildSimplified, layout, clipsBody, far };
