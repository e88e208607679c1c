// Import and the pdf.js adapter over the committed fixtures (testdata/media/make-pdfs.mjs), with pdf.js's own
// Node build standing in for the window's worker.
import { readFileSync } from "node:fs";
import { afterAll, afterEach, beforeAll, expect, test } from "vitest";
import { BoardEditor } from "../../board/editor/BoardEditor";
import { addPdf } from "../../board/ops/create";
import { assetBytes, hydrateAssetsFromDoc, storeAssetBytes } from "./assetStore";
import { pdfjsOpener } from "./pdfEngine";
import { setPdfEnv } from "./pdfCache";
import { MAX_PDF_BOARD_BYTES, MAX_PDF_EMBED_BYTES, PdfEmbedError, checkPdfEmbed, clampPdfPage, pdfNodeSize } from "./pdfFormats";
import { boardPdfBytes, embedPdfBytes, embedPdfRefBytes, probePdf } from "./pdfImport";

const fixture = (name: string) => new Uint8Array(readFileSync(new URL(`../../../testdata/media/${name}`, import.meta.url)));
const open = pdfjsOpener(async () => ({ lib: await import("pdfjs-dist/legacy/build/pdf.mjs") }));

beforeAll(() => setPdfEnv({ open, createCanvas: () => ({ width: 1, height: 1, getContext: () => null }), makeTexture: () => ({ destroy() {} }), nextFrame: () => {} }));
afterAll(() => setPdfEnv(null));
afterEach(() => hydrateAssetsFromDoc({ assets: new Map(), assetExt: new Map() }));

test("the probe reads the first page in points and the page count; locked and broken files do not open", async () => {
  expect(await probePdf(fixture("pages.pdf"))).toEqual({ width: 595.28, height: 841.89, pageCount: 3 });
  expect(await probePdf(fixture("locked.pdf"))).toBeNull();
  expect(await probePdf(fixture("broken.pdf"))).toBeNull();
  expect(await probePdf(new Uint8Array(0))).toBeNull();
});

test("a probe leaves the caller's bytes whole", async () => {
  const bytes = fixture("pages.pdf");
  await probePdf(bytes);
  expect(bytes.length).toBe(fixture("pages.pdf").length);
});

test("an embedded A4 document becomes a 453 × 640 node on page 1 with its bytes stored; a reference stores none", async () => {
  const editor = new BoardEditor();
  const bytes = fixture("pages.pdf");
  const id = await embedPdfBytes(editor, bytes, "pages.pdf", 1000, 500);
  const node = editor.getNode(id)!;
  expect(node).toMatchObject({ type: "pdf", x: 1000 - 453 / 2, y: 500 - 320, width: 453, height: 640 });
  expect(node.props).toMatchObject({ mimeType: "application/pdf", pixelWidth: 595.28, pixelHeight: 841.89, pageCount: 3, name: "pages.pdf", page: 1 });
  expect(String(node.props.assetId)).toMatch(/^pdf_[0-9a-f]{8}$/);
  expect(assetBytes(String(node.props.assetId))).toBe(bytes);

  const ref = editor.getNode(await embedPdfRefBytes(editor, bytes, "pages.pdf", "/docs/pages.pdf", 0, 0))!;
  expect(ref.props).toMatchObject({ srcPath: "/docs/pages.pdf", pageCount: 3 });
  expect(assetBytes(String(ref.props.assetId))).toBeUndefined();
});

test.each([
  ["locked.pdf", "pdf-unreadable"],
  ["broken.pdf", "pdf-unreadable"],
])("importing %s is refused with %s and adds nothing", async (name, code) => {
  const editor = new BoardEditor();
  await expect(embedPdfBytes(editor, fixture(name), name, 0, 0)).rejects.toEqual(new PdfEmbedError(code as "pdf-unreadable"));
  await expect(embedPdfRefBytes(editor, fixture(name), name, "/x/" + name, 0, 0)).rejects.toThrow(code);
  expect(editor.getScene().nodes).toHaveLength(0);
});

test.each([
  ["at the file limit", MAX_PDF_EMBED_BYTES, 0, null],
  ["one byte over the file limit", MAX_PDF_EMBED_BYTES + 1, 0, "pdf-too-large"],
  ["filling the board budget exactly", 100, MAX_PDF_BOARD_BYTES - 100, null],
  ["past the board budget", 100 * 1024 * 1024, 420 * 1024 * 1024, "pdf-board-budget"],
])("an embed %s: %s", (_, size, board, code) => {
  if (code === null) expect(() => checkPdfEmbed(size, board)).not.toThrow();
  else expect(() => checkPdfEmbed(size, board)).toThrow(new PdfEmbedError(code as "pdf-too-large"));
});

test("the board budget counts each embedded document once and no reference", () => {
  const editor = new BoardEditor();
  storeAssetBytes("pdf_00000001", new Uint8Array(1000), ".pdf");
  addPdf(editor, 0, 0, "pdf_00000001", "application/pdf", 100, 100);
  addPdf(editor, 200, 0, "pdf_00000001", "application/pdf", 100, 100);
  addPdf(editor, 400, 0, "pdf_00000002", "application/pdf", 100, 100, { srcPath: "/d/a.pdf" });
  expect(boardPdfBytes(editor)).toBe(1000);
});

test.each([
  [595.28, 841.89, { width: 453, height: 640 }],
  [841.89, 595.28, { width: 640, height: 453 }],
  [100, 50, { width: 200, height: 160 }],
  [0, 0, { width: 200, height: 160 }],
])("a first page of %f × %f points gives a node of %o", (w, h, want) => {
  expect(pdfNodeSize(w, h, 640)).toEqual(want);
});

test.each([
  [5, 2, 2],
  [0, 2, 1],
  [2.7, 3, 2],
  ["2", 3, 1],
  [Number.NaN, 3, 1],
  [9, 0, 9],
])("page %s of a %i-page document is page %i", (page, count, want) => {
  expect(clampPdfPage(page, count)).toBe(want);
});

test("text items sit where the text matrix puts them, in points from the bottom left", async () => {
  const doc = await open(fixture("pages.pdf"));
  try {
    const items = await (await doc.page(2)).text();
    expect(items).toHaveLength(1);
    expect(items[0]).toMatchObject({ str: "Page two", x: 72, y: 700, fontSize: 24, height: 24 });
    expect(items[0].width).toBeGreaterThan(80);
  } finally {
    doc.destroy();
  }
});
