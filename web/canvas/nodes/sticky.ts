// Sticky notes, including AI answer notes.

import { Container, Graphics, HTMLText, Text } from "pixi.js";
import type { BoardNode, Tag } from "../../board/types";
import { fadedColor, hexOr } from "../colors";
import { resolveColor, resolveTextColor } from "../contentColors";
import { drawCharBlocks } from "../charBlocksGraphic";
import { isAiAnswer } from "../../board/kinds/registry";
import { type ScrollBarMetrics, scrollBarPlace, scrollMetrics } from "../scrollBars";
import {
  type BuildContext, type LayoutContext, LABEL, clamp01, drawClip, findLabel, labelled, nodeH, nodeW, paintScrollBar, str,
} from "./common";
import type { NodeKindView } from "./kind";
import { mainTextWrap, refreshMainText, repaintMainScrollBar, scrollMainText, sizeMainText } from "./mainText";
import { showShared } from "../sharedGeometry";
import { richHtmlOf } from "./richHtml";
import { canvasTexts } from "./texts";
import { fontStack, plainText, plainTextOf, richText, wrapFor } from "./textObjects";


const fillOf = (n: BoardNode) => resolveColor(n.props.fillSlot, n.props.fill, "#FFE84A");
const isOld = (n: BoardNode) => n.props.ideaAge === "old";
const textColourOf = (n: BoardNode) => resolveTextColor(undefined, undefined, fillOf(n));

export function stickyFontSize(node: BoardNode): number {
  const f = node.props.fontSize;
  if (typeof f === "number" && Number.isFinite(f)) return f;
  return Math.min(28, Math.max(12, nodeW(node) / 10));
}

function tagsOf(node: BoardNode): Tag[] {
  const t = node.props.tags;
  return Array.isArray(t) ? t.filter((x): x is Tag => !!x && typeof x === "object") : [];
}

export function tagStripHeight(node: BoardNode): number {
  const n = tagsOf(node).length;
  return n === 0 ? 0 : Math.min(22 * n + 4, Math.max(0, 0.35 * nodeH(node)));
}

function aiMeta(node: BoardNode): Record<string, unknown> {
  const m = node.props.aiMeta;
  return m && typeof m === "object" ? (m as Record<string, unknown>) : {};
}

const answerHeader = (n: BoardNode) => Math.min(96, nodeH(n));
const answerCollapsed = (n: BoardNode) => !!aiMeta(n).bodyCollapsed;
const answerFontSize = (n: BoardNode) => (typeof n.props.fontSize === "number" ? n.props.fontSize : 18);

function paintBackground(node: BoardNode, root: Container, body: Container, full: boolean): void {
  const w = nodeW(node);
  const h = nodeH(node);
  const old = isOld(node);
  const colour = old ? fadedColor(fillOf(node)) : hexOr(fillOf(node), 0xffe84a);
  if (full) {
    let shadow = findLabel<Graphics>(root, LABEL.shadow);
    if (!shadow) root.addChildAt((shadow = labelled(new Graphics(), LABEL.shadow)), 0);
    shadow.clear().roundRect(2, 3, w, h, 2).fill({ color: 0x172b4d, alpha: old ? 0.08 : 0.14 });
  }
  let bg = findLabel<Graphics>(body, LABEL.bg);
  if (!bg) body.addChildAt((bg = labelled(new Graphics(), LABEL.bg)), body.mask ? 1 : 0);
  // The simplified note is drawn under a fifth of its size: its 2-unit corner is under half a pixel there, and a
  // plain rectangle is a sixth of the vertices.
  if (full) bg.clear().roundRect(0, 0, w, h, 2);
  else bg.clear().rect(0, 0, w, h);
  bg.fill({ color: colour, alpha: clamp01(node.props.opacity) });
  if (full && old) bg.stroke({ width: 1.25, color: 0x78909c, alpha: 0.55 });
}

