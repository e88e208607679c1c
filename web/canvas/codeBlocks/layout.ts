// Where each piece of a code block's text goes: the gutter for line numbers, lines broken at the block's width
// when it wraps, and how far the text overflows the block. Pure apart from measuring text on a 2D canvas.

import type { BoardNode } from "../../board/types";
import type { ScrollBarMetrics } from "../scrollBars";
import { CODE_PADDING, CODE_SCROLL_BAR_WIDTH, codeFont, codeFontSize, codeLineHeight } from "./languages";
import { type CodeLines, plainCodeTokens } from "./tokens";

/** Width of a text in a font, or null when nothing can measure it. */
export type MeasureText = (font: string, text: string) => number | null;

export interface CodeSegment {
  /** From the start of the content area. */
  x: number;
  text: string;
  color?: string;
  fontStyle: number;
}

export interface CodeVisualLine {
  /** Index of the source line it shows part of. */
  source: number;
  /** Whether it is the first visual line of its source line (the one that shows the line number). */
  first: boolean;
  segments: CodeSegment[];
}

export interface CodeLayout {
  fontSize: number;
  lineHeight: number;
  charWidth: number;
  digits: number;
  /** Where the content starts: the line-number column and its gaps. */
  gutter: number;
  contentWidth: number;
  lines: CodeVisualLine[];
  contentHeight: number;
  overflow: number;
  /** The scroll asked for, kept within 0..overflow. */
  scrollY: number;
}

const WIDTHS_MAX = 4096;
const widths = new Map<string, number>();
let measureContext: CanvasRenderingContext2D | null | undefined;

function pageContext(): CanvasRenderingContext2D | null {
  if (measureContext !== undefined) return measureContext;
  try {
    measureContext = document.createElement("canvas").getContext("2d");
  } catch {
    measureContext = null;
  }
  return measureContext;
}

/** Measures on a canvas of the page, with a bounded cache of widths; null without a 2D context. */
export const measureOnPage: MeasureText = (font, text) => {
  const key = `${font}|${text}`;
  const hit = widths.get(key);
  if (hit !== undefined) return hit;
  const ctx = pageContext();
  if (!ctx) return null;
  ctx.font = font;
  const width = ctx.measureText(text).width;
  if (widths.size >= WIDTHS_MAX) widths.clear();
  widths.set(key, width);
  return width;
};

/** A text's width, estimated when it cannot be measured: from the font size without a page, else 8 per character. */
function widthOf(measure: MeasureText, font: string, fontSize: number, text: string): number {
  const w = measure(font, text);
  if (w !== null) return w;
  return typeof document === "undefined" ? text.length * fontSize * 0.6 : text.length * 8;
}

const digitsOf = (lineCount: number) => Math.max(1, String(lineCount).length);

function gutterOf(node: BoardNode, digits: number, charWidth: number): number {
  return node.props.showLineNumbers === false ? CODE_PADDING : CODE_PADDING + digits * charWidth + 8;
}

function charWidthOf(measure: MeasureText, fontSize: number): number {
  return measure(codeFont(fontSize), "M") ?? 0.6 * fontSize;
}

const codeText = (node: BoardNode) => (typeof node.props.text === "string" ? node.props.text : "");
const nodeSize = (v: number) => (Number.isFinite(v) ? Math.max(1, v) : 1);

/** Width of the line-number column with its gaps, for the block showing `text`; the editor's text starts there. */
export function codeGutterWidth(node: BoardNode, text: string, measure: MeasureText = measureOnPage): number {
  return gutterOf(node, digitsOf(text.split("\n").length), charWidthOf(measure, codeFontSize(node)));
}

export function layoutCode(node: BoardNode, tokens: CodeLines, opts: { scrollY?: number; measure?: MeasureText } = {}): CodeLayout {
  const measure = opts.measure ?? measureOnPage;
  const text = codeText(node);
  const fontSize = codeFontSize(node);
  const lineHeight = codeLineHeight(fontSize);
  const width = nodeSize(node.width);
  const height = nodeSize(node.height);
  const wrap = node.props.wrap === true;
  const sourceCount = text.split("\n").length;
  const digits = digitsOf(sourceCount);
  const charWidth = charWidthOf(measure, fontSize);
  const gutter = gutterOf(node, digits, charWidth);
  // Without wrapping, a block whose text is taller than itself keeps room for its scroll bar.
  const reserve = !wrap && sourceCount * lineHeight + 2 * CODE_PADDING > height ? CODE_SCROLL_BAR_WIDTH + 2 : 0;
  const contentWidth = Math.max(8, width - gutter - CODE_PADDING - reserve);

  const lines: CodeVisualLine[] = [];
  tokens.forEach((line, source) => {
    let current: CodeVisualLine = { source, first: true, segments: [] };
    let x = 0;
    for (const token of line) {
      const piece = token.content.replace(/\t/g, "  ");
      if (!piece) continue;
      const font = codeFont(fontSize, token.fontStyle);
      if (!wrap) {
        current.segments.push({ x, text: piece, color: token.color, fontStyle: token.fontStyle });
        x += widthOf(measure, font, fontSize, piece);
        continue;
      }
      let segment: CodeSegment | null = null;
      for (const ch of piece) {
        const w = widthOf(measure, font, fontSize, ch);
        if (current.segments.length > 0 && x + w > contentWidth) {
          lines.push(current);
          current = { source, first: false, segments: [] };
          x = 0;
          segment = null;
        }
        if (!segment) {
          segment = { x, text: "", color: token.color, fontStyle: token.fontStyle };
          current.segments.push(segment);
        }
        segment.text += ch;
        x += w;
      }
    }
    lines.push(current);
  });

  const contentHeight = lines.length * lineHeight + 2 * CODE_PADDING;
  const overflow = Math.max(0, contentHeight - height);
  const scrollY = Math.min(Math.max(0, opts.scrollY ?? 0), overflow);
  return { fontSize, lineHeight, charWidth, digits, gutter, contentWidth, lines, contentHeight, overflow, scrollY };
}

/** How far the block's laid-out text is taller than the block. Colours do not move text, so plain lines serve. */
export function codeOverflow(node: BoardNode, measure?: MeasureText): number {
  return layoutCode(node, plainCodeTokens(codeText(node)), { measure }).overflow;
}

export const CODE_THUMB_MIN = 24;

/** The scroll bar of a block of this size whose text overflows by `overflow`; null while the text (nearly) fits. */
export function codeBarMetrics(width: number, height: number, overflow: number, scrollY: number): ScrollBarMetrics | null {
  if (overflow <= 0.5) return null;
  return {
    x: width - 8,
    y: 8,
    trackH: Math.max(1, height - 16),
    overflow,
    scrollY: Math.min(Math.max(0, scrollY), overflow),
    minThumb: CODE_THUMB_MIN,
  };
}

/** The block's scroll bar, in node units; null while the text (nearly) fits. */
export function codeScrollBar(node: BoardNode, scrollY: number, measure?: MeasureText): ScrollBarMetrics | null {
  return codeBarMetrics(nodeSize(node.width), nodeSize(node.height), codeOverflow(node, measure), scrollY);
}
