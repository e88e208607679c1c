// Image import: bytes and a file name become an image asset and an image node. Formats the web view cannot
// decode go through the host's decoder (`rasterize_image_file`) first; anything the page fails to decode is
// tried there once more.

import { type BoardEditor, addImage } from "../../board";
import { command } from "../../shell/commands";
import { mkdir, remove, toBytes, writeFile } from "../../shell/fs";
import { join, tempDir } from "../../shell/path";
import { storeAssetBytes } from "./assetStore";
import { extFromName, isHostFirstImageExt, mimeFromExt } from "./imageFormats";
import { measureImageAsset } from "./textureCache";

export type RasterizeHook = (bytes: Uint8Array, ext: string) => Promise<Uint8Array>;

let rasterizeHook: RasterizeHook | null = null;

export function setImageRasterizeHook(hook: RasterizeHook | null): void {
  rasterizeHook = hook;
}

/** Makes import decode formats the page cannot through the host. */
export function installNativeRasterizeHook(): void {
  setImageRasterizeHook(rasterizeImageFile);
}

/** Bytes of a binary command reply, whatever form the bridge hands them in. */
export function binaryReply(reply: unknown): Uint8Array {
  try {
    return toBytes(reply);
  } catch {
    throw new Error("unexpected binary IPC payload");
  }
}

/** PNG bytes of the picture, decoded by the host from a temporary file that is removed afterwards. */
export async function rasterizeImageFile(bytes: Uint8Array, ext: string): Promise<Uint8Array> {
  const dir = join(await tempDir(), "nookpane-img-import");
  await mkdir(dir, { recursive: true }).catch(() => {});
  const clean = ext.replace(/^\./, "");
  const rand = Math.random().toString(36).slice(2, 8);
  const path = join(dir, `in_${Date.now()}_${rand}.${clean.toLowerCase() || "bin"}`);
  await writeFile(path, bytes);
  try {
    return binaryReply(await command("rasterize_image_file", { path, hintExt: clean || null }));
  } finally {
    await remove(path).catch(() => {});
  }
}

export function newAssetId(prefix: string): string {
  return prefix + "_" + crypto.randomUUID().replace(/-/g, "").slice(0, 8);
}

const isGifBytes = (b: Uint8Array) =>
  b.length >= 6 && b[0] === 0x47 && b[1] === 0x49 && b[2] === 0x46 && b[3] === 0x38 && (b[4] === 0x37 || b[4] === 0x39) && b[5] === 0x61;

const stem = (name: string) => name.replace(/\.[A-Za-z0-9]+$/, "") || "image";

/** Adds an image node centred at (x, y), longest side at most `maxSide`; answers its id. */
export async function embedImageBytes(
  editor: BoardEditor,
  bytes: Uint8Array,
  fileName: string,
  x: number,
  y: number,
  maxSide = 640,
): Promise<string> {
  let name = fileName;
  const gifByName = /\.gif$/i.test(name);
  const gif = gifByName || isGifBytes(bytes);
  if (gif && !gifByName) name = /^\.?[A-Za-z0-9]+$/.test(name) || !name ? `image_${Date.now()}.gif` : stem(name) + ".gif";
  if (!gif && rasterizeHook && isHostFirstImageExt(extFromName(name))) {
    try {
      bytes = await rasterizeHook(bytes, extFromName(name).slice(1));
      name = stem(name) + ".png";
    } catch (err) {
      console.warn("Native rasterize failed, trying browser decode:", err);
    }
  }
  const place = async (data: Uint8Array, ext: string, mime: string): Promise<string> => {
    const assetId = newAssetId("img");
    storeAssetBytes(assetId, data, ext);
    const { width: w, height: h } = await measureImageAsset(assetId, data, mime, ext);
    const scale = Math.min(1, maxSide / Math.max(w, h, 1));
    const width = Math.max(16, w * scale), height = Math.max(16, h * scale);
    return addImage(editor, x - width / 2, y - height / 2, assetId, mime, width, height, { pixelWidth: w, pixelHeight: h });
  };
  const ext = extFromName(name);
  try {
    return await place(bytes, ext, mimeFromExt(ext));
  } catch (first) {
    if (gif || !rasterizeHook) throw first;
    try {
      const png = await rasterizeHook(bytes, ext.slice(1));
      return await place(png, ".png", "image/png");
    } catch (err) {
      console.warn("embedImageBytes rasterize fallback failed:", err);
      throw first;
    }
  }
}
