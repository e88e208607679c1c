// Text objects and text rules shared by the node modules.

import { HTMLText, Text, measureHtmlText, type TextStyleOptions, type HTMLTextStyleOptions } from "pixi.js";
import { runsToHtml as boardRunsToHtml } from "../../board/richText";
import type { BoardNode, Run } from "../../board/types";

export const DEFAULT_FONT = "Segoe UI";

// One family of a list: quoted text without quotes, escapes or CSS and HTML punctuation, or plain words.
const FAMILY = /^(?:"[^"'\\<>{}();:@!]*"|'[^"'\\<>{}();:@!]*'|[\p{L}\p{N} _.-]+)$/u;
const FAMILY_LIST_MAX = 256;

/**
 * True for a plain font family list ("Segoe UI", "Noto Sans", serif). A font name read from a board reaches the
 * page's style sheet when rich text is measured, so anything else (markup, a closing brace, a URL) is refused.
 */
export function isPlainFamilyList(value: string): boolean {
  if (value.length === 0 || value.length > FAMILY_LIST_MAX) return false;
  return value.split(",").every((family) => FAMILY.test(family.trim()));
}

/** Stored font names stay as they are; the stack falls back to fonts this platform has. A name that is not a
 * plain family list falls back to the default stack. */
export function fontStack(family: unknown): string {
  const given = typeof family === "string" ? family.trim() : "";
  const f = given && isPlainFamilyList(given) ? given : DEFAULT_FONT;
  return `${f}, "Noto Sans", "Noto Sans CJK SC", "DejaVu Sans", sans-serif`;
}

const finiteOr = (value: unknown, fallback: number | undefined) =>
  typeof value === "number" && Number.isFinite(value) ? value : fallback;

/**
 * The style values that reach CSS and the text engine, checked: a family list that is not plain becomes the
 * default stack, a colour that is not a plain colour becomes the fallback, sizes must be finite numbers.
 */
function checkedStyle<S extends TextStyleOptions | HTMLTextStyleOptions>(style: S): S {
  const out = { ...style };
  if (out.fontFamily !== undefined && (typeof out.fontFamily !== "string" || !isPlainFamilyList(out.fontFamily))) {
    out.fontFamily = fontStack(undefined);
  }
  if (typeof out.fill === "string") out.fill = cssColour(out.fill, "#000000");
  if (out.fontSize !== undefined) out.fontSize = finiteOr(out.fontSize, 16);
  if (out.lineHeight !== undefined) out.lineHeight = finiteOr(out.lineHeight, undefined);
  if (out.wordWrapWidth !== undefined) out.wordWrapWidth = finiteOr(out.wordWrapWidth, 8);
  return out;
}

export function plainText(text: string, style: TextStyleOptions, resolution: number, label?: string): Text {
  const t = new Text({ text, style: { padding: 4, ...checkedStyle(style) }, resolution, roundPixels: false });
  if (label) t.label = label;
  return t;
}

/** Sizes of measured rich text: style (its CSS and padding) → markup → size. */
const measuredHtml = new Map<string, Map<string, { width: number; height: number }>>();
let measuredCount = 0;
// Room for every rich text of a very large board, so that rebuilding them all in turn (a zoom across a level of
// detail) finds each size; the oldest style's sizes go first.
const MEASURED_HTML_MAX = 1 << 17;

/**
 * Rich text is measured by laying it out in the document, a millisecond or more each time. A root rebuilt for
 * another level of detail or another signature brings back text measured before, so sizes are reused by markup
 * and style (the style's CSS carries everything that shapes the layout).
 */
class MeasuredHTMLText extends HTMLText {
  protected override updateBounds(): void {
    const styleKey = `${this._style.cssStyle}\u0000${this._style.padding}`;
    let sizes = measuredHtml.get(styleKey);
    if (!sizes) measuredHtml.set(styleKey, (sizes = new Map()));
    let size = sizes.get(this.text);
    if (!size) {
      size = measureHtmlText(this.text, this._style);
      sizes.set(this.text, size);
      if (++measuredCount > MEASURED_HTML_MAX) {
        const [oldest, dropped] = measuredHtml.entries().next().value!;
        measuredHtml.delete(oldest);
        measuredCount -= dropped.size;
      }
    }
    const bounds = this._bounds;
    bounds.minX = -this.anchor.x * size.width;
    bounds.maxX = bounds.minX + size.width;
    bounds.minY = -this.anchor.y * size.height;
    bounds.maxY = bounds.minY + size.height;
  }
}

export function richText(html: string, given: HTMLTextStyleOptions, resolution: number, label?: string): HTMLText {
  const style = checkedStyle(given);
  const size = typeof style.fontSize === "number" ? style.fontSize : 16;
  const t = new MeasuredHTMLText({
    text: html.length === 0 ? " " : html,
    style: {
      align: "left",
      ...style,
      wordWrap: true,
      wordWrapWidth: Math.max(8, style.wordWrapWidth ?? 8),
      breakWords: true,
      padding: 4,
      lineHeight: style.lineHeight ?? 1.35 * size,
    },
    resolution,
  });
  if (label) t.label = label;
  return t;
}

export const wrapFor = (w: number, margin: number) => Math.max(8, w - 2 * margin);

/** Inserts a zero-width space after separators so long file and board names wrap there. */
export function displayName(name: string): string {
  return name.replace(/([\\/._-])/g, "$1\u200b");
}

export { plainTextOf, runsOf } from "../../board/kinds/textStyle";

export function escapeHtml(s: string): string {
  return s.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");
}

function safeCssColour(c: string): string | null {
  return /^#?[0-9a-fA-F]{3,8}$/.test(c.trim()) ? (c.trim().startsWith("#") ? c.trim() : `#${c.trim()}`) : null;
}

/** A colour as CSS may take it from a board: hex, a colour name, or rgb()/hsl() of numbers; else `fallback`. */
export function cssColour(value: string, fallback: string): string {
  const c = value.trim();
  const hex = safeCssColour(c);
  if (hex) return hex;
  if (/^[a-zA-Z]{1,32}$/.test(c)) return c;
  if (/^(?:rgb|rgba|hsl|hsla)\(\s*[-0-9.%]+(?:\s*[,/ ]\s*[-0-9.%]+){2,3}\s*\)$/.test(c)) return c;
  return fallback;
}

/**
 * Rich-text runs as the canvas shows them: the board's own markup, with every run in an explicit colour so that
 * runs coloured only by an old theme default follow the node's text colour.
 */
export function runsToHtml(runs: readonly Run[], textColour: string, isDefaultColour: (c: string) => boolean): string {
  const base = cssColour(textColour, "#000000");
  return boardRunsToHtml(runs.map((r) => ({ ...r, color: r.color && !isDefaultColour(r.color) ? cssColour(r.color, base) : base })));
}

/** Plain text as HTML with line breaks kept. */
export function textToHtml(text: string): string {
  return escapeHtml(text).replace(/\n/g, "<br/>");
}
