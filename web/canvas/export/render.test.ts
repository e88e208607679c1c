// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { NODE_TYPES, type BoardNode } from "../../board/types";
import { dropAllPdfs, requestPdf, requestPdfPage, setPdfEnv } from "../media/pdfCache";
import { channelMatrix } from "../nodes/pictureAdjust";
import { adjustPixels } from "./pictures";
import { renderImageNodeToPng, renderNodesToPng } from "./render";
import { paintPlainText, paintRuns } from "./text";

interface Call {
  op: string;
  args: unknown[];
  font?: string;
  fillStyle?: unknown;
}

/** A 2D context that records what is drawn, with metrics of half the font size per character. */
function recordingContext(canvas: FakeCanvas) {
  const calls: Call[] = [];
  const state: Record<string, unknown> = { font: "10px sans-serif", fillStyle: "#000", globalAlpha: 1 };
  const ctx = new Proxy(state, {
    get(target, key: string) {
      if (key === "canvas") return canvas;
      if (key === "measureText")
        return (text: string) => ({ width: Array.from(text).length * 0.5 * parseFloat(/(\d+(?:\.\d+)?)px/.exec(String(target.font))?.[1] ?? "10") });
      if (key === "getImageData") return (_x: number, _y: number, w: number, h: number) => ({ data: new Uint8ClampedArray(w * h * 4) });
      if (key in target) return target[key];
      return (...args: unknown[]) => void calls.push({ op: key, args, font: String(target.font), fillStyle: target.fillStyle });
    },
    set(target, key: string, value) {
      target[key] = value;
      return true;
    },
  });
  return { ctx, calls };
}

class FakeCanvas {
  width = 0;
  height = 0;
  recorded: ReturnType<typeof recordingContext> | null = null;
  constructor(private maxPixels: number) {}
  getContext() {
    if (this.width * this.height > this.maxPixels) return null;
    this.recorded ??= recordingContext(this);
    return this.recorded.ctx;
  }
  toBlob(cb: (b: Blob | null) => void, type: string) {
    cb(new Blob([new Uint8Array(4)], { type }));
  }
}

let canvases: FakeCanvas[] = [];
let maxPixels = Infinity;

beforeEach(() => {
  canvases = [];
  maxPixels = Infinity;
  const create = document.createElement.bind(document);
  vi.spyOn(document, "createElement").mockImplementation(((tag: string) => {
    if (tag !== "canvas") return create(tag);
    const c = new FakeCanvas(maxPixels);
    canvases.push(c);
    return c;
  }) as typeof document.createElement);
  vi.stubGlobal("createImageBitmap", async (blob: Blob) => {
    const size = Number(await blob.text().catch(() => "0"));
    if (!size) throw new Error("undecodable");
    return { width: size, height: size * 0.8, close() {} };
  });
  // What the bitmap decoder refuses fails as an element too, as it does in the web view.
  vi.stubGlobal(
    "Image",
    class {
      onerror: (() => void) | null = null;
      set src(_url: string) {
        queueMicrotask(() => this.onerror?.());
      }
    },
  );
});

afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

const node = (id: string, type: string, props: Record<string, unknown> = {}, extra: Partial<BoardNode> = {}): BoardNode => ({
  id, type, x: 0, y: 0, width: 200, height: 100, rotation: 0, zIndex: 500000, props, ...extra,
});
/** Picture bytes the stubbed decoder reads as a picture of that width. */
const pictureOf = (width: number) => ({ bytes: new TextEncoder().encode(String(width)), ext: ".png" });

const texts = (c: FakeCanvas) => c.recorded!.calls.filter((k) => k.op === "fillText").map((k) => k.args[0]).join("");

