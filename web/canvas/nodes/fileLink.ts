// Links to files on disk, compact or large, always drawn in full.

import { Container, Graphics, Sprite } from "pixi.js";
import type { BoardNode } from "../../board/types";
import { hexOr } from "../colors";
import { media } from "../media/hooks";
import { type BuildContext, LABEL, labelled, nodeH, nodeW, num, str } from "./common";
import type { NodeKindView } from "./kind";
import { fileNamesShown } from "./texts";
import { displayName, fontStack, plainText } from "./textObjects";

function icon(node: BoardNode) {
  const id = str(node.props.iconAssetId);
  const entry = id ? media().requestImage(id, "image/png", ".png") : null;
  return entry?.state === "ready" && entry.texture && !entry.frames ? entry.texture : null;
}

function buildFull(node: BoardNode, root: Container, body: Container | null, ctx: BuildContext): void {
  if (!body) return;
  const w = nodeW(node);
  const h = nodeH(node);
  root.addChildAt(new Graphics().roundRect(2, 3, w, h, 8).fill({ color: 0x172b4d, alpha: 0.12 }), 0);
  const bg = labelled(new Graphics().roundRect(0, 0, w, h, 8), LABEL.bg);
  const bgAlpha = num(node.props.bgAlpha, 1);
  if (bgAlpha > 0) bg.fill({ color: hexOr(node.props.bgColor, 0xffffff), alpha: bgAlpha });
  bg.stroke({ width: 1.5, color: 0xb3bac5 });
  body.addChild(bg);
  if (node.locked) body.addChild(new Graphics().circle(w - 14, 14, 5).fill({ color: 0x42526e, alpha: 0.5 }));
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
      body.addChild(new Graphics().roundRect(Math.round((w - I) / 2), 8 + Math.round((ah - I) / 2), 0.8 * I, I, 4).fill(0xdeebff).stroke({ width: 1.5, color: 0x4c9aff }));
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
    body.addChild(new Graphics().roundRect(14, A, 28, 36, 3).fill(0xdeebff).stroke({ width: 1.5, color: 0x4c9aff }));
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
