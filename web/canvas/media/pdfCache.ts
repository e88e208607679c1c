// Opened PDF documents, one per asset id, and their rendered pages, one texture per asset and page. Pages render
// once at twice their size in points and are kept while the canvas shows them; of the others, the least recently
// used go first once more than six pages are held in all.

import { resolveCandidates } from "../../board/links";
import { hasAssetLoader, loadAssetBytes } from "./assetStore";
import { notifyPdfChange } from "./hooks";
import { changeAnnouncer, readFirstSource, type SourceReader } from "./mediaSources";
import type { PdfCanvas, PdfDocHandle, PdfOpener, PdfTextItem } from "./pdfEngine";
import { clampPdfPage } from "./pdfFormats";

export type PdfErrorCode = "missing" | "password" | "decode";

export interface PdfDocEntry {
  status: "loading" | "ready" | "error";
  numPages: number;
  firstPageWidth: number;
  firstPageHeight: number;
  /** The file a referenced document was read from. */
  srcPath?: string;
  code?: PdfErrorCode;
}

export interface Destroyable {
  destroy(withSource?: boolean): void;
}

export interface PdfPageEntry {
  status: "loading" | "ready" | "error";
  texture?: Destroyable;
  /** The raster the texture shows, which export draws. */
  canvas?: PdfCanvas;
  /** Pixels of the raster. */
  width: number;
  height: number;
}

/** What the cache needs of the window; tests put fakes in its place. */
export interface PdfEnv {
  open: PdfOpener;
  createCanvas(width: number, height: number): PdfCanvas;
  makeTexture(canvas: PdfCanvas): Destroyable;
  nextFrame(fn: () => void): void;
  /** Milliseconds of a steady clock; the page's own when absent. */
  now?(): number;
}

export type PdfPathReader = SourceReader;

export const MAX_PDF_PAGE_TEXTURES = 6;
export const PDF_RENDER_SCALE = 2;

interface DocSlot {
  entry: PdfDocEntry;
  doc?: PdfDocHandle;
  loading: boolean;
}

interface PageSlot {
  entry: PdfPageEntry;
  lastUse: number;
  /** Display objects showing this page right now; a held page is never destroyed by the limit. */
  holders: number;
  /** When the page became ready, until it was first held: the canvas shows a new page a frame or two later. */
  freshSince?: number;
}

/** How long a page that nothing has shown yet is spared by the limit. */
const FRESH_MS = 1000;

let env: PdfEnv | null = null;
let pathReader: PdfPathReader | null = null;
const docs = new Map<string, DocSlot>();
const pages = new Map<string, PageSlot>();
const texts = new Map<string, Promise<PdfTextItem[] | null>>();
let useTick = 0;
const changes = changeAnnouncer(notifyPdfChange, () => env?.nextFrame.bind(env) ?? null);
const announce = changes.announce;

export function setPdfEnv(next: PdfEnv | null): void {
  env = next;
}

export function setPdfPathReader(reader: PdfPathReader | null): void {
  pathReader = reader;
}

/** Listens for any entry changing; answers the function that stops listening. */
export const onPdfChange = changes.listen;

const pageKey = (assetId: string, page: number) => `${assetId}#${page}`;
const blankDoc = (status: PdfDocEntry["status"], code?: PdfErrorCode): PdfDocEntry => ({
  status,
  numPages: 0,
  firstPageWidth: 0,
  firstPageHeight: 0,
  ...(code ? { code } : {}),
});

function newDoc(assetId: string, status: PdfDocEntry["status"], code?: PdfErrorCode): DocSlot {
  const slot: DocSlot = { entry: blankDoc(status, code), loading: status === "loading" };
  docs.set(assetId, slot);
  return slot;
}

function fail(assetId: string, slot: DocSlot, code: PdfErrorCode): void {
  if (docs.get(assetId) !== slot) return;
  slot.loading = false;
  slot.entry = { ...blankDoc("error", code), ...(slot.entry.srcPath ? { srcPath: slot.entry.srcPath } : {}) };
  announce();
}

/** Opens bytes with the installed library, outside the cache (the caller destroys the document). */
export function openPdfBytes(bytes: Uint8Array): Promise<PdfDocHandle> {
  return env ? env.open(bytes) : Promise.reject(new Error("no PDF library installed"));
}

/** A document that asks for a password stays closed; no password is asked for. */
export function pdfErrorCode(error: unknown): PdfErrorCode {
  const e = error as { name?: unknown; message?: unknown } | null;
  if (e?.name === "PasswordException" || /password/i.test(String(e?.message ?? ""))) return "password";
  return "decode";
}

