// The canvas's view of content colours: slot strings resolved in the current content palette, text colours
// that stay readable on their fill. The palette itself belongs to the board model; it is plugged in here so
// the node modules ask one place.

export interface ContentColorSource {
  /** Colour of a slot in the current content palette, or null when it does not resolve. */
  resolveSlot(slot: string): string | null;
  /** Serial that changes whenever every slot colour may have changed. */
  serial(): number;
  /** The palette's text colour. */
  text(): string;
}

const DEFAULT_TEXT_COLOURS = new Set(["#1a1a1a", "#e5e5e5", "#3a3a3a", "#d4d4d4", "#172b4d", "#e8eaed", "#e4e4e4"]);

let source: ContentColorSource = { resolveSlot: () => null, serial: () => 0, text: () => "#1a1a1a" };

export function setContentColorSource(next: ContentColorSource): void {
  source = next;
}

export const paletteRevision = () => source.serial();

export function resolveColor(slot: unknown, colour: unknown, fallback = "#000000"): string {
  if (typeof slot === "string" && slot) {
    const hit = source.resolveSlot(slot);
    if (hit) return hit;
  }
  if (typeof colour === "string" && colour.trim()) return colour.trim();
  return fallback;
}

export function relativeLuminance(colour: string): number {
  const m = /^#?([0-9a-fA-F]{6})$/.exec(colour.trim());
  if (!m) return 1;
  const v = parseInt(m[1], 16);
  const lin = (c: number) => {
    const s = c / 255;
    return s <= 0.04045 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * lin((v >> 16) & 255) + 0.7152 * lin((v >> 8) & 255) + 0.0722 * lin(v & 255);
}

export function contrastTextColor(background: string): string {
  return relativeLuminance(background) >= 0.4 ? "#1a1a1a" : "#e5e5e5";
}

export function isDefaultTextColor(colour: unknown): boolean {
  return typeof colour === "string" && DEFAULT_TEXT_COLOURS.has(colour.trim().toLowerCase());
}

/** Text colour of shapes, stickies and frames: a chosen colour wins, else the contrast colour of the fill. */
export function resolveTextColor(slot: unknown, colour: unknown, background: string): string {
  if (typeof slot === "string" && slot && slot !== "role:text") {
    const hit = source.resolveSlot(slot);
    if (hit) return hit;
  }
  if (typeof colour === "string" && colour.trim() && !isDefaultTextColor(colour) && slot !== "role:text") return colour.trim();
  return contrastTextColor(background);
}

export function themeTextColor(): string {
  return source.text();
}
