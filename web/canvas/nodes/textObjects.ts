// Text objects and text rules shared by the node modules.

import { HTMLText, Text, type TextStyleOptions, type HTMLTextStyleOptions } from "pixi.js";
import type { BoardNode, Run } from "../../board/types";

export const DEFAULT_FONT = "Segoe UI";
/** Stored font names stay as they are; the stack falls back to fonts this platform has. */
export function fontStack(family: unknown): string {
  const f = typeof family === "string" && family.trim() ? family.trim() : DEFAULT_FONT;
  return `${f}, "Noto Sans", "Noto Sans CJK SC", "DejaVu Sans", sans-serif`;
}

export function plainText(text: string, style: TextStyleOptions, resolution: number, label?: string): Text {
  const t = new Text({ text, style: { padding: 4, ...style }, resolution, roundPixels: false });
  if (label) t.label = label;
  return t;
}

export function richText(html: string, style: HTMLTextStyleOptions, resolution: number, label?: string): HTMLText {
  const size = typeof style.fontSize === "number" ? style.fontSize : 16;
  const t = new HTMLText({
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

export function runsOf(node: BoardNode): Run[] {
  const runs = node.props.runs;
  return Array.isArray(runs) ? runs.filter((r): r is Run => !!r && typeof r === "object" && typeof (r as Run).text === "string") : [];
}

/** The node's text for character blocks: `text`, else its runs joined. */
export function plainTextOf(node: BoardNode): string {
  const t = node.props.text;
  if (typeof t === "string" && t.length > 0) return t;
  return runsOf(node).map((r) => r.text).join("");
}

export function escapeHtml(s: string): string {
  return s.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");
}

function safeCssColour(c: string): string | null {
  return /^#?[0-9a-fA-F]{3,8}$/.test(c.trim()) ? (c.trim().startsWith("#") ? c.trim() : `#${c.trim()}`) : null;
}

/**
 * Rich-text runs as HTML. Every text and attribute is escaped and colours are accepted only as hex, because
 * board files come from anywhere and the markup is handed to the page's HTML renderer.
 */
export function runsToHtml(runs: readonly Run[], textColour: string, isDefaultColour: (c: string) => boolean): string {
  let out = "";
  for (const r of runs) {
    const styles: string[] = [];
    const colour = r.color && !isDefaultColour(r.color) ? safeCssColour(r.color) : null;
    styles.push(`color:${colour ?? textColour}`);
    if (r.bold) styles.push("font-weight:700");
    if (r.italic) styles.push("font-style:italic");
    const deco = [r.underline ? "underline" : "", r.strike ? "line-through" : ""].filter(Boolean).join(" ");
    if (deco) styles.push(`text-decoration:${deco}`);
    if (typeof r.fontSize === "number" && Number.isFinite(r.fontSize)) styles.push(`font-size:${Math.max(1, r.fontSize)}px`);
    const bg = r.bgColor ? safeCssColour(r.bgColor) : null;
    if (bg) styles.push(`background-color:${bg}`);
    if (r.code) styles.push("font-family:monospace");
    const body = escapeHtml(r.text).replace(/\n/g, "<br/>");
    out += `<span style="${styles.join(";")}">${body}</span>`;
  }
  return out;
}

/** Plain text as HTML with line breaks kept. */
export function textToHtml(text: string): string {
  return escapeHtml(text).replace(/\n/g, "<br/>");
}
