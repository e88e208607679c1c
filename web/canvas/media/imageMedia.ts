// Plugs the image and SVG caches into the renderer's media seam.

import type { Texture } from "pixi.js";
import { assetBytes, assetExt, prefetchAssetBytes } from "./assetStore";
import { type ImageView, media, setMediaProvider } from "./hooks";
import { installNativeRasterizeHook } from "./imageImport";
import { probePageDecoders } from "./pageProbe";
import { dropSvgTexture, loadSvgTextureLevel, requestSvgTexture, svgTextureStatus } from "./svgTextures";
import { imageAssetStatus, imageTextureEntry, requestImageTexture } from "./textureCache";

function imageView(assetId: string, mimeType: string, ext: string): ImageView {
  const e = requestImageTexture(assetId, assetBytes(assetId), mimeType, assetExt(assetId) ?? ext);
  return {
    state: e.status,
    texture: e.texture as Texture | undefined,
    frames: e.frames?.map((f) => ({ texture: f.texture as Texture, time: f.time })),
  };
}

function svgView(assetId: string): ImageView | null {
  const ready = requestSvgTexture(assetId, assetBytes(assetId), assetExt(assetId) ?? ".svg");
  return ready ? { state: "ready", texture: ready.texture } : { state: "loading" };
}

export function installImageMedia(withHostDecoder: boolean): void {
  if (withHostDecoder) {
    installNativeRasterizeHook();
    void probePageDecoders();
  }
  setMediaProvider({
    ...media(),
    imageStatus: imageAssetStatus,
    svgStatus: svgTextureStatus,
    requestImage: imageView,
    requestSvg: svgView,
    prefetchAssetBytes,
    dropSvgTexture,
    loadSvgTextureLevel: (assetId, level) => loadSvgTextureLevel(assetId, assetBytes(assetId), assetExt(assetId) ?? ".svg", level),
  });
}

/** One PNG data address per frame of a ready animation, each fitted into `edge` (never enlarged). */
export function gifFrameThumbnails(assetId: string, edge = 64): string[] {
  const e = imageTextureEntry(assetId);
  if (e?.status !== "ready" || e.kind !== "animated") return [];
  return e.frames!.map((f) => {
    try {
      const source = (f.texture as Texture).source.resource as CanvasImageSource & { width: number; height: number };
      const k = Math.min(1, edge / Math.max(source.width, source.height));
      const c = document.createElement("canvas");
      c.width = Math.max(1, Math.round(source.width * k));
      c.height = Math.max(1, Math.round(source.height * k));
      c.getContext("2d")!.drawImage(source, 0, 0, c.width, c.height);
      return c.toDataURL("image/png");
    } catch {
      return "";
    }
  });
}
