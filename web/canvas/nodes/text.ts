// Free text boxes.

import { type Container, Graphics, HTMLText } from "pixi.js";
import { finiteOr, worldToLocal } from "../../board/geometry";
import type { BoardNode, Rect } from "../../board/types";
import { hexOr } from "../colors";
import { resolveColor, themeTextColor } from "../contentColors";
import { breakBlockLines } from "../charBlocks";
import { drawCharBlocks } from "../charBlocksGraphic";
import { type ScrollBarMetrics, scrollBarPlace, scrollMetrics } from "../scrollBars";
import { type BuildContext, type LayoutContext, LABEL, findLabel, labelled, layoutBody, nodeH, nodeW, num, paintScrollBar, str } from "./common";
import type { NodeKindView } from "./kind";
import { mainTextWrap, refreshMainText, repaintMainScrollBar, scrollMainText, sizeMainText } from "./mainText";
import { richHtmlOf } from "./richHtml";
import { fontStack, plainTextOf, richText, runsOf, wrapFor } from "./textObjects";

export function textFontSize(node: BoardNode): number {
  return num(node.props.fontSize, 24);
}

const colourOf = (n: BoardNode) => resolveColor(n.props.colorSlot, n.props.color, themeTextColor());

function buildFull(node: BoardNode, root: Container, body: Container | null, ctx: BuildContext): void {
  if (!body) return;
  const size = textFontSize(node);
  const main = richText(
    richHtmlOf(node, colourOf(node)),
    { fontFamily: fontStack(node.props.fontFamily), fontSize: size, fill: colourOf(node), align: (str(node.props.textAlign) || "left") as "left", wordWrapWidth: wrapFor(nodeW(node), 4), lineHeight: 1.35 * size },
    ctx.resolution,
    LABEL.mainText,
  );
  main.position.set(4, 4);
  body.addChild(mainTextWrap(main, ctx));
  paintScrollBar(body, scrollBar(root, node, ctx.scrollY));
}

function buildSimplified(node: BoardNode, _root: Container, body: Container | null, ctx: BuildContext): void {
  if (!body) return;
  const g = drawCharBlocks(plainTextOf(node), {
    x: 4, y: 4, wrapWidth: wrapFor(nodeW(node), 4), maxHeight: nodeH(node) - 8, fontSize: textFontSize(node),
    color: hexOr(colourOf(node), 0x1a1a1a), align: (str(node.props.textAlign) || "left") as "left",
    bold: runsOf(node).some((r) => r.bold) || node.props.bold === true, mode: ctx.level === 2 ? "row" : "char", scrollY: ctx.scrollY,
  });
  if (ctx.scrollY > 0) {
    const mask = labelled(new Graphics().rect(0, 0, nodeW(node), nodeH(node)).fill(0xffffff), LABEL.clip);
    body.addChild(mask);
    body.mask = mask;
  }
  body.addChild(g);
}

function overflow(root: Container, node: BoardNode): number {
  const main = findLabel<HTMLText>(root, LABEL.mainText);
  return main ? Math.max(0, main.height - Math.max(1, nodeH(node) - 8)) : 0;
}

function scrollBar(root: Container, node: BoardNode, scrollY: number): ScrollBarMetrics | null {
  return scrollMetrics(scrollBarPlace("text", nodeW(node), nodeH(node)), overflow(root, node), scrollY);
}

function layout(root: Container, node: BoardNode, ctx: LayoutContext): void {
  const body = layoutBody(root, node);
  if (!body) return;
  const main = findLabel<HTMLText>(body, LABEL.mainText);
  const wrap = findLabel(body, LABEL.textWrap);
  if (!main) {
    paintScrollBar(body, null);
    return;
  }
  sizeMainText(main, textFontSize(node), wrapFor(nodeW(node), 4), 1.35, ctx.resolution);
  main.position.set(4, 4);
  scrollMainText(body, wrap, scrollBar(root, node, ctx.scrollY));
}

function updateText(root: Container, node: BoardNode, resolution: number): void {
  refreshMainText(root, node, colourOf(node), resolution);
  repaintMainScrollBar(root, node, scrollBar);
}

/**
 * Where a text node's letters lie, in node coordinates, estimated with the character-block widths so that it
 * needs no font: a click beside the last word of a line misses the node.
 */
export function textInkBox(node: BoardNode): Rect {
  const fs = node.props.fontSize;
  const f = fs === "auto" ? 24 : Math.max(4, typeof fs === "number" && Number.isFinite(fs) ? fs : 16);
  const w = finiteOr(node.width);
  const h = finiteOr(node.height);
  const text = plainTextOf(node);
  const W = Math.max(8, w - 8);
  const maxH = Math.max(8, h - 8);
  if (text === "") return { x: 4, y: 4, w: Math.min(24, W), h: Math.min(1.6 * f, maxH) };
  const lines = breakBlockLines(text, f, W);
  const widest = Math.max(...lines.map((l) => l.width));
  const align = str(node.props.textAlign) || "left";
  const slack = Math.max(0, W - widest);
  const x0 = align === "center" ? 4 + slack / 2 : align === "right" ? 4 + slack : 4;
  return { x: x0, y: 4, w: Math.min(Math.max(8, widest), W), h: Math.min(1.35 * f * lines.length, maxH) };
}

function hasBackground(node: BoardNode): boolean {
  const alpha = node.props.bgAlpha;
  if (str(node.props.bgColor) && (typeof alpha === "number" ? alpha : 1) > 0) return true;
  return runsOf(node).some((r) => !!str(r.bgColor));
}

function hits(node: BoardNode, x: number, y: number): boolean {
  const p = worldToLocal(node, x, y);
  if (hasBackground(node)) return p.x >= 0 && p.y >= 0 && p.x <= finiteOr(node.width) && p.y <= finiteOr(node.height);
  const b = textInkBox(node);
  return p.x >= b.x - 2 && p.y >= b.y - 2 && p.x <= b.x + b.w + 2 && p.y <= b.y + b.h + 2;
}

export const textView: NodeKindView = { hasBody: true, buildFull, buildSimplified, layout, updateText, overflow, scrollBar, hits };
