// PDF import: checked bytes become a PDF node showing page 1, embedded (the bytes join the board's assets) or
// referenced (the board keeps the path, the file stays where it is).

import { type BoardEditor, addPdf } from "../../board";
import { assetBytes, storeAssetBytes } from "./assetStore";
import { newAssetId } from "./imageImport";
import { openPdfBytes } from "./pdfCache";
import { PDF_MIME, PdfEmbedError, checkPdfEmbed, pdfNodeSize } from "./pdfFormats";

export interface PdfProbe {
  /** The first page at scale 1, in points. */
  width: number;
  height: number;
  pageCount: number;
}

/** The first page's size and the page count, or null when the bytes do not open (a password-protected file included). */
export async function probePdf(bytes: Uint8Array): Promise<PdfProbe | null> {
  try {
    const doc = await openPdfBytes(bytes);
    try {
      const first = await doc.page(1);
      return { width: first.width, height: first.height, pageCount: doc.numPages };
    } finally {
      doc.destroy();
    }
  } catch {
    return null;
  }
}

/**
 * Embedded PDF bytes of the board: each asset counted once however many nodes show it. Assets of a lazily opened
 * board that have not been read yet are not in the store and so not counted.
 */
export function boardPdfBytes(editor: BoardEditor): number {
  const ids = new Set<string>();
  for (const n of editor.getScene().nodes) if (n.type === "pdf" && typeof n.props.assetId === "string") ids.add(n.props.assetId);
  let total = 0;
  for (const id of ids) total += assetBytes(id)?.length ?? 0;
  return total;
}

async function addPdfNode(editor: BoardEditor, bytes: Uint8Array, name: string, srcPath: string | null, x: number, y: number, maxSide: number): Promise<string> {
  if (srcPath === null) checkPdfEmbed(bytes.length, boardPdfBytes(editor));
  const probe = await probePdf(bytes);
  if (!probe) throw new PdfEmbedError("pdf-unreadable");
  const assetId = newAssetId("pdf");
  if (srcPath === null) storeAssetBytes(assetId, bytes, ".pdf");
  const { width, height } = pdfNodeSize(probe.width, probe.height, maxSide);
  return addPdf(editor, x - width / 2, y - height / 2, assetId, PDF_MIME, width, height, {
    pixelWidth: probe.width,
    pixelHeight: probe.height,
    ...(probe.pageCount > 0 ? { pageCount: probe.pageCount } : {}),
    ...(name ? { name } : {}),
    ...(srcPath !== null ? { srcPath } : {}),
  });
}

/** Adds an embedded PDF node centred at (x, y); answers its id. */
export function embedPdfBytes(editor: BoardEditor, bytes: Uint8Array, name: string, x: number, y: number, maxSide = 640): Promise<string> {
  return addPdfNode(editor, bytes, name, null, x, y, maxSide);
}

/** Adds a node that shows the file at `srcPath`; the bytes are only probed. */
export function embedPdfRefBytes(editor: BoardEditor, bytes: Uint8Array, name: string, srcPath: string, x: number, y: number, maxSide = 640): Promise<string> {
  return addPdfNode(editor, bytes, name, srcPath, x, y, maxSide);
}