describe("renderNodesToPng", () => {
  it("follows the density of the pictures: a 2,000-pixel picture shown 500 wide exports at four times the scale", async () => {
    const frame = node("f", "frame", { title: "F" }, { width: 1000, height: 800, zIndex: 100000 });
    const img = node("i", "image", { assetId: "img_a" }, { x: 100, y: 100, width: 500, height: 400, parentId: "f" });
    const r = await renderNodesToPng([frame, img], 1, { getImageSource: () => pictureOf(2000) });
    // 1,000 wide plus the margin of 16 on both sides.
    expect(r.width).toBe(4128);
    expect(r.height).toBe(Math.round((800 + 26 + 32) * 4));
    expect(r.fileName).toMatch(/^nookpane_\d{8}_\d{6}\.png$/);
    expect(r.shrunk).toBe(false);
  });

  it("fails for a missing picture only when bytes are required, else shows the placeholder", async () => {
    const img = node("i", "image", { assetId: "img_gone" });
    await expect(renderNodesToPng([img], 1, { requireImageBytes: true })).rejects.toThrow("找不到或无法解码图片资源（img_gone）");
    const from = canvases.length;
    await renderNodesToPng([img], 1);
    const fills = canvases[from].recorded!.calls.filter((k) => k.op === "fillRect").map((k) => k.fillStyle);
    expect(fills).toContain("#CFD8DC");
    await expect(renderNodesToPng([], 1)).rejects.toThrow("Nothing to export");
  });

  it("paints every kind, skips kinds it does not know, and one failing node does not stop the rest", async () => {
    const nodes = NODE_TYPES.map((type, i) => node(`n${i}`, type, { text: `T${i}`, title: `Title${i}`, label: `L${i}`, summary: `S${i}`, points: [{ x: 0, y: 0 }, { x: 5, y: 5 }], startX: 0, startY: 0, endX: 50, endY: 50 }, { x: i * 10 }));
    nodes.push(node("odd", "hologram", { text: "never" }));
    // A shape whose kind is a number must not take the others down with it.
    nodes.push(node("bad", "shape", { kind: { not: "a kind" }, text: "after" }));
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const r = await renderNodesToPng(nodes, 1, { includeBackground: false });
    expect(r.width).toBeGreaterThan(0);
    // The first canvas is the picture; painters may make scratch canvases of their own after it.
    const drawn = texts(canvases[0]);
    for (const want of ["T0", "T2", "T3", "Title4", "Title10", "L11", "S15", "Title13", "No cards", "Agent · 0/0 步", "after"]) expect(drawn).toContain(want);
    expect(drawn).not.toContain("never");
    warn.mockRestore();
  });

  it("draws a PDF node's rendered page fitted on its backdrop, and the backdrop alone before the page is ready", async () => {
    const page = { width: 1190, height: 1683, getContext: () => null };
    setPdfEnv({
      open: async () => ({ numPages: 2, page: async () => ({ width: 595, height: 841.5, render: async () => {}, text: async () => [] }), destroy() {} }),
      createCanvas: () => page,
      makeTexture: () => ({ destroy() {} }),
      nextFrame: () => {},
    });
    try {
      requestPdf("pdf_e", new Uint8Array([1]));
      await new Promise((r) => setTimeout(r, 0));
      const pdf = node("p", "pdf", { assetId: "pdf_e", page: 2 }, { width: 400, height: 400 });
      const before = canvases.length;
      await renderNodesToPng([pdf], 1, { includeBackground: false });
      expect(canvases[before].recorded!.calls.some((k) => k.op === "drawImage")).toBe(false);
      requestPdfPage("pdf_e", 2);
      await new Promise((r) => setTimeout(r, 0));
      const r = await renderNodesToPng([pdf], 1, { includeBackground: false });
      const draw = canvases[canvases.length - 1].recorded!.calls.find((k) => k.op === "drawImage")!;
      expect(draw.args[0]).toBe(page);
      const [, x, y, w, h] = draw.args as number[];
      // Fitted by height and centred across: the page's proportions on a square node.
      expect(h / r.height).toBeGreaterThan(0.9);
      expect(w / h).toBeCloseTo(1190 / 1683, 5);
      expect(x * 2 + w).toBeCloseTo(r.width, -1);
      expect(y).toBeGreaterThanOrEqual(0);
    } finally {
      dropAllPdfs();
      setPdfEnv(null);
    }
  });

  it("draws the stacking order by zIndex and then by the given order", async () => {
    const a = node("a", "text", { text: "A" }, { zIndex: 7 });
    const b = node("b", "text", { text: "B" }, { zIndex: 3 });
    const c = node("c", "text", { text: "C" }, { zIndex: 7 });
    await renderNodesToPng([a, b, c], 1);
    expect(texts(canvases[0])).toBe("BAC");
  });

  it("halves the canvas until the web view takes it, and then names what it could not hold", async () => {
    maxPixels = 200_000;
    const big = node("s", "shape", {}, { width: 2000, height: 1000 });
    const r = await renderNodesToPng([big], 1, { includeBackground: false });
    expect(r.shrunk).toBe(true);
    expect(r.width).toBe(500);
    maxPixels = 0;
    await expect(renderNodesToPng([big], 1, { includeBackground: false })).rejects.toThrow("out of memory for 2000×1000");
  });

  it("keeps within maxEdge and reports it", async () => {
    const r = await renderNodesToPng([node("s", "sticky", {}, { width: 1000, height: 500 })], 2, { maxEdge: 160 });
    expect(Math.max(r.width, r.height)).toBe(160);
    expect(r.shrunk).toBe(true);
  });
});

