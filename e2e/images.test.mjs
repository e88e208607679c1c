// Image import in the real program: formats the web view cannot decode (TIFF, JPEG XL, OpenEXR, Photoshop)
// go through the host's decoder and land as image nodes of the picture's size. The files are made here.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { png, u32be } from "./pictures.mjs";
import { launch, showBoardThroughSeam } from "./harness.mjs";

const u16le = (v) => [v & 255, (v >>> 8) & 255];
const u32le = (v) => [...u16le(v & 0xffff), ...u16le(v >>> 16)];

// Uncompressed RGB TIFF in one strip.
function tiff(w, h) {
  const entries = [[256, 4, w], [257, 4, h], [258, 3, 8], [259, 3, 1], [262, 3, 2], [273, 4, 0], [277, 3, 3], [278, 4, h], [279, 4, w * h * 3]];
  const ifdSize = 2 + entries.length * 12 + 4;
  const dataAt = 8 + ifdSize + 6; // BitsPerSample's three values follow the directory
  const out = [0x49, 0x49, 42, 0, ...u32le(8), ...u16le(entries.length)];
  for (const [tag, type, value] of entries) {
    if (tag === 258) out.push(...u16le(tag), ...u16le(3), ...u32le(3), ...u32le(8 + ifdSize));
    else if (tag === 273) out.push(...u16le(tag), ...u16le(4), ...u32le(1), ...u32le(dataAt));
    else out.push(...u16le(tag), ...u16le(type), ...u32le(1), ...(type === 3 ? [...u16le(value), 0, 0] : u32le(value)));
  }
  out.push(...u32le(0), ...u16le(8), ...u16le(8), ...u16le(8));
  for (let i = 0; i < w * h; i++) out.push(200, 100, 50);
  return Buffer.from(out);
}

// Scan-line OpenEXR without compression, half-float B, G, R of 0.5.
function exr(w, h) {
  const str = (s) => [...Buffer.from(s + "\0", "latin1")];
  const attr = (name, type, data) => [...str(name), ...str(type), ...u32le(data.length), ...data];
  const f32 = (v) => [...new Uint8Array(new Float32Array([v]).buffer)];
  const box = [...u32le(0), ...u32le(0), ...u32le(w - 1), ...u32le(h - 1)];
  const chlist = [...["B", "G", "R"].flatMap((c) => [...str(c), ...u32le(1), 0, 0, 0, 0, ...u32le(1), ...u32le(1)]), 0];
  const header = [0x76, 0x2f, 0x31, 0x01, 2, 0, 0, 0,
    ...attr("channels", "chlist", chlist), ...attr("compression", "compression", [0]),
    ...attr("dataWindow", "box2i", box), ...attr("displayWindow", "box2i", box),
    ...attr("lineOrder", "lineOrder", [0]), ...attr("pixelAspectRatio", "float", f32(1)),
    ...attr("screenWindowCenter", "v2f", [...f32(0), ...f32(0)]), ...attr("screenWindowWidth", "float", f32(1)), 0];
  const lineSize = w * 2 * 3;
  const tableAt = header.length, firstLine = tableAt + h * 8;
  const out = [...header];
  for (let y = 0; y < h; y++) out.push(...u32le(firstLine + y * (8 + lineSize)), 0, 0, 0, 0);
  for (let y = 0; y < h; y++) {
    out.push(...u32le(y), ...u32le(lineSize));
    for (let i = 0; i < w * 3; i++) out.push(0x00, 0x38); // half 0.5
  }
  return Buffer.from(out);
}

// Photoshop document, raw RGB planes.
function psd(w, h) {
  const planes = [];
  for (const v of [30, 144, 255]) for (let i = 0; i < w * h; i++) planes.push(v);
  return Buffer.from([...Buffer.from("8BPS"), 0, 1, 0, 0, 0, 0, 0, 0, 0, 3, ...u32be(h), ...u32be(w), 0, 8, 0, 3,
    ...u32be(0), ...u32be(0), ...u32be(0), 0, 0, ...planes]);
}

function jxl(w, h) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "nookpane-e2e-jxl-"));
  try {
    fs.writeFileSync(path.join(dir, "in.png"), png(w, h));
    execFileSync("cjxl", ["--quiet", path.join(dir, "in.png"), path.join(dir, "out.jxl")], { stdio: "ignore" });
    return fs.readFileSync(path.join(dir, "out.jxl"));
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

describe("image import", () => {
  let app;
  before(async () => {
    app = await launch();
    const { browser } = app;
    await showBoardThroughSeam(browser, { version: 1, nodes: [] }, { title: "Images", viewport: { x: 0, y: 0, zoom: 0.5 } });
  });
  after(async () => app?.close());

  const cases = [
    ["scan.tiff", () => tiff(300, 200), 300, 200, 300],
    ["photo.jxl", () => jxl(320, 160), 320, 160, 320],
    ["light.exr", () => exr(64, 32), 64, 32, 64],
    ["poster.psd", () => psd(800, 400), 640, 320, 800],
  ];
  for (const [name, make, width, height, pixelWidth] of cases) {
    test(`${name} becomes a ${width} × ${height} image node`, async () => {
      const { browser } = app;
      const id = await browser.executeAsync((b64, file, done) => {
        window.__nookpaneTest.importImage(b64, file, 400, 300).then(done, (e) => done({ error: String(e?.message ?? e) }));
      }, make().toString("base64"), name);
      assert.equal(typeof id, "string", JSON.stringify(id));
      const node = await browser.execute((nodeId) => window.__nookpaneTest.editor.getNode(nodeId), id);
      assert.equal(node.type, "image");
      assert.equal(node.width, width);
      assert.equal(node.height, height);
      assert.equal(node.props.mimeType, "image/png");
      assert.equal(node.props.pixelWidth, pixelWidth);
      await browser.waitUntil(async () => await browser.execute((nodeId) => {
        const labels = window.__nookpaneTest.canvas?.labels(nodeId) ?? [];
        return labels.includes("nookpane-image");
      }, id), { timeout: 20000, interval: 200, timeoutMsg: `${name}: no picture on the canvas` });
      const status = await browser.execute((assetId) => window.__nookpaneTest.imageStatus(assetId), node.props.assetId);
      assert.equal(status, `ready:static:${pixelWidth}x${pixelWidth === 800 ? 400 : height}`);
    });
  }
});
