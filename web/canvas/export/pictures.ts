// The pictures a render draws: decoded once per asset id per render, and the image nodes' channel adjustments.

import type { BoardNode } from "../../board/types";
import { mimeFromExt } from "../media/imageFormats";
import { channelMatrix } from "../nodes/pictureAdjust";

export interface ImageSource {
  bytes: Uint8Array;
  ext?: string;
  mimeType?: string;
}

export type ImageSourceFn = (assetId: string) => ImageSource | null | undefined | Promise<ImageSource | null | undefined>;

export interface Picture {
  image: CanvasImageSource;
  width: number;
  height: number;
  svg: boolean;
}

const isGzip = (b: Uint8Array) => b.length > 2 && b[0] === 0x1f && b[1] === 0x8b;

async function gunzip(bytes: Uint8Array): Promise<Uint8Array> {
  const stream = new Blob([bytes as BlobPart]).stream().pipeThrough(new DecompressionStream("gzip"));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

function loadElement(blob: Blob): Promise<HTMLImageElement> {
  const url = URL.createObjectURL(blob);
  return new Promise<HTMLImageElement>((resolve, reject) => {
    const img = new Image();
    img.onload = () => resolve(img);
    img.onerror = () => reject(new Error("Image load failed"));
    img.src = url;
  }).finally(() => URL.revokeObjectURL(url));
}

function loadUrl(url: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const img = new Image();
    img.onload = () => resolve(img);
    img.onerror = () => reject(new Error("Image load failed"));
    img.src = url;
  });
}

function sized(image: CanvasImageSource, svg: boolean): Picture {
  const el = image as { naturalWidth?: number; naturalHeight?: number; width: number; height: number };
  return { image, width: el.naturalWidth || el.width, height: el.naturalHeight || el.height, svg };
}

/** Decodes a source's bytes: the bitmap decoder first, an image element (SVG, odd formats) after it. */
export async function decodeSource(source: ImageSource): Promise<Picture> {
  let bytes = source.bytes;
  const ext = (source.ext ?? "").toLowerCase();
  if (isGzip(bytes) || ext.includes("svgz")) bytes = await gunzip(bytes).catch(() => source.bytes);
  const mime = source.mimeType || mimeFromExt(ext);
  const svg = mime.includes("svg");
  const blob = new Blob([bytes as BlobPart], { type: mime });
  if (!svg && typeof createImageBitmap === "function") {
    try {
      return sized(await createImageBitmap(blob), false);
    } catch {
      // Formats the bitmap decoder does not know may still load as an element.
    }
  }
  return sized(await loadElement(blob), svg);
}

export interface PictureLoader {
  /** The asset's picture, or null when it cannot be had. */
  get(assetId: string): Promise<Picture | null>;
}

export function pictureLoader(getSource?: ImageSourceFn, getUrl?: (assetId: string) => string | null | undefined): PictureLoader {
  const cache = new Map<string, Promise<Picture | null>>();
  const load = async (assetId: string): Promise<Picture | null> => {
    const source = await getSource?.(assetId);
    if (source && source.bytes && source.bytes.length > 0) {
      try {
        return await decodeSource(source);
      } catch (error) {
        console.warn("export: picture decode failed", assetId, error);
        return null;
      }
    }
    const url = getUrl?.(assetId);
    if (!url) return null;
    try {
      return sized(await loadUrl(url), false);
    } catch {
      return null;
    }
  };
  return {
    get(assetId) {
      let p = cache.get(assetId);
      if (!p) cache.set(assetId, (p = load(assetId)));
      return p;
    },
  };
}

/** Runs the channel adjustments over RGBA pixels in place (the colour-matrix of the canvas, clamped). */
export function adjustPixels(data: Uint8ClampedArray, matrix: readonly number[]): void {
  for (let i = 0; i < data.length; i += 4) {
    const r = data[i] / 255, g = data[i + 1] / 255, b = data[i + 2] / 255, a = data[i + 3] / 255;
    for (let row = 0; row < 4; row++) {
      const m = row * 5;
      const v = matrix[m] * r + matrix[m + 1] * g + matrix[m + 2] * b + matrix[m + 3] * a + matrix[m + 4];
      data[i + row] = Math.round(Math.min(1, Math.max(0, v)) * 255);
    }
  }
}

export type CanvasFactory = (width: number, height: number) => HTMLCanvasElement | null;

/**
 * The picture with the node's channels, level range and luminance applied, on a canvas of its natural size (else
 * of the display size); the picture itself when nothing is adjusted or no canvas can be had.
 */
export function adjustedPicture(picture: Picture, node: BoardNode, display: { w: number; h: number }, newCanvas: CanvasFactory): CanvasImageSource {
  const matrix = channelMatrix(node.props);
  if (!matrix) return picture.image;
  for (const [w, h] of [
    [picture.width, picture.height],
    [Math.round(display.w), Math.round(display.h)],
  ]) {
    if (w < 1 || h < 1) continue;
    const canvas = newCanvas(w, h);
    const ctx = canvas?.getContext("2d");
    if (!canvas || !ctx) continue;
    try {
      ctx.drawImage(picture.image, 0, 0, w, h);
      const pixels = ctx.getImageData(0, 0, w, h);
      adjustPixels(pixels.data, matrix);
      ctx.putImageData(pixels, 0, 0);
      return canvas;
    } catch {
      continue;
    }
  }
  return picture.image;
}
