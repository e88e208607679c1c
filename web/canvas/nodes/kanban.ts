// Kanban boards, lists and cards.

import { Container, Graphics, HTMLText } from "pixi.js";
import type { BoardNode } from "../../board/types";
import { hexOr } from "../colors";
import { isDefaultTextColor, resolveColor } from "../contentColors";
import { drawCharBlocks } from "../charBlocksGraphic";
import { curveTolerance, steppedCurves, traceRoundedRect } from "../curves";
import { simplifiedGeometryZoom } from "../lod";
import { type ScrollBarMetrics, scrollBarPlace, scrollMetrics } from "../scrollBars";
import { type BuildContext, type LayoutContext, LABEL, clamp01, findLabel, labelled, nodeH, nodeW, paintScrollBar, str } from "./common";
import type { NodeKindView } from "./kind";
import { boardCountLineY, boardHeaderHeight, cardHeaderHeight, listHeaderHeight } from "./kanbanHeaders";
import { displayName, fontStack, plainText, richText, runsOf, runsToHtml, textToHtml } from "./textObjects";

const mode = (ctx: BuildContext) => (ctx.level === 2 ? "row" : "char") as "row" | "char";

function addButton(w: number): Graphics {
  const g = new Graphics().circle(w - 21, 21, 13).fill(0xffffff).stroke({ width: 1, color: 0xdfe3e8 });
  g.moveTo(w - 27, 21).lineTo(w - 15, 21).moveTo(w - 21, 15).lineTo(w - 21, 27).stroke({ width: 1.5, color: 0x172b4d });
  return g;
}

/**
 * The rounded panel behind a board, list or card: the node's fill (else the kind's own) inside a fixed outline. The
 * simplified form is seen only far enough out that its corners are a few pixels round: stepped for that, they take
 * a fraction of the triangles.
 */
function panelBg(node: BoardNode, radius: number, defaultFill: number, outline: { width: number; color: number }, ctx: BuildContext): Graphics {
  const g = new Graphics();
  if (ctx.level === 0) g.roundRect(0, 0, nodeW(node), nodeH(node), radius);
  else traceRoundedRect(steppedCurves(g, curveTolerance(simplifiedGeometryZoom(node))), 0, 0, nodeW(node), nodeH(node), radius);
  return labelled(g.fill({ color: hexOr(node.props.fill, defaultFill), alpha: clamp01(node.props.fillAlpha) }).stroke(outline), LABEL.bg);
}

const boardBg = (node: BoardNode, ctx: BuildContext) => panelBg(node, 12, 0xf7f8fa, { width: 1.5, color: 0xd0d7e2 }, ctx);

export const kanbanBoardView: NodeKindView = {
  hasBody: true,
  rebuildOnResize: true,
  buildFull(node, _root, body, ctx) {
    if (!body) return;
    const w = nodeW(node);
    body.addChild(boardBg(node, ctx));
    if (!ctx.editing) {
      const title = plainText(displayName(str(node.props.title) || "Board"), { fontFamily: fontStack(undefined), fontSize: 16, fontWeight: "700", fill: 0x172b4d, wordWrap: true, wordWrapWidth: Math.max(40, w - 50), breakWords: true }, ctx.resolution);
      title.position.set(16, 14);
      const n = Array.isArray(node.props.groupIds) ? node.props.groupIds.length : 0;
      const count = plainText(`${n} list${n === 1 ? "" : "s"}`, { fontFamily: fontStack(undefined), fontSize: 11, fill: 0x6b778c }, ctx.resolution);
      count.position.set(16, boardCountLineY(node));
      body.addChild(title, count);
    }
    body.addChild(addButton(w));
  },
  buildSimplified(node, _root, body, ctx) {
    if (!body) return;
    body.addChild(boardBg(node, ctx));
    body.addChild(drawCharBlocks(str(node.props.title) || "Board", { x: 16, y: 14, wrapWidth: Math.max(24, nodeW(node) - 50), maxHeight: Math.max(8, boardHeaderHeight(node) - 41), fontSize: 16, bold: true, color: 0x172b4d, mode: mode(ctx) }));
  },
};

