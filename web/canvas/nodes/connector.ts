// Connectors: the routed path with its dashes, hops over crossed connectors, end caps and label, drawn relative
// to the node's box; and the live preview and magnet shown while a connector is being drawn.

import { Container, Graphics, type GraphicsContext } from "pixi.js";
import { connectorPoints } from "../../board/kinds/connector";
import type { BoardNode, Point } from "../../board/types";
import { breakBlockLines } from "../../board/textLines";
import { applyLineJumps, bulgeControl, dashPattern, dashPolyline, nodeConnectorPath } from "../../board/connectorPath";
import { drawCharBlocks } from "../charBlocksGraphic";
import { hexOr } from "../colors";
import { capShapes } from "../connectorCaps";
import { circlePolygon, curveTolerance, steppedCurves, tracedPoints } from "../curves";
import { isDefaultTextColor, resolveColor, themeTextColor } from "../contentColors";
import { type FarForm, type FarPen, opaque, sizedBatchZoom } from "../farForm";
import { LOD_BAND_LOW, nodeThresholds } from "../lod";
import { sharedGraphic } from "../sharedGeometry";
import { type BuildContext, num, str } from "./common";
import type { NodeKindView } from "./kind";
import { fontStack, richText, runsToHtml } from "./textObjects";

export const CONNECTOR_LABEL = "nookpane-connector-label";
/** A label sits this far above the middle of the path, and wraps at this width. */
const LABEL_LIFT = 12;
const LABEL_WRAP = 140;
const LABEL_BLOCK_HEIGHT = 44;

/** Screen pixels of stroke width at or below which round ends and corners are drawn plain (see lineForm). */
const THIN_PX = 1;

/**
 * How a connector's strokes are drawn for the zoom its geometry is built for: curves stepped within the tolerance,
 * and, once a stroke is at most a pixel wide on screen, square ends and mitred corners, which cannot be told from
 * round ones there yet take a few triangles instead of dozens.
 */
interface LineForm {
  tolerance: number;
  thin: boolean;
}

function lineForm(width: number, geometryZoom: number): LineForm {
  return { tolerance: curveTolerance(geometryZoom), thin: width * geometryZoom <= THIN_PX };
}

const strokeEnds = (form: LineForm) =>
  form.thin ? ({ cap: "square", join: "miter", miterLimit: 2 } as const) : ({ cap: "round", join: "round" } as const);

function drawCaps(g: Graphics | GraphicsContext, name: unknown, tip: Point, from: Point, width: number, color: number, form: LineForm): void {
  const a = Math.atan2(tip.y - from.y, tip.x - from.x);
  const path = steppedCurves(g, form.tolerance);
  const ends = strokeEnds(form);
  for (const s of capShapes(name, tip, a, width)) {
    if (s.kind === "line") {
      g.moveTo(s.points[0].x, s.points[0].y);
      for (const p of s.points.slice(1)) g.lineTo(p.x, p.y);
      g.stroke({ width: s.stroke, color, ...ends });
    } else if (s.kind === "curves") {
      path.moveTo(s.from.x, s.from.y);
      for (const [c, to] of s.curves) path.quadraticCurveTo(c.x, c.y, to.x, to.y);
      g.stroke({ width: s.stroke, color, ...ends });
    } else if (s.kind === "polygon") {
      g.poly(s.points.flatMap((p) => [p.x, p.y]));
      if (s.fill) g.fill({ color });
      else g.stroke({ width: s.stroke, color, join: ends.join, miterLimit: 2 });
    } else {
      g.poly(circlePolygon(s.centre.x, s.centre.y, s.radius, form.tolerance));
      if (s.fill) g.fill({ color });
      else g.stroke({ width: s.stroke, color, join: "miter", miterLimit: 2 });
    }
  }
}

export type CurveSegment = { kind: "quad"; c: Point; to: Point } | { kind: "cubic"; c1: Point; c2: Point; to: Point };

/**
 * The true curves of a curved connector through its control points: one quadratic bulge for two points, else
 * one cubic per span of the Catmull-Rom curve through them (ends doubled).
 */
export function curveSegments(P: readonly Point[]): CurveSegment[] {
  if (P.length < 2) return [];
  if (P.length === 2) return [{ kind: "quad", c: bulgeControl(P[0], P[1]), to: { ...P[1] } }];
  const out: CurveSegment[] = [];
  for (let i = 0; i < P.length - 1; i++) {
    const p0 = P[Math.max(0, i - 1)];
    const p1 = P[i];
    const p2 = P[i + 1];
    const p3 = P[Math.min(P.length - 1, i + 2)];
    out.push({
      kind: "cubic",
      c1: { x: p1.x + (p2.x - p0.x) / 6, y: p1.y + (p2.y - p0.y) / 6 },
      c2: { x: p2.x - (p3.x - p1.x) / 6, y: p2.y - (p3.y - p1.y) / 6 },
      to: { ...p2 },
    });
  }
  return out;
}

