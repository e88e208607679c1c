// Plugs the PDF cache into the renderer's media seam: a node names its document (embedded asset or referenced
// files) and page, the cache opens and renders it, and the canvas holds the page while a sprite shows it.

import { Texture } from "pixi.js";
import type { BoardNode } from "../../board/types";
import { type PdfView, media, setMediaProvider } from "./hooks";
import * as cache from "./pdfCache";
import { pdfjsOpener } from "./pdfEngine";
import { nodePdfAsset, requestNodePdf } from "./pdfNodes";
import { readSourceFile } from "./sourceFiles";

function pdfView(node: BoardNode, page: number): PdfView | null {
  const doc = requestNodePdf(node);
  if (!doc) return null;
  const id = nodePdfAsset(node);
  const view: PdfView = { doc: { state: doc.status, code: doc.code } };
  if (doc.status !== "ready") return view;
  const p = cache.requestPdfPage(id, page);
  view.page = { state: p.status, texture: p.texture as Texture | undefined, width: p.width, height: p.height, hold: () => cache.holdPdfPage(id, page) };
  return view;
}

let installed = false;

/** Installs the PDF cache; `withShell` lets referenced documents read their files. */
export function installPdfMedia(withShell: boolean): void {
  cache.setPdfPathReader(withShell ? readSourceFile : null);
  if (!installed) {
    installed = true;
    cache.setPdfEnv({
      // The library and its worker load with the first document a board shows.
      open: pdfjsOpener(() => import("./pdfLibrary").then((m) => m.pdfjsRuntime())),
      createCanvas: (width, height) => Object.assign(document.createElement("canvas"), { width, height }),
      makeTexture: (canvas) => Texture.from(canvas as HTMLCanvasElement),
      nextFrame: (fn) => void requestAnimationFrame(fn),
    });
  }
  setMediaProvider({
    ...media(),
    pdfPageStatus: (node, page) => cache.pdfPageStatus(nodePdfAsset(node), page),
    requestPdf: pdfView,
    dropPdf: cache.dropPdf,
    dropAllPdfs: cache.dropAllPdfs,
  });
}
