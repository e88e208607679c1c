// Text on the export canvas. Everything is painted character by character with the 2D context's own metrics:
// the web view taints a canvas that draws an SVG foreign object, so rich text cannot go through HTML here.

import type { Run } from "../../board/types";
import { fontStack } from "../nodes/textObjects";

export type Ctx2D = CanvasRenderingContext2D;
export type HAlign = "left" | "center" | "right";
export type VAlign = "top" | "middle" | "bottom";

export interface Box {
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface PieceStyle {
  bold?: boolean;
  italic?: boolean;
  underline?: boolean;
  strike?: boolean;
  color: string;
  bgColor?: string;
  /** Pixels. */
  size: number;
  family?: unknown;
  weight?: number;
}

export function fontOf(s: Pick<PieceStyle, "bold" | "italic" | "size" | "family" | "weight">): string {
  const weight = s.weight ?? (s.bold ? 700 : 400);
  return `${s.italic ? "italic " : ""}${weight} ${s.size}px ${fontStack(s.family)}`;
}

interface Glyph {
  ch: string;
  style: PieceStyle;
  width: number;
}

interface Line {
  glyphs: Glyph[];
  width: number;
  height: number;
}

export interface RunsLayout {
  /** Pixels: the box's base font size and the factor a piece's size is multiplied by for its line's height. */
  baseSize: number;
  lineFactor: number;
  align: HAlign;
  valign: VAlign;
}

/**
 * Styled runs broken into lines by measured characters: a line ends at a new line or before the character that
 * would pass the box's width.
 */
function breakRuns(ctx: Ctx2D, pieces: readonly { text: string; style: PieceStyle }[], width: number, layout: RunsLayout): Line[] {
  const lines: Line[] = [];
  let line: Line = { glyphs: [], width: 0, height: layout.baseSize };
  const finish = () => {
    lines.push(line);
    line = { glyphs: [], width: 0, height: layout.baseSize };
  };
  for (const piece of pieces) {
    ctx.font = fontOf(piece.style);
    for (const ch of Array.from(piece.text)) {
      if (ch === "\n") {
        finish();
        continue;
      }
      const w = ctx.measureText(ch).width;
      if (line.glyphs.length > 0 && line.width + w > width) finish();
      line.glyphs.push({ ch, style: piece.style, width: w });
      line.width += w;
      line.height = Math.max(line.height, layout.lineFactor * piece.style.size);
    }
  }
  if (line.glyphs.length > 0 || lines.length === 0) lines.push(line);
  return lines;
}

/** Paints styled pieces into the box; drawing stops below it. */
export function paintRuns(ctx: Ctx2D, pieces: readonly { text: string; style: PieceStyle }[], box: Box, layout: RunsLayout): void {
  const lines = breakRuns(ctx, pieces, box.w, layout);
  const total = lines.reduce((s, l) => s + l.height, 0);
  let top = box.y + (layout.valign === "middle" ? (box.h - total) / 2 : layout.valign === "bottom" ? box.h - total : 0);
  ctx.textBaseline = "alphabetic";
  ctx.textAlign = "left";
  for (const line of lines) {
    if (top >= box.y + box.h) break;
    let x = box.x + (layout.align === "center" ? (box.w - line.width) / 2 : layout.align === "right" ? box.w - line.width : 0);
    for (const g of line.glyphs) {
      const s = g.style;
      const baseline = top + s.size;
      if (s.bgColor) {
        ctx.fillStyle = s.bgColor;
        ctx.fillRect(x, baseline - s.size, g.width, 1.2 * s.size);
      }
      ctx.font = fontOf(s);
      ctx.fillStyle = s.color;
      ctx.fillText(g.ch, x, baseline);
      const thick = Math.max(1, s.size / 12);
      if (s.underline) ctx.fillRect(x, baseline + 2, g.width, thick);
      if (s.strike) ctx.fillRect(x, baseline - 0.65 * s.size, g.width, thick);
      x += g.width;
    }
    top += line.height;
  }
}

/** A node's runs as pieces at density d, the node's own colour where a run names none. */
export function piecesOfRuns(runs: readonly Run[], base: { color: string; size: number; family?: unknown }, d: number): { text: string; style: PieceStyle }[] {
  return runs.map((r) => ({
    text: r.text,
    style: {
      bold: r.bold === true,
      italic: r.italic === true,
      underline: r.underline === true || (typeof r.href === "string" && r.href !== ""),
      strike: r.strike === true,
      color: typeof r.color === "string" && r.color ? r.color : base.color,
      bgColor: typeof r.bgColor === "string" && r.bgColor ? r.bgColor : undefined,
      size: typeof r.fontSize === "number" && r.fontSize > 0 ? r.fontSize * d : base.size,
      family: typeof r.fontFamily === "string" && r.fontFamily ? r.fontFamily : base.family,
    },
  }));
}

/** Splits one line into the longest prefixes that fit the width, each at least one character. */
function wrapChars(ctx: Ctx2D, line: string, width: number): string[] {
  const chars = Array.from(line);
  if (chars.length === 0) return [""];
  const out: string[] = [];
  let start = 0;
  while (start < chars.length) {
    let end = start + 1;
    while (end < chars.length && ctx.measureText(chars.slice(start, end + 1).join("")).width <= width) end++;
    out.push(chars.slice(start, end).join(""));
    start = end;
  }
  return out;
}

/** A label, title or kanban text: wrapped by characters, as many lines as the box holds (at least one). */
export function paintPlainText(ctx: Ctx2D, text: string, box: Box, style: PieceStyle, align: HAlign = "left", valign: VAlign = "top"): void {
  const size = Math.max(8, style.size);
  const lineHeight = 1.25 * size;
  ctx.font = fontOf({ ...style, size });
  const lines = text.split("\n").flatMap((l) => wrapChars(ctx, l, box.w));
  const shown = lines.slice(0, Math.max(1, Math.floor(box.h / lineHeight)));
  const total = shown.length * lineHeight;
  let top = box.y + (valign === "middle" ? (box.h - total) / 2 : valign === "bottom" ? box.h - total : 0);
  ctx.fillStyle = style.color;
  ctx.textBaseline = "middle";
  ctx.textAlign = align;
  const x = align === "center" ? box.x + box.w / 2 : align === "right" ? box.x + box.w : box.x;
  for (const line of shown) {
    ctx.fillText(line, x, top + lineHeight / 2);
    top += lineHeight;
  }
  ctx.textAlign = "left";
}