function placeMainText(node: BoardNode, text: HTMLText): void {
  const w = nodeW(node);
  const h = nodeH(node);
  const D = Math.max(8, h - 24 - tagStripHeight(node));
  const align = node.props.textAlign;
  const va = node.props.verticalAlign;
  const ax = align === "left" ? 0 : align === "right" ? 1 : 0.5;
  const ay = va === "top" ? 0 : va === "bottom" ? 1 : 0.5;
  text.anchor.set(ax, ay);
  text.position.set(ax === 0 ? 12 : ax === 1 ? w - 12 : w / 2, ay === 0 ? 12 : ay === 1 ? 12 + D : 12 + D / 2);
}

function mainTextStyle(node: BoardNode, resolution: number) {
  const size = stickyFontSize(node);
  return {
    style: {
      fontFamily: fontStack(node.props.fontFamily),
      fontSize: size,
      fill: textColourOf(node),
      align: (str(node.props.textAlign) || "center") as "left" | "center" | "right",
      wordWrapWidth: wrapFor(nodeW(node), 12),
      lineHeight: 1.35 * size,
    },
    resolution,
  };
}

function buildTags(node: BoardNode, body: Container, withText: boolean, resolution: number): void {
  const w = nodeW(node);
  const h = nodeH(node);
  const R = tagStripHeight(node);
  tagsOf(node).forEach((tag, i) => {
    const top = h - R + 2 + 22 * i;
    if (top + 18 > h) return;
    const pillW = Math.min(72, w - 16);
    const pill = new Graphics().roundRect(8, top, pillW, 18, 4).fill(hexOr(tag.color, 0x5e6c84));
    body.addChild(pill);
    if (withText) {
      const t = plainText(str(tag.text), { fontFamily: fontStack(undefined), fontSize: 11, fill: 0xffffff, wordWrap: true, wordWrapWidth: Math.max(8, pillW - 8) }, resolution);
      t.position.set(12, top + 2);
      body.addChild(t);
    }
  });
}

function buildLockDot(node: BoardNode, body: Container): void {
  if (node.locked) body.addChild(new Graphics().circle(nodeW(node) - 12, 12, 5).fill({ color: 0x42526e, alpha: 0.5 }));
}

function summaryText(node: BoardNode): string {
  const s = str(aiMeta(node).summary).trim();
  return s || canvasTexts().answerFallback;
}

function fitSummary(node: BoardNode, t: Text): void {
  const H = answerHeader(node);
  t.style.wordWrapWidth = Math.max(24, nodeW(node) - 50);
  t.scale.set(1);
  const limit = H - 16;
  if (t.height > limit && t.height > 0) t.scale.set(Math.max(0.01, limit / t.height));
  t.position.set(12, Math.max(10, (H - t.height) / 2));
}

function chevron(node: BoardNode, g: Graphics): void {
  const x = nodeW(node) - 19;
  const y = answerHeader(node) / 2;
  g.clear();
  if (answerCollapsed(node)) g.poly([x - 5, y - 6, x - 5, y + 6, x + 6, y]);
  else g.poly([x - 6, y - 4, x + 6, y - 4, x, y + 6]);
  g.fill({ color: 0x5e6c84, alpha: 0.95 });
}

