import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { setAssetLoader } from "./assetStore";
import * as cache from "./pdfCache";
import type { PdfDocHandle } from "./pdfEngine";

const A4 = { width: 595.28, height: 841.89 };
const tick = () => new Promise((r) => setTimeout(r, 0));

/** A fake library: the first byte is the page count (0 = a broken file, 255 = a locked one). */
function fakeEnv() {
  const clock = { now: 0 };
  const made = { renders: [] as number[], destroyedTextures: 0, destroyedDocs: 0, canvases: [] as { width: number; height: number; fills: string[] }[] };
  const open = vi.fn(async (bytes: Uint8Array): Promise<PdfDocHandle> => {
    if (bytes[0] === 255) throw Object.assign(new Error("No password given"), { name: "PasswordException" });
    if (!bytes[0]) throw Object.assign(new Error("Invalid PDF structure."), { name: "InvalidPDFException" });
    return {
      numPages: bytes[0],
      async page(n) {
        return {
          ...A4,
          async render() {
            made.renders.push(n);
          },
          async text() {
            return [];
          },
        };
      },
      destroy: () => void made.destroyedDocs++,
    };
  });
  cache.setPdfEnv({
    open,
    createCanvas(width, height) {
      const c = { width, height, fills: [] as string[] };
      made.canvases.push(c);
      const ctx = { fillStyle: "", fillRect: () => c.fills.push(ctx.fillStyle) };
      return { width, height, getContext: () => ctx as unknown as CanvasRenderingContext2D };
    },
    makeTexture: () => ({ destroy: () => void made.destroyedTextures++ }),
    nextFrame: (fn) => fn(),
    now: () => clock.now,
  });
  return { made, open, clock };
}

let env: ReturnType<typeof fakeEnv>;
beforeEach(() => {
  env = fakeEnv();
});
afterEach(() => {
  cache.dropAllPdfs();
  cache.setPdfPathReader(null);
  setAssetLoader(null);
});

async function openDoc(assetId: string, pages: number): Promise<void> {
  cache.requestPdf(assetId, new Uint8Array([pages]));
  await tick();
}

async function showPage(assetId: string, page: number): Promise<void> {
  cache.requestPdfPage(assetId, page);
  await tick();
}

test("a page renders once at twice its size in points onto white, and its status says so", async () => {
  expect(cache.requestPdfPage("pdf_a", 1).status).toBe("loading");
  expect(env.made.renders).toEqual([]);
  await openDoc("pdf_a", 3);
  expect(cache.pdfStatus("pdf_a")).toBe("ready:3");
  expect(cache.pdfDocEntry("pdf_a")).toMatchObject({ firstPageWidth: A4.width, firstPageHeight: A4.height });
  await showPage("pdf_a", 2);
  await showPage("pdf_a", 2);
  expect(env.made.renders).toEqual([2]);
  expect(env.made.canvases[0]).toEqual({ width: 1190, height: 1683, fills: ["#ffffff"] });
  expect(cache.pdfPageSize("pdf_a", 2)).toEqual({ width: 1190, height: 1683 });
  expect(cache.pdfPageStatus("pdf_a", 2)).toBe("ready:3|pg2:ready");
  expect(cache.pdfPageStatus("pdf_a", 3)).toBe("ready:3|pg3:none");
});

test("page 5 of a two-page document is page 2", async () => {
  await openDoc("pdf_a", 2);
  await showPage("pdf_a", 5);
  expect(env.made.renders).toEqual([2]);
  expect(cache.pdfPageStatus("pdf_a", 5)).toBe("ready:2|pg2:ready");
});

test("viewing seven pages in turn keeps the last six", async () => {
  await openDoc("pdf_a", 9);
  let release = () => {};
  for (let page = 1; page <= 7; page++) {
    await showPage("pdf_a", page);
    // The node's sprite moves to the new page: it holds that one and lets the previous one go.
    const next = cache.holdPdfPage("pdf_a", page);
    release();
    release = next;
    await tick();
  }
  const kept = [1, 2, 3, 4, 5, 6, 7].filter((p) => cache.pdfPageSize("pdf_a", p));
  expect(kept).toEqual([2, 3, 4, 5, 6, 7]);
  expect(env.made.destroyedTextures).toBe(1);
});