describe("renderImageNodeToPng", () => {
  it("renders at the picture's own size times the scale, and names each failure", async () => {
    const img = node("i", "image", { assetId: "img_a" });
    const r = await renderImageNodeToPng(img, pictureOf(640), 2);
    expect([r.width, r.height]).toEqual([1280, 1024]);
    await expect(renderImageNodeToPng(img, null)).rejects.toThrow("Missing image bytes");
    await expect(renderImageNodeToPng(img, { bytes: new Uint8Array([1]), mimeType: "image/x-nothing" })).rejects.toThrow("Image decode failed");
  });
});

describe("picture adjustments", () => {
  const px = (props: Record<string, unknown>, rgba: number[]) => {
    const data = new Uint8ClampedArray(rgba);
    adjustPixels(data, channelMatrix(props)!);
    return Array.from(data);
  };

  it.each([
    ["luminance", { luminance: true }, [255, 0, 0, 128], [54, 54, 54, 128]],
    ["red only", { channels: { g: false, b: false, a: false } }, [200, 100, 50, 10], [200, 200, 200, 255]],
    ["alpha only", { channels: { r: false, g: false, b: false } }, [200, 100, 50, 64], [64, 64, 64, 255]],
    ["blue off", { channels: { b: false } }, [200, 100, 50, 10], [200, 100, 0, 10]],
    ["level range", { rangeMin: 0.2, rangeMax: 0.6 }, [51, 102, 255, 255], [0, 128, 255, 255]],
  ])("%s", (_name, props, before, after) => {
    expect(px(props, before)).toEqual(after);
  });

  it("leaves a picture with every channel on and the full range alone", () => {
    expect(channelMatrix({ channels: { r: true, g: true, b: true, a: true }, rangeMin: 0, rangeMax: 1 })).toBeNull();
  });
});

describe("text boxes", () => {
  const glyphs = () => {
    const canvas = new FakeCanvas(Infinity);
    const ctx = canvas.getContext()! as unknown as CanvasRenderingContext2D;
    return { ctx, drawn: () => canvas.recorded!.calls.filter((k) => k.op === "fillText").map((k) => [k.args[0], k.args[1], k.args[2]]) };
  };
  const style = { color: "#000", size: 10 };

  it("breaks runs before the character that would pass the width, centres each line and stops below the box", () => {
    const { ctx, drawn } = glyphs();
    // Five pixels a character: six fit in 30.
    paintRuns(ctx, [{ text: "abcdefghij\nk\nnot shown", style }], { x: 0, y: 0, w: 30, h: 30 }, { baseSize: 10, lineFactor: 1.35, align: "center", valign: "top" });
    const lines = new Map<number, string>();
    for (const [ch, , y] of drawn()) lines.set(y as number, (lines.get(y as number) ?? "") + ch);
    expect([...lines.values()]).toEqual(["abcdef", "ghij", "k"]);
    expect(drawn()[6]).toEqual(["g", 5, 23.5]);
  });

  it("wraps plain text by characters and draws only the lines the box holds", () => {
    const { ctx, drawn } = glyphs();
    paintPlainText(ctx, "abcdefgh\nxy", { x: 0, y: 0, w: 20, h: 25 }, style);
    expect(drawn().map((d) => d[0])).toEqual(["abcd", "efgh"]);
  });
});
