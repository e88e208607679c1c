// What every node module shares: the build context, labels, the body and its clip, scroll bars.

import { Container, Graphics } from "pixi.js";
import { finiteOr } from "../../board/geometry";
import type { BoardNode } from "../../board/types";
import { kindDisplay } from "../kindDisplay";
import type { LodLevel } from "../lod";
import { graphicForShared, showShared } from "../sharedGeometry";
import { type ScrollBarMetrics, SCROLL_BAR_WIDTH, thumbHeight, thumbTop } from "../scrollBars";

export interface BuildContext {
  resolution: number;
  editing: boolean;
  /** Every node in draw order (connector line jumps look at the others). */
  allNodes: readonly BoardNode[];
  scrollY: number;
  level: LodLevel;
  zoom: number;
  /** The zoom curves are built for (see curves): a power of two at or above the zoom. */
  geometryZoom: number;
  kanbanEditField: "summary" | "body";
  devicePixelRatio: number;
}

export interface LayoutContext {
  resolution: number;
  scrollY: number;
  zoom: number;
  devicePixelRatio: number;
}

export const LABEL = {
  body: "nookpane-body",
  clip: "nookpane-clip",
  bg: "nookpane-bg",
  shadow: "nookpane-shadow",
  textWrap: "nookpane-text-wrap",
  mainText: "nookpane-main-text",
  answerSummary: "nookpane-answer-summary",
  answerChevron: "nookpane-answer-chevron",
  answerDivider: "nookpane-answer-divider",
  answerBody: "nookpane-answer-body",
  answerBodyClip: "nookpane-answer-body-clip",
  shapeText: "nookpane-shape-text",
  frameTitle: "nookpane-frame-title",
  image: "nookpane-image",
  video: "nookpane-video",
  videoPoster: "nookpane-video-poster",
  videoBadge: "nookpane-video-badge",
  videoLabel: "nookpane-video-label",
  pdf: "nookpane-pdf",
  pdfLabel: "nookpane-pdf-label",
  pdfLod: "nookpane-pdf-lod",
  agentHead: "nookpane-agentrun-head",
  agentTitle: "nookpane-agentrun-title",
  agentBody: "nookpane-agentrun-body",
  cardDivider: "nookpane-card-divider",
  cardBodyWrap: "nookpane-card-body-wrap",
  cardBody: "nookpane-card-body",
  scrollTrack: "nookpane-scroll-track",
  scrollThumb: "nookpane-scroll-thumb",
  ink: "nookpane-ink",
  charBlocks: "nookpane-char-blocks",
} as const;

/** Finds the first display object with the label anywhere below the container (depth first). */
export function findLabel<T extends Container = Container>(root: Container, label: string): T | null {
  for (const child of root.children) {
    if (child.label === label) return child as T;
    const deeper = findLabel<T>(child, label);
    if (deeper) return deeper;
  }
  return null;
}

export function findAllLabel<T extends Container = Container>(root: Container, label: string, out: T[] = []): T[] {
  for (const child of root.children) {
    if (child.label === label) out.push(child as T);
    findAllLabel(child, label, out);
  }
  return out;
}

export const nodeW = (n: BoardNode) => Math.max(1, Number.isFinite(n.width) ? n.width : 1);
export const nodeH = (n: BoardNode) => Math.max(1, Number.isFinite(n.height) ? n.height : 1);
export { clamp01 } from "../../board/geometry";
export const num = (v: unknown, fallback: number) => finiteOr(v, fallback);
export const str = (v: unknown, fallback = "") => (typeof v === "string" ? v : fallback);

export function labelled<T extends Container>(obj: T, label: string): T {
  obj.label = label;
  return obj;
}

/** Half the stroke width of shapes and frames, by which their clip grows. */
export function clipGrowth(node: BoardNode): number {
  if (!kindDisplay(node.type).clipGrowsWithStroke) return 0;
  return Math.max(1, num(node.props.strokeWidth, 2)) / 2;
}

export function drawClip(g: Graphics, node: BoardNode): void {
  const s = clipGrowth(node);
  const w = nodeW(node) + 2 * s;
  const h = nodeH(node) + 2 * s;
  showShared(g, `clip|${s}|${w}|${h}`, (c) => void c.rect(-s, -s, w, h).fill(0xffffff));
}

/** The body of a node being laid out again, its clip redrawn for the node's size; null without a body. */
export function layoutBody(root: Container, node: BoardNode): Container | null {
  const body = findLabel(root, LABEL.body);
  if (!body) return null;
  const clip = findLabel<Graphics>(body, LABEL.clip);
  if (clip) drawClip(clip, node);
  return body;
}

/**
 * Whether the body is drawn through its clip. A clip is a stencil pass of its own that splits the batch its node
 * is drawn in, which costs a software renderer more than the node: a body whose parts all lie inside the clip
 * keeps the clip graphic (laying out again may need it) but does not use it. An unused clip is hidden, since
 * only a mask is kept out of the drawing.
 */
export function useClip(body: Container, needed: boolean): void {
  const clip = findLabel<Graphics>(body, LABEL.clip);
  if (!clip) return;
  if (needed) {
    clip.visible = true;
    body.mask = clip;
  } else {
    body.mask = null;
    clip.visible = false;
  }
}

/** Whether a box (in the body's coordinates) lies inside the node's clip. */
export function insideClip(node: BoardNode, box: { minX: number; minY: number; maxX: number; maxY: number }): boolean {
  const s = clipGrowth(node);
  const e = 1e-6;
  return box.minX >= -s - e && box.minY >= -s - e && box.maxX <= nodeW(node) + s + e && box.maxY <= nodeH(node) + s + e;
}

/** The body container with its clip mask (level 0). */
export function makeBody(node: BoardNode, withClip: boolean): Container {
  const body = labelled(new Container(), LABEL.body);
  if (withClip) {
    const clip = labelled(graphicForShared(), LABEL.clip);
    drawClip(clip, node);
    body.addChild(clip);
    body.mask = clip;
  }
  return body;
}

/** Draws or hides the scroll bar of a node from its metrics. */
export function paintScrollBar(parent: Container, m: ScrollBarMetrics | null): void {
  let track = findLabel<Graphics>(parent, LABEL.scrollTrack);
  let thumb = findLabel<Graphics>(parent, LABEL.scrollThumb);
  if (!m || m.overflow <= 0.5) {
    if (track) track.visible = false;
    if (thumb) thumb.visible = false;
    return;
  }
  if (!track) parent.addChild((track = labelled(new Graphics(), LABEL.scrollTrack)));
  if (!thumb) parent.addChild((thumb = labelled(new Graphics(), LABEL.scrollThumb)));
  track.clear().roundRect(m.x, m.y, SCROLL_BAR_WIDTH, m.trackH, 3).fill({ color: 0x172b4d, alpha: 0.08 });
  thumb.clear().roundRect(m.x, thumbTop(m), SCROLL_BAR_WIDTH, thumbHeight(m), 3).fill({ color: 0x5e6c84, alpha: 0.55 });
  track.visible = true;
  thumb.visible = true;
}
