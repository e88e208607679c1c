// The scrolling main text that sticky notes, answer notes and text boxes share: a rich text inside a
// wrap container that moves up by the scroll offset, with a scroll bar on the body.

import { Container, type HTMLText } from "pixi.js";
import type { BoardNode } from "../../board/types";
import type { ScrollBarMetrics } from "../scrollBars";
import { type BuildContext, LABEL, findLabel, labelled, paintScrollBar } from "./common";
import { richHtmlOf } from "./richHtml";

type ScrollBarOf = (root: Container, node: BoardNode, scrollY: number) => ScrollBarMetrics | null;

/** The wrap holding a freshly built main text, already scrolled; the text hides while it is edited. */
export function mainTextWrap(main: HTMLText, ctx: BuildContext): Container {
  const wrap = labelled(new Container(), LABEL.textWrap);
  wrap.y = -ctx.scrollY;
  main.visible = !ctx.editing;
  wrap.addChild(main);
  return wrap;
}

/** Sizes the main text again for a new font size or box width. */
export function sizeMainText(main: HTMLText, fontSize: number, wrapWidth: number, lineFactor: number, resolution: number): void {
  main.style.fontSize = fontSize;
  main.style.wordWrapWidth = wrapWidth;
  main.style.lineHeight = lineFactor * fontSize;
  main.resolution = resolution;
}

/** Moves the wrap to the bar's offset (the top without a bar) and paints the bar. */
export function scrollMainText(body: Container, wrap: Container | null, m: ScrollBarMetrics | null): void {
  if (wrap) wrap.y = -(m ? m.scrollY : 0);
  paintScrollBar(body, m);
}

/** After a text-only change: the new text in its colour. */
export function refreshMainText(root: Container, node: BoardNode, colour: string, resolution: number): void {
  const main = findLabel<HTMLText>(root, LABEL.mainText);
  if (!main) return;
  main.text = richHtmlOf(node, colour);
  main.style.fill = colour;
  main.resolution = resolution;
}

/** Paints the scroll bar again at the wrap's current offset. */
export function repaintMainScrollBar(root: Container, node: BoardNode, scrollBar: ScrollBarOf): void {
  const wrap = findLabel(root, LABEL.textWrap);
  const body = findLabel(root, LABEL.body);
  if (body) paintScrollBar(body, scrollBar(root, node, wrap ? -wrap.y : 0));
}
