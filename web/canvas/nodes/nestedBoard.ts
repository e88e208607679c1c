// Links to other boards: a card with a thumbnail and the board's name.

import { Container, Sprite } from "pixi.js";
import type { BoardNode } from "../../board/types";
import { drawCharBlocks } from "../charBlocksGraphic";
import { media } from "../media/hooks";
import { type BuildContext, LABEL, nodeH, nodeW, str } from "./common";
import type { NodeKindView } from "./kind";
import { roundedCard } from "./roundedCards";
import { displayName, fontStack, plainText } from "./textObjects";

const thumbSide = (h: number) => Math.min(56, Math.max(40, h - 16));

function frameAndThumb(node: BoardNode, body: Container, withText: boolean, ctx: BuildContext): number {
  const w = nodeW(node);
  const h = nodeH(node);
  const gz = ctx.geometryZoom;
  body.addChild(roundedCard({ x: 0, y: 0, w, h, r: 10 }, { fill: { color: 0xffffff, alpha: 1 }, stroke: { width: 1.5, color: 0x4c9aff } }, gz, LABEL.bg));
  const s = thumbSide(h);
  const tx = 12;
  const ty = Math.max(8, Math.round((h - s) / 2));
  const id = str(node.props.thumbAssetId);
  const entry = id ? media().requestImage(id, "image/png", ".png") : null;
  if (entry?.state === "ready" && entry.texture && !entry.frames) {
    const mask = roundedCard({ x: tx, y: ty, w: s, h: s, r: 6 }, { fill: { color: 0xffffff, alpha: 1 } }, gz);
    const sprite = new Sprite(entry.texture);
    sprite.position.set(tx, ty);
    sprite.width = s;
    sprite.height = s;
    sprite.mask = mask;
    body.addChild(mask, sprite);
  } else {
    body.addChild(roundedCard({ x: tx, y: ty, w: s, h: s, r: 6 }, { fill: { color: 0xe3f2fd, alpha: 1 }, stroke: { width: 1, color: 0x90caf9 } }, gz));
    if (withText) {
      const t = plainText("NOOKPANE", { fontFamily: fontStack("Segoe UI"), fontSize: 10, fontWeight: "700", fill: 0x4c9aff }, ctx.resolution);
      t.anchor.set(0.5);
      t.position.set(tx + s / 2, ty + s / 2);
      body.addChild(t);
    }
  }
  return s;
}

function buildFull(node: BoardNode, _root: Container, body: Container | null, ctx: BuildContext): void {
  if (!body) return;
  const s = frameAndThumb(node, body, true, ctx);
  const w = nodeW(node);
  const h = nodeH(node);
  const E = 12 + s + 14;
  const name = plainText(displayName(str(node.props.name) || "Board"), { fontFamily: fontStack(undefined), fontSize: 15, fontWeight: "600", fill: 0x172b4d, wordWrap: true, wordWrapWidth: Math.max(40, w - E - 12), breakWords: true }, ctx.resolution);
  name.position.set(E, Math.max(14, Math.round((h - name.height) / 2 - 6)));
  body.addChild(name);
  const hint = plainText("Double-click to open", { fontFamily: fontStack(undefined), fontSize: 11, fill: 0x8993a4 }, ctx.resolution);
  hint.position.set(E, name.y + name.height + 2);
  body.addChild(hint);
}

function buildSimplified(node: BoardNode, _root: Container, body: Container | null, ctx: BuildContext): void {
  if (!body) return;
  const s = frameAndThumb(node, body, false, ctx);
  const w = nodeW(node);
  const h = nodeH(node);
  const E = 12 + s + 14;
  body.addChild(drawCharBlocks(str(node.props.name) || "Board", { x: E, y: Math.max(14, h / 2 - 10), wrapWidth: Math.max(40, w - E - 12), maxHeight: h - 20, fontSize: 15, bold: true, color: 0x172b4d, mode: ctx.level === 2 ? "row" : "char" }));
}

export const nestedBoardView: NodeKindView = { hasBody: true, buildFull, buildSimplified, rebuildOnResize: true };