/** The point a label is centred on: the middle point of the drawn path, lifted above it. */
export function labelAnchor(path: readonly Point[]): Point | null {
  if (!path.length) return null;
  const p = path[Math.floor(path.length / 2)];
  return { x: p.x, y: p.y - LABEL_LIFT };
}

interface Stroke {
  width: number;
  color: number;
}

function strokeOf(node: BoardNode): Stroke {
  const p = node.props;
  return { width: Math.max(0.5, num(p.strokeWidth, 2)), color: hexOr(resolveColor(p.strokeSlot, p.stroke, themeTextColor()), 0x1a1a1a) };
}

/** The path, its caps and (for a solid, unbroken curve) the true curve, in the node's own coordinates. */
function drawLine(node: BoardNode, ctx: BuildContext): { g: Graphics; path: Point[] } | null {
  const p = node.props;
  let path = nodeConnectorPath(node);
  if (path.length < 2) return null;
  let jumped = false;
  if (p.lineJump === true) {
    const others = ctx.allNodes.filter((n) => n.type === "connector" && n.id !== node.id).map(nodeConnectorPath);
    if (others.length) {
      const before = path.length;
      path = applyLineJumps(path, others);
      jumped = path.length !== before;
    }
  }
  // Rounded to a thousandth of a unit, far below a pixel, so equal connectors at different places agree exactly.
  const toLocal = (q: Point) => ({ x: Math.round((q.x - node.x) * 1000) / 1000, y: Math.round((q.y - node.y) * 1000) / 1000 });
  const local = path.map(toLocal);
  const { width, color } = strokeOf(node);
  const pattern = dashPattern(p.dash, width);
  const curves = !pattern && !jumped && isCurved(p.pathType) ? curveSegments(connectorPoints(node).map(toLocal)) : [];
  const startCap = p.startCap ?? "none";
  const endCap = p.endCap ?? "filledArrow";
  const form = lineForm(width, ctx.geometryZoom);
  // Connectors of one shape and style (a row of equal arrows) share their geometry.
  const key = `connector|${width}|${color}|${String(startCap)}|${String(endCap)}|${ctx.geometryZoom}|${JSON.stringify(pattern)}|${JSON.stringify(curves)}|${JSON.stringify(local)}`;
  const g = sharedGraphic(key, (c) => {
    if (curves.length) {
      const path = steppedCurves(c, form.tolerance);
      path.moveTo(local[0].x, local[0].y);
      for (const s of curves) {
        if (s.kind === "quad") path.quadraticCurveTo(s.c.x, s.c.y, s.to.x, s.to.y);
        else path.bezierCurveTo(s.c1.x, s.c1.y, s.c2.x, s.c2.y, s.to.x, s.to.y);
      }
    } else {
      for (const run of pattern ? dashPolyline(local, pattern) : [local]) {
        c.moveTo(run[0].x, run[0].y);
        for (const q of run.slice(1)) c.lineTo(q.x, q.y);
      }
    }
    c.stroke({ width, color, ...strokeEnds(form) });
    drawCaps(c, startCap, local[0], local[1], width, color, form);
    drawCaps(c, endCap, local[local.length - 1], local[local.length - 2], width, color, form);
  }, "nookpane-connector");
  return { g, path: local };
}

const isCurved = (t: unknown) => t === "bezier" || t === "curve";

function labelStyle(node: BoardNode) {
  const p = node.props;
  const align = p.textAlign === "left" || p.textAlign === "right" ? p.textAlign : "center";
  return { colour: resolveColor(p.colorSlot, p.color, themeTextColor()), size: num(p.fontSize, 14), align } as const;
}

/** Adds the line to the root; answers the label and where it is centred when there is one. */
function addLine(node: BoardNode, root: Container, ctx: BuildContext): { label: string; at: Point } | null {
  const line = drawLine(node, ctx);
  if (!line) return null;
  root.addChild(line.g);
  const label = str(node.props.label);
  const at = labelAnchor(line.path);
  return label && at ? { label, at } : null;
}

function buildFull(node: BoardNode, root: Container, _body: Container | null, ctx: BuildContext): void {
  const shown = addLine(node, root, ctx);
  if (!shown) return;
  const { label, at } = shown;
  const p = node.props;
  const { colour, size, align } = labelStyle(node);
  const run = { text: label, bold: p.bold === true || undefined, italic: p.italic === true || undefined, underline: p.underline === true || undefined, strike: p.strike === true || undefined };
  const t = richText(runsToHtml([run], colour, isDefaultTextColor), {
    fontFamily: fontStack(typeof p.fontFamily === "string" ? p.fontFamily : "Segoe UI"), fontSize: size, fill: colour, align, wordWrapWidth: LABEL_WRAP,
  }, ctx.resolution, CONNECTOR_LABEL);
  t.anchor.set(0.5);
  t.position.set(at.x, at.y);
  root.addChild(t);
}

