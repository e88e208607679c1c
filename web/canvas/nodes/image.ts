// Pictures: a sprite once the texture cache has the asset, a grey placeholder until then.

import { AnimatedSprite, Container, Graphics, Sprite } from "pixi.js";
import type { BoardNode } from "../../board/types";
import { hexOr } from "../colors";
import { assetExt } from "../media/assetStore";
import { type ImageView, media } from "../media/hooks";
import { type BuildContext, type LayoutContext, LABEL, findLabel, labelled, layoutBody, nodeH, nodeW, num, str } from "./common";
import type { NodeKindView } from "./kind";
import { applyPictureAdjust } from "./pictureAdjust";
import { fontStack, plainText } from "./textObjects";

const isSvg = (n: BoardNode) => str(n.props.mimeType).includes("svg");

/** Asset ids whose simplified sprite has already faded in; never emptied. */
const fadedIn = new Set<string>();

function imageEntry(node: BoardNode): ImageView | null {
  const assetId = str(node.props.assetId);
  if (!assetId) return null;
  if (isSvg(node)) return media().requestSvg(assetId);
  return media().requestImage(assetId, str(node.props.mimeType) || "image/png", assetExt(assetId) || ".png");
}

function paintBg(g: Graphics, node: BoardNode, placeholder: boolean): void {
  const alpha = num(node.props.bgAlpha, 0);
  g.clear().rect(0, 0, nodeW(node), nodeH(node));
  if (placeholder || alpha <= 0) g.fill(0xcfd8dc);
  else g.fill({ color: hexOr(node.props.bgColor, 0xffffff), alpha });
}

export function applyGifPlayback(root: Container, node: BoardNode): void {
  const s = findLabel(root, LABEL.image);
  if (!(s instanceof AnimatedSprite)) return;
  s.animationSpeed = num(node.props.gifSpeed, 1);
  if (node.props.gifPlaying !== false) {
    if (!s.playing) s.play();
  } else if (typeof node.props.gifFrame === "number") {
    s.gotoAndStop(Math.min(s.totalFrames - 1, Math.max(0, Math.floor(node.props.gifFrame))));
  } else s.stop();
}

function placeholder(node: BoardNode, body: Container, entry: ImageView | null, withText: boolean, resolution: number): void {
  const bg = labelled(new Graphics(), LABEL.bg);
  paintBg(bg, node, true);
  body.addChild(bg);
  if (!withText) return;
  const loading = !entry || entry.state === "loading" || (isSvg(node) && !entry.texture);
  const t = plainText(loading ? "Loading…" : "Image", { fontFamily: fontStack(undefined), fontSize: 14, fill: 0x455a64, wordWrap: true, wordWrapWidth: Math.max(8, nodeW(node) - 16) }, resolution);
  t.position.set(8, 8);
  body.addChild(t);
}

function optionalBg(node: BoardNode, body: Container): void {
  if (num(node.props.bgAlpha, 0) > 0) {
    const bg = labelled(new Graphics(), LABEL.bg);
    paintBg(bg, node, false);
    body.addChild(bg);
  }
}

/** Adds the picture over its optional background, with the node's picture adjustments. */
function addPicture<S extends Sprite>(node: BoardNode, body: Container, sprite: S): S {
  optionalBg(node, body);
  const s = labelled(sprite, LABEL.image);
  applyPictureAdjust(s, node, nodeW(node), nodeH(node));
  body.addChild(s);
  return s;
}

function buildFull(node: BoardNode, root: Container, body: Container | null, ctx: BuildContext): void {
  if (!body) return;
  const entry = imageEntry(node);
  if (entry?.state === "ready" && entry.frames && entry.frames.length > 0) {
    addPicture(node, body, new AnimatedSprite(entry.frames.map((f) => ({ texture: f.texture, time: f.time > 0 ? f.time : 100 }))));
    applyGifPlayback(root, node);
    return;
  }
  if (entry?.state === "ready" && entry.texture) {
    addPicture(node, body, new Sprite(entry.texture));
    return;
  }
  placeholder(node, body, entry, true, ctx.resolution);
}

function buildSimplified(node: BoardNode, _root: Container, body: Container | null, ctx: BuildContext): void {
  if (!body) return;
  const entry = imageEntry(node);
  const frames = entry?.frames;
  const texture = frames && frames.length > 0
    ? frames[Math.min(frames.length - 1, Math.max(0, Math.floor(num(node.props.gifFrame, 0))))].texture
    : entry?.texture;
  if (entry?.state !== "ready" || !texture) return placeholder(node, body, entry, false, ctx.resolution);
  const s = addPicture(node, body, new Sprite(texture));
  const assetId = str(node.props.assetId);
  if (!frames && !fadedIn.has(assetId)) {
    fadedIn.add(assetId);
    const started = performance.now();
    s.alpha = 0;
    const step = () => {
      if (s.destroyed) return;
      const p = Math.min(1, (performance.now() - started) / 150);
      s.alpha = p * p * (3 - 2 * p);
      if (p < 1) requestAnimationFrame(step);
    };
    requestAnimationFrame(step);
  }
}

function layout(root: Container, node: BoardNode, _ctx: LayoutContext): void {
  const body = layoutBody(root, node);
  if (!body) return;
  const bg = findLabel<Graphics>(body, LABEL.bg);
  const sprite = findLabel<Sprite>(body, LABEL.image);
  if (bg) paintBg(bg, node, !sprite);
  if (sprite) {
    sprite.scale.set(1);
    applyPictureAdjust(sprite, node, nodeW(node), nodeH(node));
    applyGifPlayback(root, node);
  }
}

export const imageView: NodeKindView = { hasBody: true, buildFull, buildSimplified, layout };
