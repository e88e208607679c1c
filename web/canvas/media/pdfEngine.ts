// The PDF cache's view of a PDF library: open a document from bytes, the size of a page, its raster and its text.
// `pdfjsOpener` adapts the library the window bundles (with its worker) and, in tests, its Node build.

import type * as PdfjsModule from "pdfjs-dist";

export interface PdfTextItem {
  str: string;
  /** Page user space (points, origin bottom left): where the text matrix puts the item and its box. */
  x: number;
  y: number;
  width: number;
  height: number;
  fontSize: number;
}

/** The 2D drawing surface a page renders into (a canvas element in the window). */
export interface PdfCanvas {
  width: number;
  height: number;
  getContext(kind: "2d"): CanvasRenderingContext2D | null;
}

export interface PdfPageHandle {
  /** Size at scale 1, in points. */
  width: number;
  height: number;
  /** Draws the page at `scale` into `canvas` (already sized and painted white). */
  render(canvas: PdfCanvas, scale: number): Promise<void>;
  text(): Promise<PdfTextItem[]>;
}

export interface PdfDocHandle {
  numPages: number;
  page(n: number): Promise<PdfPageHandle>;
  destroy(): void;
}

export type PdfOpener = (bytes: Uint8Array) => Promise<PdfDocHandle>;

/** The library and, in the window, the one worker every document shares (a document's end leaves it running). */
export interface PdfjsRuntime {
  lib: Pick<typeof PdfjsModule, "getDocument">;
  worker?: PdfjsModule.PDFWorker;
}

/** Text items of a page: those without text are left out; the text matrix gives position and font size. */
export function textItemsOf(items: readonly unknown[]): PdfTextItem[] {
  const out: PdfTextItem[] = [];
  for (const raw of items) {
    const item = raw as { str?: unknown; transform?: unknown; width?: unknown; height?: unknown };
    if (typeof item.str !== "string" || item.str === "" || !Array.isArray(item.transform)) continue;
    const m = item.transform as number[];
    out.push({ str: item.str, x: m[4], y: m[5], fontSize: m[3], width: Number(item.width) || 0, height: Number(item.height) || 0 });
  }
  return out;
}

/** Opens documents with pdf.js; the library arrives on first use. A board's PDF never runs script of its own. */
export function pdfjsOpener(load: () => Promise<PdfjsRuntime>): PdfOpener {
  return async (bytes) => {
    const { lib, worker } = await load();
    // The library hands the buffer to its worker, which leaves it empty: the caller's bytes stay whole.
    const task = lib.getDocument({ data: bytes.slice(), worker, isEvalSupported: false, enableXfa: false, verbosity: 0 });
    let doc: PdfjsModule.PDFDocumentProxy;
    try {
      doc = await task.promise;
    } catch (error) {
      void task.destroy();
      throw error;
    }
    return {
      numPages: doc.numPages,
      async page(n) {
        const page = await doc.getPage(n);
        const base = page.getViewport({ scale: 1 });
        return {
          width: base.width,
          height: base.height,
          async render(canvas, scale) {
            const ctx = canvas.getContext("2d");
            if (!ctx) throw new Error("no 2D context");
            const viewport = page.getViewport({ scale });
            await page.render({ canvas: canvas as HTMLCanvasElement, canvasContext: ctx, viewport }).promise;
          },
          async text() {
            // Read chunk by chunk: the library's own collector iterates the stream with `for await`, which the
            // web view's streams do not offer.
            const reader = page.streamTextContent().getReader();
            const items: unknown[] = [];
            for (;;) {
              const { value, done } = await reader.read();
              if (done) break;
              items.push(...((value as { items?: unknown[] }).items ?? []));
            }
            return textItemsOf(items);
          },
        };
      },
      destroy: () => void task.destroy(),
    };
  };
}
