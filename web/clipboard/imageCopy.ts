// Copying a selection as a picture: the claim on the desktop clipboard, the rendering at a scale that fits in
// memory, and the picture's size remembered so that pasting it back restores its board size.

export type CopyLabelKind = "original" | "appearance" | "composite" | "selection";

export interface EncodedPicture {
  png: Uint8Array;
  width: number;
  height: number;
  shrunk: boolean;
}

export interface Encoded extends EncodedPicture {
  /** The success toast's text. */
  label: string;
}

export interface ImageCopyDriver {
  claim(): Promise<number>;
  /** Shown once the claim stands, before the first rendering. */
  showCopying(): void;
  /** Renders the picture; `attempt` counts from 0. */
  encode(attempt: number): Promise<Encoded>;
  submit(generation: number, png: Uint8Array): Promise<void>;
  cancel(generation: number): Promise<void>;
  showSuccess(label: string): void;
  showFailure(reason: string): void;
  isMemoryError(error: unknown): boolean;
  /** Before each further attempt after a memory error. */
  onRetry(): void;
}

export type ImageCopyOutcome = { kind: "ok"; encoded: Encoded } | { kind: "fail" };

const MAX_ATTEMPTS = 6;
const SCALE_EPSILON = 0.000001;
const MIN_SCALE = 0.02;

export const errorText = (error: unknown): string => (error instanceof Error ? error.message : String(error));

/**
 * Claims the clipboard, then renders and submits, retrying smaller after a memory error. A claim is always
 * ended, by its submit or by a cancel, so a program waiting to paste it is never left waiting.
 */
export async function runClipboardImageCopy(driver: ImageCopyDriver): Promise<ImageCopyOutcome> {
  let generation: number;
  try {
    generation = await driver.claim();
  } catch (error) {
    driver.showFailure(errorText(error));
    return { kind: "fail" };
  }
  driver.showCopying();
  for (let attempt = 0; attempt < MAX_ATTEMPTS; attempt++) {
    try {
      const encoded = await driver.encode(attempt);
      await driver.submit(generation, encoded.png);
      driver.showSuccess(encoded.label);
      return { kind: "ok", encoded };
    } catch (error) {
      if (attempt < MAX_ATTEMPTS - 1 && driver.isMemoryError(error)) {
        driver.onRetry();
        continue;
      }
      await driver.cancel(generation).catch(() => {});
      driver.showFailure(errorText(error));
      return { kind: "fail" };
    }
  }
  return { kind: "fail" };
}

export interface RenderedPicture {
  png: Uint8Array;
  width: number;
  height: number;
  /** The renderer had to draw smaller than asked. */
  shrunk: boolean;
}

/** Renders at `scale`, halving it after each memory error down to 0.02, at most six tries. */
export async function renderWithHalving(
  scale: number,
  requestedScale: number,
  render: (scale: number) => Promise<RenderedPicture>,
  isMemory: (error: unknown) => boolean = isMemoryError,
): Promise<EncodedPicture> {
  let current = scale;
  let last: unknown = null;
  for (let i = 0; i < MAX_ATTEMPTS; i++) {
    try {
      const r = await render(current);
      return { png: r.png, width: r.width, height: r.height, shrunk: r.shrunk || current < requestedScale - SCALE_EPSILON };
    } catch (error) {
      if (!isMemory(error)) throw error;
      last = error;
      if (current / 2 < MIN_SCALE) throw error;
      current /= 2;
    }
  }
  throw last ?? new Error("out of memory");
}

const MEMORY_MARKERS = ["out of memory", "globalalloc", "limitsexceeded", "无法分配"];

export function isMemoryError(error: unknown): boolean {
  const text = errorText(error).toLowerCase();
  return MEMORY_MARKERS.some((m) => text.includes(m));
}

const LABEL_KEYS: Record<CopyLabelKind, string> = {
  original: "clipboard.copiedOriginal",
  appearance: "clipboard.copiedAppearance",
  composite: "clipboard.copiedComposite",
  selection: "clipboard.copiedSelection",
};

export function copyResultLabel(
  size: { width: number; height: number },
  shrunk: boolean,
  kind: CopyLabelKind,
  t: (key: string, params?: Record<string, string | number>) => string,
): string {
  return t(shrunk ? "clipboard.copiedShrunk" : LABEL_KEYS[kind], { w: size.width, h: size.height });
}

export interface LastCopiedImage {
  pixelW: number;
  pixelH: number;
  worldW: number;
  worldH: number;
  at: number;
}

let lastCopiedImage: LastCopiedImage | null = null;

export function rememberCopiedImage(value: LastCopiedImage | null): void {
  lastCopiedImage = value;
}

const RESTORE_WINDOW_MS = 600_000;
const DEFAULT_PASTE_SIDE = 640;

/** The longest side a pasted picture gets: its board size when this window copied it lately, else 640. */
export function pastedImageLongestSide(size: { width: number; height: number } | null, now = Date.now()): number {
  const last = lastCopiedImage;
  if (
    size &&
    last &&
    Math.abs(size.width - last.pixelW) <= 2 &&
    Math.abs(size.height - last.pixelH) <= 2 &&
    now - last.at < RESTORE_WINDOW_MS
  ) {
    return Math.max(last.worldW, last.worldH);
  }
  return DEFAULT_PASTE_SIDE;
}

/** An image node shown as stored: no backdrop, every channel, the full range. */
export function imageUnadjusted(props: Record<string, unknown>): boolean {
  const num = (v: unknown, fallback: number) => (typeof v === "number" && Number.isFinite(v) ? v : fallback);
  const step = (v: number) => Math.round(Math.min(1, Math.max(0, v)) * 10000) / 10000;
  if (num(props.bgAlpha, 0) > 0) return false;
  const channels = (props.channels ?? {}) as Record<string, unknown>;
  if (["r", "g", "b", "a"].some((c) => channels[c] === false)) return false;
  return step(num(props.rangeMin, 0)) <= 0 && step(num(props.rangeMax, 1)) >= 0.99995;
}

/** The first rendering's scale: vector-only selections copied at 1 are drawn at 2 for crisp edges. */
export function startingScale(requested: number, hasRaster: boolean): number {
  return requested === 1 && !hasRaster ? 2 : requested;
}
