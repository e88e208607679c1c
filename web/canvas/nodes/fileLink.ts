// Links to files on disk, compact or large, always drawn in full.

import { Container, Graphics, Sprite } from "pixi.js";
import type { BoardNode } from "../../board/types";
import { hexOr } from "../colors";
import { media } from "../media/hooks";
import { type BuildContext, LABEL, nodeH, nodeW, num, str } from "./common";
import type { NodeKindView } from "./kind";
import { roundDot, roundedCard } from "./roundedCards";
import { fileNamesShown } from "./texts";
import { displayName, fontStack, plainText } from "./textObjects";

function icon(node: BoardNode) {
  const id = str(node.props.iconAssetId);
  const entry = id ? media().requestImage(id, "image/png", ".png") : null;
  return entry?.state === "ready" && entry.texture && !entry.frames ? entry.texture : null;
}

/** The page drawn where a file has no icon yet. */
const ICON_PAINT = { fill: { color: 0xdeebff, alpha: 1 }, stroke: { width: 1.5, color: 0x4c9aff } };

function buildFull(node: BoardNode, root: Container, body: Container | null, ctx: BuildContext): void {
  if (!body) return;
  const w = nodeW(node);
  const h = nodeH(node);
  const gz = ctx.geometryZoom;
  root.addChildAt(roundedCard({ x: 2, y: 3, w, h, r: 8 }, { fill: { color: 0x172b4d, alpha: 0.12 } }, gz), 0);
  const bgAlpha = num(node.props.bgAlpha, 1);
  const fill = bgAlpha > 0 ? { color: hexOr(node.props.bgColor, 0xffffff), alpha: bgAlpha } : undefined;
  body.addChild(roundedCard({ x: 0, y: 0, w, h, r: 8 }, { fill, stroke: { width: 1.5, color: 0xb3bac5 } }, gz, LABEL.bg));
  if (node.locked) body.addChild(roundDot(w - 14, 14, 5, { color: 0x42526e, alpha: 0.5 }, gz));
  const texture = icon(node);
  const name = displayName(str(node.props.name) || "File");
  if (node.props.display === "large") {
    const L = fileNamesShown() ? 24 : 0;
    const aw = Math.max(16, w - 24);
    const ah = Math.max(16, h - L - 16);
    if (texture) {
      const k = Math.min(aw / Math.max(1, texture.width), ah / Math.max(1, texture.height));
      const iw = Math.max(1, Math.round(texture.width * k));
      const ih = Math.max(1, Math.round(texture.height * k));
      const s = new Sprite(texture);
      s.width = iw;
      s.height = ih;
      s.position.set(Math.round((w - iw) / 2), 8 + Math.round((ah - ih) / 2));
      body.addChild(s);
    } else {
      const I = Math.min(48, aw, ah);
      body.addChild(roundedCard({ x: Math.round((w - I) / 2), y: 8 + Math.round((ah - I) / 2), w: 0.8 * I, h: I, r: 4 }, ICON_PAINT, gz));
    }
    if (L > 0) {
      const t = plainText(name, { fontFamily: fontStack(undefined), fontSize: 13, fontWeight: "600", fill: 0x172b4d, wordWrap: true, wordWrapWidth: Math.max(40, w - 20), breakWords: true, align: "center" }, ctx.resolution);
      t.anchor.set(0.5, 0);
      t.position.set(Math.round(w / 2), h - 20);
      body.addChild(t);
    }
    return;
  }
  const A = Math.max(8, Math.round((h - 32) / 2));
  if (texture) {
    const s = new Sprite(texture);
    s.width = 32;
    s.height = 32;
    s.position.set(12, A);
    body.addChild(s);
  } else {
    body.addChild(roundedCard({ x: 14, y: A, w: 28, h: 36, r: 3 }, ICON_PAINT, gz));
    body.addChild(new Graphics().poly([28, A, 42, A + 14, 28, A + 14]).fill(0x4c9aff));
  }
  const N = Math.max(40, w - 58);
  const t = plainText(name, { fontFamily: fontStack(undefined), fontSize: 14, fontWeight: "600", fill: 0x172b4d, wordWrap: true, wordWrapWidth: N, breakWords: true }, ctx.resolution);
  if (node.props.showPath === true) {
    t.position.set(50, 10);
    body.addChild(t);
    const path = plainText(displayName(str(node.props.path)), { fontFamily: fontStack(undefined), fontSize: 11, fill: 0x6b778c, lineHeight: 15, wordWrap: true, wordWrapWidth: N, breakWords: true }, ctx.resolution);
    path.position.set(50, Math.min(t.y + t.height + 4, h - 16));
    body.addChild(path);
  } else {
    t.position.set(50, Math.max(8, Math.round((h - t.height) / 2)));
    body.addChild(t);
  }
}

export const fileLinkView: NodeKindView = { hasBody: true, buildFull, rebuildOnResize: true };
