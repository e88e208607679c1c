import { clamp01 } from "../geometry";
import type { ImageProps, PictureAdjustProps } from "../types";
import { assetsIn, defaultSizeLimits, type KindModule, noTextEdit } from "./kind";

/** Absent values of the picture adjustments shared by images and videos. */
export const PICTURE_ADJUST_ABSENT: Readonly<PictureAdjustProps> = {
  channels: { r: true, g: true, b: true, a: true },
  rangeMin: 0,
  rangeMax: 1,
  luminance: false,
  flipX: false,
  flipY: false,
};

export const imageKind: KindModule<"image"> = {
  type: "image",
  idPrefix: "image",
  rotatable: true,
  answerNote: null,
  hasText: false,
  textEdit: noTextEdit,
  kanban: null,
  toolbarSections: { text: null, appearance: { fill: true, border: false, opacity: true, media: true }, content: true, arrange: true, common: true },
  zBand: "node",
  assetIds: assetsIn("assetId"),
  absent: {
    mimeType: "image/png",
    lockAspect: true,
    ...PICTURE_ADJUST_ABSENT,
    bgColor: "#ffffff",
    bgAlpha: 0,
    gifPlaying: true,
    gifSpeed: 1,
    gifFrame: 0,
  },
  sizeLimits: defaultSizeLimits,
};

export function positive(v: unknown): v is number {
  return typeof v === "number" && Number.isFinite(v) && v > 0;
}

/** Natural size fields, stored only when both are positive numbers. */
export function pixelSize(opts: { pixelWidth?: number; pixelHeight?: number } | undefined): {
  pixelWidth?: number;
  pixelHeight?: number;
} {
  if (opts && positive(opts.pixelWidth) && positive(opts.pixelHeight)) {
    return { pixelWidth: opts.pixelWidth, pixelHeight: opts.pixelHeight };
  }
  return {};
}

export function newImageProps(
  assetId: string,
  mimeType: string,
  opts?: { pixelWidth?: number; pixelHeight?: number },
): ImageProps {
  return { assetId, mimeType, ...pixelSize(opts) };
}

function round4(v: number): number {
  return Math.round(v * 10000) / 10000;
}

/**
 * The stored tone range for a requested one: clamped, rounded to 4 decimals, never empty; the
 * full range is stored as no fields at all.
 */
export function normalizeToneRange(min?: number | null, max?: number | null): { rangeMin?: number; rangeMax?: number } {
  let lo = round4(min === undefined || min === null ? 0 : clamp01(min, 0));
  let hi = round4(max === undefined || max === null ? 1 : clamp01(max, 0));
  if (!(lo < hi)) {
    if (hi <= 0) {
      lo = 0;
      hi = 0.0001;
    } else if (lo >= 1) {
      lo = 0.9999;
      hi = 1;
    } else {
      hi = Math.min(1, round4(lo + 0.0001));
    }
  }
  if (lo <= 0 && hi >= 0.99995) return {};
  return { rangeMin: lo, rangeMax: hi };
}

/** The transform that mirrors a picture of this size inside its own box. */
export function flipTransform(
  width: number,
  height: number,
  flipX: boolean,
  flipY: boolean,
): { x: number; y: number; scaleX: number; scaleY: number } {
  return { x: flipX ? width : 0, y: flipY ? height : 0, scaleX: flipX ? -1 : 1, scaleY: flipY ? -1 : 1 };
}
