// Frames: a filled, stroked area with its title above it at a constant size on screen.

import { Container, Graphics, HTMLText } from "pixi.js";
import type { BoardNode } from "../../board/types";
import { getLodPixels } from "../lod";
import { defaultFrameStroke, hexOr } from "../colors";
import { isDefaultTextColor, resolveColor, resolveTextColor } from "../contentColors";
import { type BuildContext, type LayoutContext, LABEL, clamp01, findLabel, labelled, layoutBody, nodeH, nodeW, num, str } from "./common";
import type { NodeKindView } from "./kind";
import { fontStack, richText, runsToHtml } from "./textObjects";

const fillOf = (n: BoardNode) => resolveColor(n.props.fillSlot, n.props.fill, "#F2F2F2");

function paintFrame(g: Graphics, node: BoardNode): void {
  const strokeText = resolveColor(node.props.strokeSlot, node.props.stroke, "");
  const stroke = strokeText ? hexOr(strokeText, defaultFrameStroke()) : defaultFrameStroke();
  g.clear()
    .rect(0, 0, nodeW(node), nodeH(node))
    .fill({ color: hexOr(fillOf(node), 0xf2f2f2), alpha: clamp01(node.props.fillAlpha, 0.5) })
    .stroke({ width: Math.max(1, num(node.props.strokeWidth, 2)), color: stroke });
}

/** World units between a frame and its title above it. */
const TITLE_GAP = 4;

/** The height a frame's title keeps on screen while the frame is wide enough for it: never taller. */
const titleScreenHeight = (node: BoardNode) => (num(node.props.fontSize, 14) * 16) / 14;

/** Screen pixels a frame's title reaches past the frame's box at `zoom`, at most; 0 without a title. */
export function frameTitleReach(node: BoardNode, zoom: number): number {
  return str(node.props.title) ? titleScreenHeight(node) + TITLE_GAP * zoom : 0;
}

function titleHtml(node: BoardNode): string {
  const colour = resolveTextColor(node.props.colorSlot, node.props.color, fillOf(node));
  const p = node.props;
  return runsToHtml([{ text: str(p.title), bold: !!p.bold || undefined, italic: !!p.italic || undefined, underline: !!p.underline || undefined, strike: !!p.strike || undefined, href: str(p.href) || undefined }], colour, isDefaultTextColor);
}

function buildTitle(node: BoardNode, root: Container, resolution: number): void {
  if (!str(node.props.title)) return;
  const t = richText(titleHtml(node), {
    fontFamily: fontStack(node.props.fontFamily),
    fontSize: num(node.props.fontSize, 14),
    fill: resolveTextColor(node.props.colorSlot, node.props.color, fillOf(node)),
    align: (str(node.props.textAlign) || "left") as "left",
    wordWrapWidth: Math.max(8, nodeW(node)),
  }, Math.max(2, resolution), LABEL.frameTitle);
  t.alpha = clamp01(node.props.colorAlpha);
  t.position.set(0, -t.height - TITLE_GAP);
  root.addChild(t);
}

function buildFull(node: BoardNode, root: Container, body: Container | null, ctx: BuildContext): void {
  if (!body) return;
  body.addChild(labelled(new Graphics(), LABEL.bg));
  paintFrame(findLabel<Graphics>(body, LABEL.bg)!, node);
  if (!ctx.editing) buildTitle(node, root, ctx.resolution);
}

function layout(root: Container, node: BoardNode, ctx: LayoutContext): void {
  const body = layoutBody(root, node);
  if (!body) return;
  const bg = findLabel<Graphics>(body, LABEL.bg);
  if (bg) paintFrame(bg, node);
  const t = findLabel<HTMLText>(root, LABEL.frameTitle);
  if (t) {
    t.resolution = Math.max(2, ctx.resolution);
    t.alpha = clamp01(node.props.colorAlpha);
    t.style.wordWrapWidth = Math.max(8, nodeW(node));
    t.position.set(0, -t.height - TITLE_GAP);
  }
}

const naturalSize = new WeakMap<HTMLText, { key: string; w: number; h: number }>();

/**
 * Keeps a frame title at a constant size on screen until it would be wider than the frame. Returns whether the
 * title changed.
 */
export function rescaleFrameTitle(root: Container, node: BoardNode, zoom: number, devicePixelRatio: number): boolean {
  const t = findLabel<HTMLText>(root, LABEL.frameTitle);
  if (!t) return false;
  let changed = false;
  // Measuring HTML text is costly and this runs on every view change, so the natural size is kept until the
  // text or its wrapping changes.
  const key = `${t.text}|${t.style.wordWrapWidth}|${t.style.fontSize}`;
  let size0 = naturalSize.get(t);
  if (!size0 || size0.key !== key) {
    const prevScale = t.scale.x;
    t.scale.set(1);
    size0 = { key, w: t.width, h: t.height };
    t.scale.set(prevScale);
    naturalSize.set(t, size0);
    changed = true;
  }
  const naturalH = size0.h;
  const naturalW = size0.w;
  if (naturalH <= 0 || naturalW <= 0) return changed;
  const z = Math.max(0.0001, zoom);
  const scale = Math.min(titleScreenHeight(node) / (naturalH * z), nodeW(node) / naturalW);
  if (Math.abs(scale - t.scale.x) > 0.001) {
    t.scale.set(scale);
    changed = true;
  }
  // A title squeezed under the row threshold on screen is only a smudge: it is kept but not drawn, which also
  // spares a whole board of frames a texture each when zoomed far out.
  const shown = naturalH * scale * z >= getLodPixels().rowPx;
  if (t.renderable !== shown) {
    t.renderable = shown;
    changed = true;
  }
  const y = -naturalH * t.scale.y - TITLE_GAP;
  if (t.position.x !== 0 || t.position.y !== y) {
    t.position.set(0, y);
    changed = true;
  }
  const res = Math.min(4, Math.max(2, Math.ceil(1.5 * devicePixelRatio)));
  if (t.resolution !== res) {
    t.resolution = res;
    changed = true;
  }
  return changed;
}

export const frameView: NodeKindView = { hasBody: true, buildFull, buildSimplified: buildFull, layout };