function buildSimplified(node: BoardNode, root: Container, _body: Container | null, ctx: BuildContext): void {
  const shown = addLine(node, root, ctx);
  if (!shown) return;
  const { label, at } = shown;
  const { colour, size, align } = labelStyle(node);
  // The blocks are centred in a box 44 high around the label's point.
  const r = Math.max(6, size);
  const textH = Math.min(LABEL_BLOCK_HEIGHT, breakBlockLines(label, r, Math.max(r, LABEL_WRAP)).length * 1.35 * r);
  const top = at.y + LABEL_LIFT - 26 + (LABEL_BLOCK_HEIGHT - textH) / 2;
  const blocks = drawCharBlocks(label, {
    x: at.x - LABEL_WRAP / 2, y: top, wrapWidth: LABEL_WRAP, maxHeight: textH, fontSize: size, color: hexOr(colour, 0x1a1a1a), align,
    mode: ctx.level === 2 ? "row" : "char",
  });
  blocks.label = CONNECTOR_LABEL;
  root.addChild(blocks);
}

/** A cap in the far form: lines and outlines as strokes, filled shapes (all convex) as fills. */
function writeCaps(pen: FarPen, name: unknown, tip: Point, from: Point, width: number, colour: number, tol: number): void {
  const a = Math.atan2(tip.y - from.y, tip.x - from.x);
  for (const s of capShapes(name, tip, a, width)) {
    if (s.kind === "line") pen.line(s.points, s.stroke, colour);
    else if (s.kind === "curves") {
      const runs = tracedPoints((path) => {
        path.moveTo(s.from.x, s.from.y);
        for (const [c, to] of s.curves) path.quadraticCurveTo(c.x, c.y, to.x, to.y);
      }, tol);
      for (const run of runs) pen.line(run, s.stroke, colour);
    } else {
      const poly = s.kind === "polygon" ? s.points : pairs(circlePolygon(s.centre.x, s.centre.y, s.radius, tol));
      if (s.fill) pen.fillConvex(poly, colour);
      else pen.line([...poly, poly[0]], s.stroke, colour);
    }
  }
}

const pairs = (xy: readonly number[]): Point[] => {
  const out: Point[] = [];
  for (let i = 0; i + 1 < xy.length; i += 2) out.push({ x: xy[i], y: xy[i + 1] });
  return out;
};

/**
 * Far out a straight or angled connector is its thin form: the path and its caps with plain ends and joins. Dashes,
 * true curves and line jumps keep their roots; a label is left out only below the row threshold.
 */
const far: FarForm = {
  batchZoom(node) {
    const p = node.props;
    if (!opaque(node) || p.lineJump === true || isCurved(p.pathType) || dashPattern(p.dash, 2) !== null) return 0;
    const { width } = strokeOf(node);
    const textZoom = str(p.label) ? LOD_BAND_LOW * nodeThresholds(node).row : Infinity;
    // Thin (see lineForm) at the zoom its geometry is built for, which is at most twice the zoom.
    return sizedBatchZoom(node, Math.min(textZoom, THIN_PX / (2 * width)));
  },
  write(node, pen, geometryZoom) {
    const path = nodeConnectorPath(node);
    if (path.length < 2) return;
    const local = path.map((q) => ({ x: q.x - node.x, y: q.y - node.y }));
    const { width, color } = strokeOf(node);
    const tol = curveTolerance(geometryZoom);
    pen.line(local, width, color);
    writeCaps(pen, node.props.startCap ?? "none", local[0], local[1], width, color, tol);
    writeCaps(pen, node.props.endCap ?? "filledArrow", local[local.length - 1], local[local.length - 2], width, color, tol);
  },
};

export const connectorView: NodeKindView = { hasBody: false, buildFull, buildSimplified, far };

/** The connector being drawn: a straight line with a filled arrow, in world units. */
export function drawConnectorPreview(g: Graphics, start: Point, end: Point, color: number): void {
  g.moveTo(start.x, start.y).lineTo(end.x, end.y).stroke({ width: 2, color, cap: "round" });
  if (Math.hypot(end.x - start.x, end.y - start.y) > 0) drawCaps(g, "filledArrow", end, start, 2, color, lineForm(2, 1));
}

/** Where the connector being drawn will attach: a disc inside a ring. */
export function drawMagnet(g: Graphics, at: Point, color: number): void {
  g.circle(at.x, at.y, 6).fill({ color, alpha: 0.95 });
  g.circle(at.x, at.y, 10).stroke({ width: 1.5, color, alpha: 0.75 });
}
