// Which files a board takes as PDF documents, the limits an embedded one must keep, and the size of a new node.

export const PDF_MIME = "application/pdf";
export const MAX_PDF_EMBED_BYTES = 128 * 1024 * 1024;
export const MAX_PDF_BOARD_BYTES = 512 * 1024 * 1024;

export type PdfEmbedCode = "pdf-too-large" | "pdf-board-budget" | "pdf-unreadable";

/** A refused import; its message is its code, which the import choice turns into a text. */
export class PdfEmbedError extends Error {
  readonly code: PdfEmbedCode;
  constructor(code: PdfEmbedCode) {
    super(code);
    this.name = "PdfEmbedError";
    this.code = code;
  }
}

export const isPdfExt = (ext: string) => ext.replace(/^\./, "").toLowerCase() === "pdf";
export const isPdfPath = (path: string) => /\.pdf$/i.test(path);
/** Every PDF is typed alike, whatever its name said. */
export const mimeFromPdfExt = (_ext?: string) => PDF_MIME;

/** The limits an embedded document passes before it is probed; `boardBytes` is the embedded PDF already there. */
export function checkPdfEmbed(size: number, boardBytes: number): void {
  if (size > MAX_PDF_EMBED_BYTES) throw new PdfEmbedError("pdf-too-large");
  if (boardBytes + size > MAX_PDF_BOARD_BYTES) throw new PdfEmbedError("pdf-board-budget");
}

/** A node's size for a page of `width` × `height` points: fitted into `maxSide`, never enlarged, at least 200 × 160. */
export function pdfNodeSize(width: number, height: number, maxSide: number): { width: number; height: number } {
  const scale = Math.min(1, maxSide / Math.max(width, height, 1));
  return { width: Math.max(200, Math.round(width * scale)), height: Math.max(160, Math.round(height * scale)) };
}

/** The page a node asks for, within 1..`count` (no upper bound while the count is unknown); non-numbers ask for 1. */
export function clampPdfPage(page: unknown, count: number): number {
  const n = typeof page === "number" && Number.isFinite(page) ? Math.floor(page) : 1;
  return Math.max(1, count > 0 ? Math.min(n, count) : n);
}