async function open(assetId: string, slot: DocSlot, bytes: Uint8Array): Promise<void> {
  let doc: PdfDocHandle | undefined;
  try {
    doc = await openPdfBytes(bytes);
    const first = await doc.page(1);
    if (docs.get(assetId) !== slot) {
      doc.destroy();
      return;
    }
    slot.doc = doc;
    slot.loading = false;
    slot.entry = { ...slot.entry, status: "ready", numPages: doc.numPages, firstPageWidth: first.width, firstPageHeight: first.height };
    announce();
  } catch (error) {
    doc?.destroy();
    if (docs.get(assetId) !== slot) return;
    console.warn("pdf: open failed", error);
    fail(assetId, slot, pdfErrorCode(error));
  }
}

/** The entry of an embedded document; starts opening it from `bytes` or the lazy asset loader. */
export function requestPdf(assetId: string, bytes?: Uint8Array): PdfDocEntry {
  const known = docs.get(assetId);
  if (known) {
    const retry = known.entry.status === "error" && !known.loading && (bytes !== undefined || hasAssetLoader());
    if (!retry) return known.entry;
    dropPdf(assetId);
  }
  if (!bytes && !hasAssetLoader()) return newDoc(assetId, "error", "missing").entry;
  const slot = newDoc(assetId, "loading");
  if (bytes) void open(assetId, slot, bytes);
  else
    void loadAssetBytes(assetId).then((got) => {
      if (docs.get(assetId) !== slot) return;
      if (got) void open(assetId, slot, got);
      else fail(assetId, slot, "missing");
    });
  return slot.entry;
}

/** The entry of a referenced document; reads the first of `paths` that gives bytes (relative to the board's folder). */
export function requestPdfRef(assetId: string, paths: readonly string[]): PdfDocEntry {
  const known = docs.get(assetId);
  if (known) return known.entry;
  const reader = pathReader;
  const candidates = reader ? resolveCandidates(paths) : [];
  if (!reader || candidates.length === 0) return newDoc(assetId, "error", "missing").entry;
  const slot = newDoc(assetId, "loading");
  void readFirstSource(reader, candidates, () => docs.get(assetId) === slot).then((found) => {
    if (!found) return fail(assetId, slot, "missing");
    slot.entry = { ...slot.entry, srcPath: found.path };
    return open(assetId, slot, found.bytes);
  });
  return slot.entry;
}

export function pdfDocEntry(assetId: string): PdfDocEntry | null {
  return docs.get(assetId)?.entry ?? null;
}

function readyDoc(assetId: string): DocSlot | null {
  const slot = docs.get(assetId);
  return slot?.entry.status === "ready" && slot.doc ? slot : null;
}

/** The page a request lands on: within the document's pages once they are known. */
function pageOf(assetId: string, page: unknown): number {
  return clampPdfPage(page, docs.get(assetId)?.entry.numPages ?? 0);
}

const LOADING: PdfPageEntry = { status: "loading", width: 0, height: 0 };

/** The texture entry of a page, starting its render; loading until the document is open. */
export function requestPdfPage(assetId: string, page: unknown): PdfPageEntry {
  const slot = readyDoc(assetId);
  if (!slot) return LOADING;
  const n = pageOf(assetId, page);
  const key = pageKey(assetId, n);
  const known = pages.get(key);
  if (known) {
    if (known.entry.status === "ready") known.lastUse = ++useTick;
    return known.entry;
  }
  const ps: PageSlot = { entry: { status: "loading", width: 0, height: 0 }, lastUse: ++useTick, holders: 0 };
  pages.set(key, ps);
  void renderPage(slot.doc!, key, ps, n);
  return ps.entry;
}

async function renderPage(doc: PdfDocHandle, key: string, ps: PageSlot, n: number): Promise<void> {
  let texture: Destroyable | undefined;
  try {
    const page = await doc.page(n);
    const width = Math.max(1, Math.floor(page.width * PDF_RENDER_SCALE));
    const height = Math.max(1, Math.floor(page.height * PDF_RENDER_SCALE));
    const canvas = env!.createCanvas(width, height);
    const ctx = canvas.getContext("2d");
    if (ctx) {
      ctx.fillStyle = "#ffffff";
      ctx.fillRect(0, 0, width, height);
    }
    await page.render(canvas, PDF_RENDER_SCALE);
    if (pages.get(key) !== ps) return;
    texture = env!.makeTexture(canvas);
    ps.entry = { status: "ready", texture, canvas, width, height };
    ps.lastUse = ++useTick;
    ps.freshSince = clock();
    trimPages();
  } catch (error) {
    if (pages.get(key) !== ps) return;
    console.warn("pdf: page render failed", error);
    ps.entry = { status: "error", width: 0, height: 0 };
  }
  announce();
}

