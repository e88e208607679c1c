// Colour parsing and the chrome palette of the canvas. Content colours (slots, contrast) come from the
// board's palette module; these helpers only turn colour texts into numbers for PixiJS.

import { type ChromePalette as ThemeChromePalette, hexDigits, PALETTES } from "../board/palette";

/**
 * Colour texts parsed lately, with their numbers: a board repeats a few colours over thousands of nodes, and each
 * parse leaves a trimmed copy, a match and its digits behind. Emptied when full, so a board of many colours
 * cannot grow it.
 */
const parsed = new Map<string, number | null>();
const PARSED_MAX = 512;

export function parseHex(value: unknown): number | null {
  if (typeof value !== "string") return null;
  const known = parsed.get(value);
  if (known !== undefined) return known;
  const digits = hexDigits(value);
  const colour = digits === null ? null : parseInt(digits, 16);
  if (parsed.size >= PARSED_MAX) parsed.clear();
  parsed.set(value, colour);
  return colour;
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

const CANVAS_CHROME_KEYS = ["canvas", "grid", "gridDot", "gridLine", "selection", "muted"] as const;

/** The canvas's share of a theme's chrome colours. */
export type ChromePalette = Pick<ThemeChromePalette, (typeof CANVAS_CHROME_KEYS)[number]>;

export const DEFAULT_CHROME: ChromePalette = Object.fromEntries(
  CANVAS_CHROME_KEYS.map((k) => [k, PALETTES.light.chrome[k]]),
) as ChromePalette;

let chrome: ChromePalette = { ...DEFAULT_CHROME };

/** Set from the canvas's `chrome` property on every render; a missing field keeps the default. */
export function setChromePalette(next: Partial<ChromePalette> | null | undefined): void {
  const merged = { ...DEFAULT_CHROME };
  if (next) for (const k of CANVAS_CHROME_KEYS) if (typeof next[k] === "string") merged[k] = next[k]!;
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
