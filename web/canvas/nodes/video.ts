// Videos: the playing texture once the video cache has it; poster, play badge and status until then.

import { Container, Graphics, Sprite } from "pixi.js";
import type { BoardNode } from "../../board/types";
import { media } from "../media/hooks";
import { type LayoutContext, LABEL, findLabel, labelled, nodeH, nodeW, str } from "./common";
import type { NodeKindView } from "./kind";
import { addMediaStatus, emptyMediaBody, mediaBackdrop } from "./mediaBox";
import { applyPictureAdjust } from "./pictureAdjust";
import { canvasTexts } from "./texts";

function badge(node: BoardNode): Graphics {
  const w = nodeW(node);
  const h = nodeH(node);
  const cx = w / 2;
  const cy = h / 2;
  const r = Math.max(18, 0.16 * Math.min(w, h));
  const k = 0.62 * r;
  const g = labelled(new Graphics(), LABEL.videoBadge);
  g.circle(cx, cy, r).fill({ color: 0, alpha: 0.55 });
  g.poly([cx - 0.45 * k, cy - k, cx - 0.45 * k, cy + k, cx + 0.78 * k, cy]).fill(0xffffff);
  return g;
}

function poster(node: BoardNode, error: boolean): Sprite | null {
  const id = str(node.props.posterAssetId);
  if (!id) return null;
  const entry = media().requestImage(id, "image/png", ".png");
  if (entry?.state !== "ready" || !entry.texture || entry.frames) return null;
  const s = labelled(new Sprite(entry.texture), LABEL.videoPoster);
  applyPictureAdjust(s, node, nodeW(node), nodeH(node));
  s.alpha = error ? 0.35 : 0.85;
  return s;
}

function build(node: BoardNode, body: Container, withLabel: boolean, resolution: number): void {
  const w = nodeW(node);
  const h = nodeH(node);
  body.addChild(mediaBackdrop(node));
  const entry = media().requestVideo(node);
  if (withLabel && entry?.state === "ready" && entry.texture) {
    media().applyVideoProps(node);
    const s = labelled(new Sprite(entry.texture), LABEL.video);
    applyPictureAdjust(s, node, w, h);
    body.addChild(s);
    return;
  }
  const error = entry?.state === "error";
  const p = poster(node, error);
  if (p) body.addChild(p);
  body.addChild(badge(node));
  if (!withLabel) return;
  const t = canvasTexts();
  const text = error ? (entry?.code === "unsupported" ? t.videoUnsupported : t.videoError) : entry?.state === "loading" ? t.videoLoading : t.videoLabel;
  addMediaStatus(body, node, text, resolution, LABEL.videoLabel);
}

function layout(root: Container, node: BoardNode, ctx: LayoutContext): void {
  const body = findLabel(root, LABEL.body);
  if (!body) return;
  emptyMediaBody(body, node);
  build(node, body, true, ctx.resolution);
}

export const videoView: NodeKindView = {
  hasBody: true,
  buildFull: (node, _root, body, ctx) => body && build(node, body, true, ctx.resolution),
  buildSimplified: (node, _root, body, ctx) => body && build(node, body, false, ctx.resolution),
  layout,
};