function destroyPage(key: string, ps: PageSlot): void {
  pages.delete(key);
  try {
    ps.entry.texture?.destroy(true);
  } catch {
    // a texture the renderer already let go of needs nothing more
  }
}

const clock = () => (env?.now ?? (() => performance.now()))();

/**
 * Beyond the limit, pages that nothing shows go, least recently used first. A page still on a sprite is never
 * destroyed, nor one just rendered for a sprite: either would only be asked for and rendered again, without end
 * while more pages are on screen than the limit.
 */
function trimPages(): void {
  const ready = [...pages.entries()].filter(([, ps]) => ps.entry.status === "ready");
  let excess = ready.length - MAX_PDF_PAGE_TEXTURES;
  if (excess <= 0) return;
  const t = clock();
  const spare = (ps: PageSlot) => ps.holders > 0 || (ps.freshSince !== undefined && t - ps.freshSince < FRESH_MS);
  for (const [key, ps] of ready.filter(([, ps]) => !spare(ps)).sort(([, a], [, b]) => a.lastUse - b.lastUse)) {
    if (excess-- <= 0) break;
    destroyPage(key, ps);
  }
}

/**
 * Marks a ready page as shown until the returned function is called (once the display object showing it goes);
 * released pages fall back under the limit.
 */
export function holdPdfPage(assetId: string, page: unknown): () => void {
  const key = pageKey(assetId, pageOf(assetId, page));
  const ps = pages.get(key);
  if (!ps || ps.entry.status !== "ready") return () => {};
  ps.holders++;
  ps.freshSince = undefined;
  let held = true;
  return () => {
    if (!held) return;
    held = false;
    ps.holders--;
    if (pages.get(key) === ps) queueMicrotask(trimPages);
  };
}

/** The pixel size of a ready page texture, or null. */
export function pdfPageSize(assetId: string, page: unknown): { width: number; height: number } | null {
  const e = pages.get(pageKey(assetId, pageOf(assetId, page)))?.entry;
  return e?.status === "ready" ? { width: e.width, height: e.height } : null;
}

/** The raster of a ready page (what export draws), or null. */
export function pdfPageCanvas(assetId: string, page: unknown): PdfCanvas | null {
  const e = pages.get(pageKey(assetId, pageOf(assetId, page)))?.entry;
  return e?.status === "ready" && e.canvas ? e.canvas : null;
}

/** The text items of a page once the document is open (null before, and when reading them fails). */
export function pdfPageText(assetId: string, page: unknown): Promise<PdfTextItem[] | null> | null {
  const slot = readyDoc(assetId);
  if (!slot) return null;
  const key = pageKey(assetId, pageOf(assetId, page));
  let known = texts.get(key);
  if (!known) {
    known = slot
      .doc!.page(pageOf(assetId, page))
      .then((p) => p.text())
      .catch((error: unknown) => {
        console.warn("pdf: page text failed", error);
        return null;
      });
    texts.set(key, known);
  }
  return known;
}

export function pdfStatus(assetId: string): string {
  const e = docs.get(assetId)?.entry;
  if (!e) return "none";
  if (e.status === "error") return "error:" + (e.code ?? "decode");
  return e.status === "ready" ? `ready:${e.numPages}` : "loading";
}

export function pdfPageStatus(assetId: string, page: unknown): string {
  const n = pageOf(assetId, page);
  return `${pdfStatus(assetId)}|pg${n}:${pages.get(pageKey(assetId, n))?.entry.status ?? "none"}`;
}

/** Forgets a document, its text and every page of it. */
export function dropPdf(assetId: string): void {
  const slot = docs.get(assetId);
  const prefix = assetId + "#";
  for (const [key, ps] of [...pages]) if (key.startsWith(prefix)) destroyPage(key, ps);
  for (const key of [...texts.keys()]) if (key.startsWith(prefix)) texts.delete(key);
  if (!slot) return;
  docs.delete(assetId);
  slot.doc?.destroy();
  announce();
}

export function dropAllPdfs(): void {
  for (const id of new Set([...docs.keys(), ...[...pages.keys()].map((k) => k.slice(0, k.lastIndexOf("#")))])) dropPdf(id);
}