function buildAnswerFull(node: BoardNode, root: Container, body: Container, ctx: BuildContext): void {
  // The answer's body container has a mask of its own; the outer clip would cut the header shadow.
  const clip = findLabel<Graphics>(body, LABEL.clip);
  body.mask = null;
  // Emptied rather than removed: the clip may be shared, and its label stays for those that look for it.
  if (clip) showShared(clip, "clip|none", () => {});
  paintBackground(node, root, body, true);
  buildLockDot(node, body);
  const w = nodeW(node);
  const h = nodeH(node);
  const H = answerHeader(node);
  if (!ctx.editing) {
    const summary = plainText(summaryText(node), { fontFamily: fontStack(undefined), fontSize: 15, fontWeight: "600", fill: textColourOf(node), wordWrap: true, wordWrapWidth: Math.max(24, w - 50), lineHeight: 20 }, ctx.resolution, LABEL.answerSummary);
    body.addChild(summary);
    fitSummary(node, summary);
  }
  const chev = labelled(new Graphics(), LABEL.answerChevron);
  chevron(node, chev);
  body.addChild(chev);
  if (answerCollapsed(node)) return;
  body.addChild(labelled(new Graphics().moveTo(12, H).lineTo(w - 12, H).stroke({ width: 1, color: 0x90a4ae, alpha: 0.45 }), LABEL.answerDivider));
  const inner = labelled(new Container(), LABEL.answerBody);
  inner.y = H + 8;
  const innerClip = labelled(new Graphics().rect(0, 0, w, Math.max(1, h - H - 8)).fill(0xffffff), LABEL.answerBodyClip);
  inner.addChild(innerClip);
  inner.mask = innerClip;
  const size = answerFontSize(node);
  const main = richText(richHtmlOf(node, textColourOf(node)), { fontFamily: fontStack(node.props.fontFamily), fontSize: size, fill: textColourOf(node), align: "left", wordWrapWidth: wrapFor(w, 12), lineHeight: 1.22 * size }, ctx.resolution, LABEL.mainText);
  main.position.set(12, 0);
  inner.addChild(mainTextWrap(main, ctx));
  body.addChild(inner);
  paintScrollBar(body, scrollBar(root, node, ctx.scrollY));
}

function buildFull(node: BoardNode, root: Container, body: Container | null, ctx: BuildContext): void {
  if (!body) return;
  if (isAiAnswer(node)) return buildAnswerFull(node, root, body, ctx);
  paintBackground(node, root, body, true);
  buildLockDot(node, body);
  const { style, resolution } = mainTextStyle(node, ctx.resolution);
  const main = richText(richHtmlOf(node, textColourOf(node)), style, resolution, LABEL.mainText);
  placeMainText(node, main);
  body.addChild(mainTextWrap(main, ctx));
  paintScrollBar(body, scrollBar(root, node, ctx.scrollY));
  buildTags(node, body, true, ctx.resolution);
}

function blocksClipped(body: Container, node: BoardNode, scrollY: number, top: number, height: number, g: Graphics, answer: boolean): void {
  if (scrollY <= 0) {
    body.addChild(g);
    return;
  }
  const mask = labelled(new Graphics().rect(0, top, nodeW(node), Math.max(1, height)).fill(0xffffff), answer ? LABEL.answerBodyClip : LABEL.clip);
  if (answer) {
    const holder = new Container();
    holder.addChild(mask, g);
    holder.mask = mask;
    body.addChild(holder);
  } else {
    body.addChildAt(mask, 0);
    body.mask = mask;
    body.addChild(g);
  }
}

function buildSimplified(node: BoardNode, root: Container, body: Container | null, ctx: BuildContext): void {
  if (!body) return;
  paintBackground(node, root, body, false);
  const w = nodeW(node);
  const h = nodeH(node);
  const mode = ctx.level === 2 ? "row" : "char";
  const colour = hexOr(textColourOf(node), 0x1a1a1a);
  if (isAiAnswer(node)) {
    const H = answerHeader(node);
    body.addChild(drawCharBlocks(summaryText(node), { x: 12, y: 6, wrapWidth: Math.max(24, w - 50), maxHeight: H - 10, fontSize: 15, bold: true, color: colour, mode }));
    if (answerCollapsed(node)) return;
    const full = str(aiMeta(node).fullText) || plainTextOf(node);
    const g = drawCharBlocks(full, { x: 12, y: H + 8, wrapWidth: Math.max(8, w - 24), maxHeight: h - H - 12, fontSize: answerFontSize(node), color: colour, mode, scrollY: ctx.scrollY });
    blocksClipped(body, node, ctx.scrollY, H + 8, h - H - 12, g, true);
    return;
  }
  const R = tagStripHeight(node);
  const align = (str(node.props.textAlign) || "center") as "left" | "center" | "right";
  const g = drawCharBlocks(plainTextOf(node), { x: 12, y: 12, wrapWidth: wrapFor(w, 12), maxHeight: h - 24 - R, fontSize: stickyFontSize(node), color: colour, align, mode, scrollY: ctx.scrollY });
  blocksClipped(body, node, ctx.scrollY, 12, h - 24 - R, g, false);
  buildTags(node, body, false, ctx.resolution);
}