const listBg = (node: BoardNode, ctx: BuildContext) => panelBg(node, 10, 0xf1f2f4, { width: 1, color: 0xdde1e6 }, ctx);

export const kanbanGroupView: NodeKindView = {
  hasBody: true,
  rebuildOnResize: true,
  buildFull(node, _root, body, ctx) {
    if (!body) return;
    const w = nodeW(node);
    body.addChild(listBg(node, ctx));
    if (!ctx.editing) {
      const title = plainText(displayName(str(node.props.title) || "List"), { fontFamily: fontStack(undefined), fontSize: 14, fontWeight: "600", fill: 0x172b4d, wordWrap: true, wordWrapWidth: Math.max(40, w - 46), breakWords: true }, ctx.resolution);
      title.position.set(12, 7);
      body.addChild(title);
    }
    const cards = Array.isArray(node.props.cardIds) ? node.props.cardIds.length : 0;
    if (cards === 0) {
      const empty = plainText("No cards", { fontFamily: fontStack(undefined), fontSize: 12, fill: 0x8993a4 }, ctx.resolution);
      empty.position.set(12, listHeaderHeight(node) + 6);
      body.addChild(empty);
    }
    body.addChild(addButton(w));
  },
  buildSimplified(node, _root, body, ctx) {
    if (!body) return;
    body.addChild(listBg(node, ctx));
    body.addChild(drawCharBlocks(str(node.props.title) || "List", { x: 12, y: 7, wrapWidth: Math.max(24, nodeW(node) - 46), maxHeight: Math.max(8, listHeaderHeight(node) - 15), fontSize: 14, bold: true, color: 0x172b4d, mode: mode(ctx) }));
  },
};

const cardColour = (n: BoardNode, fallback: string) => resolveColor(n.props.colorSlot, n.props.color, fallback);
const cardBodySize = (n: BoardNode) => (typeof n.props.fontSize === "number" ? n.props.fontSize : 12);

const cardBg = (node: BoardNode, ctx: BuildContext) => panelBg(node, 8, 0xffffff, { width: 1, color: 0xdfe3e8 }, ctx);

function cardBodyHtml(node: BoardNode): string {
  const body = str(node.props.body);
  const runs = runsOf(node);
  const colour = cardColour(node, "#42526e");
  return runs.length > 0 && runs.map((r) => r.text).join("") === body ? runsToHtml(runs, colour, isDefaultTextColor) : textToHtml(body);
}

export function cardOverflow(root: Container, node: BoardNode): number {
  if (node.props.collapsed) return 0;
  const header = cardHeaderHeight(node);
  const text = findLabel<HTMLText>(root, LABEL.cardBody);
  const height = text ? text.height : 17 * str(node.props.body).split("\n").length;
  return Math.max(0, height - Math.max(1, nodeH(node) - header - 8));
}

function cardScrollBar(root: Container, node: BoardNode, scrollY: number): ScrollBarMetrics | null {
  if (node.props.collapsed) return null;
  return scrollMetrics(scrollBarPlace("card", nodeW(node), nodeH(node), cardHeaderHeight(node)), cardOverflow(root, node), scrollY);
}

function dashedRule(y: number, w: number): Graphics {
  const g = labelled(new Graphics(), LABEL.cardDivider);
  for (let x = 12; x < w - 12; x += 9) g.moveTo(x, y).lineTo(Math.min(w - 12, x + 5), y);
  return g.stroke({ width: 1, color: 0xd0d7e2, alpha: 0.9 });
}

