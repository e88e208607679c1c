// One PDF page: its texture fitted into the node once the PDF cache has it, a status text until then.

import { Container, Sprite } from "pixi.js";
import type { BoardNode } from "../../board/types";
import { media } from "../media/hooks";
import { type BuildContext, type LayoutContext, LABEL, findLabel, labelled, nodeH, nodeW, num } from "./common";
import type { NodeKindView } from "./kind";
import { addMediaStatus, emptyMediaBody, mediaBackdrop } from "./mediaBox";
import { canvasTexts } from "./texts";
import { fontStack, plainText } from "./textObjects";

const pageOf = (n: BoardNode) => Math.max(1, Math.floor(num(n.props.page, 1)));

function buildFull(node: BoardNode, _root: Container, body: Container | null, ctx: BuildContext): void {
  if (!body) return;
  const w = nodeW(node);
  const h = nodeH(node);
  body.addChild(mediaBackdrop(node));
  const view = media().requestPdf(node, pageOf(node));
  const t = canvasTexts();
  if (view?.doc.state === "ready") {
    const page = view.page;
    if (page?.state === "ready" && page.texture && page.width > 0 && page.height > 0) {
      const s = labelled(new Sprite(page.texture), LABEL.pdf);
      const k = Math.min(w / page.width, h / page.height);
      s.width = page.width * k;
      s.height = page.height * k;
      s.position.set((w - s.width) / 2, (h - s.height) / 2);
      const release = page.hold?.();
      if (release) s.once("destroyed", release);
      body.addChild(s);
      return;
    }
    return addMediaStatus(body, node, page?.state === "error" ? t.pdfError : t.pdfLoading, ctx.resolution, LABEL.pdfLabel);
  }
  const code = view?.doc.code;
  const text = view?.doc.state === "error" ? (code === "password" ? t.pdfPassword : code === "missing" ? t.pdfMissing : t.pdfError) : t.pdfLoading;
  addMediaStatus(body, node, text, ctx.resolution, LABEL.pdfLabel);
}

function buildSimplified(node: BoardNode, _root: Container, body: Container | null): void {
  if (!body) return;
  const w = nodeW(node);
  const h = nodeH(node);
  body.addChild(mediaBackdrop(node));
  const size = Math.min(24, Math.max(12, 0.3 * Math.min(w, h)));
  const cap = plainText(canvasTexts().pdfLabel, { fontFamily: fontStack(undefined), fontSize: size, fill: 0xdfe3e8, align: "center" }, 1, LABEL.pdfLod);
  cap.anchor.set(0.5);
  cap.position.set(w / 2, h / 2);
  body.addChild(cap);
}

function layout(root: Container, node: BoardNode, ctx: LayoutContext): void {
  const body = findLabel(root, LABEL.body);
  if (!body) return;
  const simplified = !!findLabel(body, LABEL.pdfLod);
  emptyMediaBody(body, node);
  const bctx = { resolution: ctx.resolution } as BuildContext;
  if (simplified) buildSimplified(node, root, body);
  else buildFull(node, root, body, bctx);
}

export const pdfView: NodeKindView = { hasBody: true, buildFull, buildSimplified, layout };