export function stickyOverflow(root: Container, node: BoardNode): number {
  if (isAiAnswer(node) && answerCollapsed(node)) return 0;
  const main = findLabel<HTMLText>(root, LABEL.mainText);
  if (!main) return 0;
  const inset = isAiAnswer(node) ? 24 + 104 : 24;
  return Math.max(0, main.height - Math.max(1, nodeH(node) - inset));
}

function scrollBar(root: Container, node: BoardNode, scrollY: number): ScrollBarMetrics | null {
  const place = scrollBarPlace(isAiAnswer(node) ? "answer" : "sticky", nodeW(node), nodeH(node));
  return scrollMetrics(place, stickyOverflow(root, node), scrollY);
}

function layout(root: Container, node: BoardNode, ctx: LayoutContext): void {
  const body = findLabel(root, LABEL.body);
  if (!body) return;
  const clip = findLabel<Graphics>(body, LABEL.clip);
  if (clip && body.mask) drawClip(clip, node);
  paintBackground(node, root, body, !!findLabel(root, LABEL.shadow));
  const wrap = findLabel(body, LABEL.textWrap);
  const main = findLabel<HTMLText>(body, LABEL.mainText);
  if (isAiAnswer(node)) {
    const summary = findLabel<Text>(body, LABEL.answerSummary);
    if (summary) {
      summary.resolution = ctx.resolution;
      fitSummary(node, summary);
    }
    const chev = findLabel<Graphics>(body, LABEL.answerChevron);
    if (chev) chevron(node, chev);
    const H = answerHeader(node);
    const divider = findLabel<Graphics>(body, LABEL.answerDivider);
    if (divider && answerCollapsed(node)) divider.destroy();
    else divider?.clear().moveTo(12, H).lineTo(nodeW(node) - 12, H).stroke({ width: 1, color: 0x90a4ae, alpha: 0.45 });
    const inner = findLabel(body, LABEL.answerBody);
    if (inner) {
      inner.visible = !answerCollapsed(node);
      inner.y = H + 8;
      findLabel<Graphics>(inner, LABEL.answerBodyClip)?.clear().rect(0, 0, nodeW(node), Math.max(1, nodeH(node) - H - 8)).fill(0xffffff);
    }
    if (main) sizeMainText(main, answerFontSize(node), wrapFor(nodeW(node), 12), 1.22, ctx.resolution);
  } else {
    if (!main) {
      paintScrollBar(body, null);
      return;
    }
    sizeMainText(main, stickyFontSize(node), wrapFor(nodeW(node), 12), 1.35, ctx.resolution);
    placeMainText(node, main);
  }
  scrollMainText(body, wrap, scrollBar(root, node, ctx.scrollY));
}

function updateText(root: Container, node: BoardNode, resolution: number): void {
  refreshMainText(root, node, textColourOf(node), resolution);
  const summary = findLabel<Text>(root, LABEL.answerSummary);
  if (summary) {
    summary.text = summaryText(node);
    fitSummary(node, summary);
  }
  repaintMainScrollBar(root, node, scrollBar);
}

export const stickyView: NodeKindView = {
  hasBody: true,
  buildFull,
  buildSimplified,
  layout,
  updateText,
  overflow: stickyOverflow,
  scrollBar,
};

