// Colour parsing and the chrome palette of the canvas. Content colours (slots, contrast) come from the
// board's palette module; these helpers only turn colour texts into numbers for PixiJS.

export function parseHex(value: unknown): number | null {
  if (typeof value !== "string") return null;
  const m = /^#?([0-9a-fA-F]{6})$/.exec(value.trim());
  return m ? parseInt(m[1], 16) : null;
}

export function hexOr(value: unknown, fallback: number): number {
  return parseHex(value) ?? fallback;
}

/** Faded colour of an old idea: each channel halved towards a light grey. */
export function fadedColor(value: unknown): number {
  const c = parseHex(value);
  if (c === null) return 0xcfd8dc;
  const ch = (shift: number) => Math.round(((c >> shift) & 0xff) * 0.5 + 95);
  return (ch(16) << 16) | (ch(8) << 8) | ch(0);
}

export interface ChromePalette {
  canvas: string;
  grid: string;
  gridDot: string;
  gridLine: string;
  selection: string;
  muted: string;
}

export const DEFAULT_CHROME: ChromePalette = {
  canvas: "#f2f3f5",
  grid: "#d8dce3",
  gridDot: "#aab3c0",
  gridLine: "#d8dce3",
  selection: "#3d5afe",
  muted: "#6b778c",
};

let chrome: ChromePalette = { ...DEFAULT_CHROME };

/** Set from the canvas's `chrome` property on every render; a missing field keeps the default. */
export function setChromePalette(next: Partial<ChromePalette> | null | undefined): void {
  const merged = { ...DEFAULT_CHROME };
  if (next) for (const k of Object.keys(DEFAULT_CHROME) as (keyof ChromePalette)[]) if (typeof next[k] === "string") merged[k] = next[k]!;
  chrome = merged;
}

export function getChromePalette(): ChromePalette {
  return chrome;
}

export function isDarkCanvas(p: ChromePalette = chrome): boolean {
  const c = p.canvas.trim().toLowerCase();
  return c === "#181818" || c === "#1d1d1d";
}

export const selectionColor = () => hexOr(chrome.selection, 0x3d5afe);
export const lockedOutlineColor = () => hexOr(chrome.muted, 0x8d9199);

/** Default frame stroke: a blue grey on a light canvas, the muted chrome colour on a dark one. */
export function defaultFrameStroke(): number {
  return isDarkCanvas() ? hexOr(chrome.muted, 0x8a8a8a) : 0x90a4ae;
}
