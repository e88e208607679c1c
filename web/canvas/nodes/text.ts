// Free text boxes.

import { Container, Graphics, HTMLText } from "pixi.js";
import type { BoardNode } from "../../board/types";
import { hexOr } from "../colors";
import { resolveColor, themeTextColor } from "../contentColors";
import { drawCharBlocks } from "../charBlocksGraphic";
import { type ScrollBarMetrics, scrollBarPlace } from "../scrollBars";
import { type BuildContext, type LayoutContext, LABEL, findLabel, labelled, layoutBody, nodeH, nodeW, paintScrollBar, str } from "./common";
import type { NodeKindView } from "./kind";
import { richHtmlOf } from "./richHtml";
import { fontStack, plainTextOf, richText, runsOf, wrapFor } from "./textObjects";

export function textFontSize(node: BoardNode): number {
  const f = node.props.fontSize;
  return typeof f === "number" && Number.isFinite(f) ? f : 24;
}

const colourOf = (n: BoardNode) => resolveColor(n.props.colorSlot, n.props.color, themeTextColor());

function buildFull(node: BoardNode, root: Container, body: Container | null, ctx: BuildContext): void {
  if (!body) return;
  const wrap = labelled(new Container(), LABEL.textWrap);
  wrap.y = -ctx.scrollY;
  const size = textFontSize(node);
  const main = richText(
    richHtmlOf(node, colourOf(node)),
    { fontFamily: fontStack(node.props.fontFamily), fontSize: size, fill: colourOf(node), align: (str(node.props.textAlign) || "left") as "left", wordWrapWidth: wrapFor(nodeW(node), 4), lineHeight: 1.35 * size },
    ctx.resolution,
    LABEL.mainText,
  );
  main.position.set(4, 4);
  main.visible = !ctx.editing;
  wrap.addChild(main);
  body.addChild(wrap);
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
  const o = overflow(root, node);
  if (o <= 0.5) return null;
  return { ...scrollBarPlace("text", nodeW(node), nodeH(node)), overflow: o, scrollY: Math.min(Math.max(0, scrollY), o) };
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
  const size = textFontSize(node);
  main.style.fontSize = size;
  main.style.wordWrapWidth = wrapFor(nodeW(node), 4);
  main.style.lineHeight = 1.35 * size;
  main.resolution = ctx.resolution;
  main.position.set(4, 4);
  const m = scrollBar(root, node, ctx.scrollY);
  if (wrap) wrap.y = -(m ? m.scrollY : 0);
  paintScrollBar(body, m);
}

function updateText(root: Container, node: BoardNode, resolution: number): void {
  const main = findLabel<HTMLText>(root, LABEL.mainText);
  if (main) {
    main.text = richHtmlOf(node, colourOf(node));
    main.style.fill = colourOf(node);
    main.resolution = resolution;
  }
  const body = findLabel(root, LABEL.body);
  const wrap = findLabel(root, LABEL.textWrap);
  if (body) paintScrollBar(body, scrollBar(root, node, wrap ? -wrap.y : 0));
}

export const textView: NodeKindView = { hasBody: true, buildFull, buildSimplified, layout, updateText, overflow, scrollBar };