test("pages on screen are never destroyed by the limit, so eight shown pages render once each", async () => {
  for (let i = 1; i <= 8; i++) await openDoc(`pdf_${i}`, 1);
  const onChange = () => {
    // What the canvas does on every change: each node asks for its page and holds it once it is ready.
    for (let i = 1; i <= 8; i++) if (cache.requestPdfPage(`pdf_${i}`, 1).status === "ready" && !held.has(i)) held.set(i, cache.holdPdfPage(`pdf_${i}`, 1));
  };
  const held = new Map<number, () => void>();
  const stop = cache.onPdfChange(onChange);
  onChange();
  for (let i = 0; i < 20; i++) await tick();
  stop();
  expect(env.made.renders).toHaveLength(8);
  expect(env.made.destroyedTextures).toBe(0);
  // Once two of them leave the screen, the limit applies again.
  held.get(1)!();
  held.get(2)!();
  await tick();
  expect([1, 2, 3].map((i) => cache.pdfPageSize(`pdf_${i}`, 1) !== null)).toEqual([false, false, true]);
});

test("a page just rendered is spared by the limit until it is shown or a second has passed", async () => {
  await openDoc("pdf_a", 9);
  for (let page = 1; page <= 7; page++) await showPage("pdf_a", page);
  expect(env.made.destroyedTextures).toBe(0);
  env.clock.now = 1500;
  await showPage("pdf_a", 8);
  expect([1, 2, 3, 4, 5, 6, 7, 8].filter((p) => cache.pdfPageSize("pdf_a", p))).toEqual([3, 4, 5, 6, 7, 8]);
});

test.each([
  ["a locked document", "error:password", new Uint8Array([255])],
  ["a broken document", "error:decode", new Uint8Array([0])],
])("%s ends in %s and renders no page", async (_, status, bytes) => {
  cache.requestPdf("pdf_x", bytes);
  await tick();
  expect(cache.pdfStatus("pdf_x")).toBe(status);
  expect(cache.requestPdfPage("pdf_x", 1).status).toBe("loading");
  expect(env.made.renders).toEqual([]);
});

test("an error is tried again when bytes arrive, and an embedded document without bytes or loader is missing", async () => {
  expect(cache.requestPdf("pdf_x").code).toBe("missing");
  cache.requestPdf("pdf_x", new Uint8Array([2]));
  await tick();
  expect(cache.pdfStatus("pdf_x")).toBe("ready:2");
});

test("the lazy loader supplies an embedded document's bytes; nothing from it is missing", async () => {
  setAssetLoader(async (id) => (id === "pdf_have" ? new Uint8Array([4]) : null));
  cache.requestPdf("pdf_have");
  cache.requestPdf("pdf_none");
  for (let i = 0; i < 5; i++) await tick();
  expect([cache.pdfStatus("pdf_have"), cache.pdfStatus("pdf_none")]).toEqual(["ready:4", "error:missing"]);
});

test("a referenced document opens from the first path that reads, and is missing when none does", async () => {
  const reader = vi.fn(async (path: string) => (path === "/b/doc.pdf" ? new Uint8Array([3]) : null));
  expect(cache.requestPdfRef("pdf_r", ["/a/doc.pdf"]).code).toBe("missing");
  cache.dropPdf("pdf_r");
  cache.setPdfPathReader(reader);
  cache.requestPdfRef("pdf_r", ["/a/doc.pdf", "/b/doc.pdf"]);
  cache.requestPdfRef("pdf_gone", ["/a/moved.pdf"]);
  for (let i = 0; i < 5; i++) await tick();
  expect(cache.pdfDocEntry("pdf_r")).toMatchObject({ status: "ready", srcPath: "/b/doc.pdf" });
  expect(cache.pdfStatus("pdf_gone")).toBe("error:missing");
});

test("dropping a document destroys it and its pages; an open that finishes after the drop is thrown away", async () => {
  await openDoc("pdf_a", 2);
  await showPage("pdf_a", 1);
  cache.dropPdf("pdf_a");
  expect(cache.pdfStatus("pdf_a")).toBe("none");
  expect(env.made).toMatchObject({ destroyedTextures: 1, destroyedDocs: 1 });
  cache.requestPdf("pdf_b", new Uint8Array([1]));
  cache.dropPdf("pdf_b");
  await tick();
  expect(cache.pdfStatus("pdf_b")).toBe("none");
  expect(env.made.destroyedDocs).toBe(2);
});
