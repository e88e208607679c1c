// Free text boxes.

import { type Container, Graphics, HTMLText } from "pixi.js";
import type { BoardNode } from "../../board/types";
import { hexOr } from "../colors";
import { resolveColor, themeTextColor } from "../contentColors";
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

export const textView: NodeKindView = { hasBody: true, buildFull, buildSimplified, layout, updateText, overflow, scrollBar };