export const kanbanCardView: NodeKindView = {
  hasBody: true,
  rebuildOnResize: true,
  buildFull(node, root, body, ctx) {
    if (!body) return;
    const w = nodeW(node);
    const h = nodeH(node);
    root.addChildAt(new Graphics().roundRect(1, 2, w, h, 8).fill({ color: 0x172b4d, alpha: 0.08 }), 0);
    body.addChild(cardBg(node, ctx));
    const p = node.props;
    const editingSummary = ctx.editing && ctx.kanbanEditField === "summary";
    const editingBody = ctx.editing && ctx.kanbanEditField !== "summary";
    if (!editingSummary) {
      const summary = plainText(displayName(str(p.summary) || "Card"), {
        fontFamily: fontStack(p.fontFamily), fontSize: typeof p.fontSize === "number" ? p.fontSize : 13,
        fontWeight: p.bold === false ? "400" : "700", fontStyle: p.italic ? "italic" : "normal",
        fill: cardColour(node, "#172b4d"), wordWrap: true, wordWrapWidth: Math.max(40, w - 38), lineHeight: 17, breakWords: true,
      }, ctx.resolution);
      summary.position.set(12, 8);
      body.addChild(summary);
    }
    const sign = plainText(p.collapsed ? "▸" : "▾", { fontFamily: fontStack(undefined), fontSize: 12, fill: 0x6b778c }, ctx.resolution);
    sign.position.set(w - 22, 8);
    body.addChild(sign);
    if (p.collapsed) return;
    const header = cardHeaderHeight(node);
    body.addChild(dashedRule(header, w));
    if (!editingBody) {
      const wrap = labelled(new Container(), LABEL.cardBodyWrap);
      wrap.y = header + 4 - ctx.scrollY;
      const text = richText(cardBodyHtml(node), { fontFamily: fontStack(p.fontFamily), fontSize: cardBodySize(node), fill: cardColour(node, "#42526e"), align: (str(p.textAlign) || "left") as "left", wordWrapWidth: Math.max(40, w - 24) }, ctx.resolution, LABEL.cardBody);
      text.position.set(12, 0);
      wrap.addChild(text);
      const mask = new Graphics().rect(0, header + 1, w, Math.max(1, h - header - 1)).fill(0xffffff);
      wrap.mask = mask;
      body.addChild(mask, wrap);
    }
    paintScrollBar(root, cardScrollBar(root, node, ctx.scrollY));
  },
  buildSimplified(node, _root, body, ctx) {
    if (!body) return;
    const w = nodeW(node);
    const h = nodeH(node);
    const p = node.props;
    body.addChild(cardBg(node, ctx));
    const header = cardHeaderHeight(node);
    body.addChild(drawCharBlocks(str(p.summary) || "Card", { x: 12, y: 8, wrapWidth: Math.max(24, w - 38), maxHeight: Math.max(8, header - 16), fontSize: typeof p.fontSize === "number" ? p.fontSize : 13, bold: p.bold !== false, color: hexOr(cardColour(node, "#172b4d"), 0x172b4d), mode: mode(ctx) }));
    if (!p.collapsed) body.addChild(drawCharBlocks(str(p.body), { x: 12, y: header + 8, wrapWidth: Math.max(24, w - 24), maxHeight: Math.max(8, h - header - 12), fontSize: cardBodySize(node), color: hexOr(cardColour(node, "#42526e"), 0x42526e), mode: mode(ctx) }));
  },
  layout(root: Container, node: BoardNode, ctx: LayoutContext) {
    const header = cardHeaderHeight(node);
    const wrap = findLabel(root, LABEL.cardBodyWrap);
    const text = findLabel<HTMLText>(root, LABEL.cardBody);
    if (text) {
      text.style.wordWrapWidth = Math.max(40, nodeW(node) - 24);
      text.resolution = ctx.resolution;
    }
    const m = cardScrollBar(root, node, ctx.scrollY);
    if (wrap) wrap.y = header + 4 - Math.min(cardOverflow(root, node), ctx.scrollY);
    paintScrollBar(root, m);
  },
  overflow: cardOverflow,
  scrollBar: cardScrollBar,
};
