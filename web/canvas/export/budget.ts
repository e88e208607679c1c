// How large an export may get: a canvas of the web view holds at most this many pixels and this long a side.

export const EXPORT_PIXEL_BUDGET = 268_000_000;
export const EXPORT_MAX_SIDE = 16_384;
/** World units added to a task's bounds when its size is estimated (twice the render margin, both sides). */
export const EXPORT_BOUNDS_PAD = 64;
/** 300 dpi over the page's 96. */
export const PRINT_SCALE = 300 / 96;
export const EXPORT_SCALES = [1, 2, 4, 8, "print"] as const;
export type ExportScaleChoice = (typeof EXPORT_SCALES)[number];

export function scaleValue(choice: ExportScaleChoice): number {
  return choice === "print" ? PRINT_SCALE : choice;
}

export interface ClampedScale {
  scale: number;
  clamped: boolean;
  maxScale: number;
}

/** The requested scale, or the largest one-decimal scale (at least 0.1) that fits the budget. */
export function clampExportScale(width: number, height: number, scale: number): ClampedScale {
  const w = Math.max(1, width);
  const h = Math.max(1, height);
  const maxScale = Math.min(Math.sqrt(EXPORT_PIXEL_BUDGET / (w * h)), EXPORT_MAX_SIDE / w, EXPORT_MAX_SIDE / h);
  const asked = Number.isFinite(scale) && scale > 0 ? scale : 1;
  if (asked <= maxScale) return { scale: asked, clamped: false, maxScale };
  return { scale: Math.max(0.1, Math.floor(maxScale * 10) / 10), clamped: true, maxScale };
}

export function exportPixelSize(width: number, height: number, scale: number): { width: number; height: number; pixels: number } {
  const w = Math.max(1, Math.round(width * scale));
  const h = Math.max(1, Math.round(height * scale));
  return { width: w, height: h, pixels: w * h };
}
