// The window's pdf.js: the library with its parser running in one module worker bundled beside the page, so
// parsing and rasterising stay off the page's thread and nothing is fetched from anywhere else.

import * as pdfjs from "pdfjs-dist";
import PdfWorker from "pdfjs-dist/build/pdf.worker.min.mjs?worker";
import type { PdfjsRuntime } from "./pdfEngine";

let runtime: PdfjsRuntime | null = null;

export function pdfjsRuntime(): PdfjsRuntime {
  if (!runtime) {
    // The library's typings leave out the worker port its constructor takes.
    const port = new PdfWorker() as unknown as null;
    runtime = { lib: pdfjs, worker: new pdfjs.PDFWorker({ port }) };
  }
  return runtime;
}
