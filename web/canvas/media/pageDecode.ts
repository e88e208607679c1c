// The page's own image decoders behind the texture cache: the web view's decoder with the 4,096-pixel cap,
// GIF frames composed with gifuct-js, and the TGA reader.

import { decompressFrames, parseGIF } from "gifuct-js";
import { Texture } from "pixi.js";
import { TEXTURE_BUDGET_BYTES, TEXTURE_CAP, cappedSize, headerSize, readTga } from "./imageHeaders";
import type { DecodedImage } from "./textureCache";

const GIF_CAP = 1280;

function canvasOf(width: number, height: number): HTMLCanvasElement {
  const c = document.createElement("canvas");
  c.width = width;
  c.height = height;
  return c;
}

function context(c: HTMLCanvasElement): CanvasRenderingContext2D {
  const ctx = c.getContext("2d");
  if (!ctx) throw new Error("no 2d context");
  return ctx;
}

export async function decodeGifFrames(bytes: Uint8Array): Promise<DecodedImage<Texture>> {
  const gif = parseGIF(bytes.slice().buffer);
  const frames = decompressFrames(gif, true);
  if (frames.length === 0) throw new Error("empty gif");
  let w = 1, h = 1;
  for (const f of frames) {
    w = Math.max(w, f.dims.left + f.dims.width);
    h = Math.max(h, f.dims.top + f.dims.height);
  }
  const scale = Math.min(1, GIF_CAP / Math.max(w, h));
  const cw = Math.max(1, Math.round(w * scale)), ch = Math.max(1, Math.round(h * scale));
  // Every frame becomes a texture of the composite's size: refuse an animation that alone exceeds the budget.
  if (cw * ch * 4 * frames.length > TEXTURE_BUDGET_BYTES) throw new Error("gif too large");
  const composite = canvasOf(cw, ch);
  const ctx = context(composite);
  const scratch = canvasOf(1, 1);
  const sctx = context(scratch);
  const textures: Texture[] = [];
  const durations: number[] = [];
  for (const f of frames) {
    const saved = f.disposalType === 3 ? ctx.getImageData(0, 0, cw, ch) : null;
    scratch.width = f.dims.width;
    scratch.height = f.dims.height;
    sctx.putImageData(new ImageData(new Uint8ClampedArray(f.patch), f.dims.width, f.dims.height), 0, 0);
    ctx.drawImage(scratch, f.dims.left * scale, f.dims.top * scale, f.dims.width * scale, f.dims.height * scale);
    const frame = canvasOf(cw, ch);
    context(frame).drawImage(composite, 0, 0);
    textures.push(Texture.from(frame));
    durations.push(Math.max(20, f.delay > 0 ? f.delay : 100));
    if (f.disposalType === 2) ctx.clearRect(f.dims.left * scale, f.dims.top * scale, f.dims.width * scale, f.dims.height * scale);
    else if (saved) ctx.putImageData(saved, 0, 0);
  }
  return { kind: "animated", width: cw, height: ch, textures, durations };
}

async function decodeStatic(bytes: Uint8Array, mimeType: string): Promise<DecodedImage<Texture>> {
  const type = !mimeType || mimeType === "application/octet-stream" ? "image/png" : mimeType;
  const blob = new Blob([bytes.slice()], { type });
  const header = headerSize(bytes);
  if (header && Math.max(header.width, header.height) > TEXTURE_CAP) {
    const size = cappedSize(header);
    const bitmap = await createImageBitmap(blob, { resizeWidth: size.width, resizeHeight: size.height, resizeQuality: "high" });
    return { kind: "static", width: bitmap.width, height: bitmap.height, textures: [Texture.from(bitmap)] };
  }
  const bitmap = await createImageBitmap(blob);
  if (Math.max(bitmap.width, bitmap.height) <= TEXTURE_CAP) {
    return { kind: "static", width: bitmap.width, height: bitmap.height, textures: [Texture.from(bitmap)] };
  }
  const size = cappedSize({ width: bitmap.width, height: bitmap.height });
  const c = canvasOf(size.width, size.height);
  context(c).drawImage(bitmap, 0, 0, size.width, size.height);
  bitmap.close();
  return { kind: "static", width: size.width, height: size.height, textures: [Texture.from(c)] };
}

/** The texture cache's decoder: by extension and MIME type. */
export async function decodePageImage(bytes: Uint8Array, mimeType: string, ext: string): Promise<DecodedImage<Texture>> {
  const e = (ext.startsWith(".") ? ext : "." + ext).toLowerCase();
  if (e === ".gif" || mimeType === "image/gif") return decodeGifFrames(bytes);
  if (e === ".tga" || e === ".targa" || mimeType.includes("tga")) {
    const pic = readTga(bytes);
    const c = canvasOf(Math.max(1, pic.width), Math.max(1, pic.height));
    if (pic.width > 0 && pic.height > 0) context(c).putImageData(new ImageData(pic.rgba, pic.width, pic.height), 0, 0);
    return { kind: "static", width: pic.width, height: pic.height, textures: [Texture.from(c)] };
  }
  return decodeStatic(bytes, mimeType);
}
