// Character blocks: the simplified stand-in for text at far zoom, as plain rectangles.
// The layout is pure so that it tests without a renderer; drawing lives in charBlocksGraphic.ts.

import { breakBlockLines } from "../board/textLines";

export { breakBlockLines, type CharLine } from "../board/textLines";

export interface CharBlockOptions {
  x: number;
  y: number;
  wrapWidth: number;
  maxHeight: number;
  fontSize: number;
  color: number;
  align?: "left" | "center" | "right";
  bold?: boolean;
  alpha?: number;
  scrollY?: number;
  mode: "char" | "row";
}

export interface BlockRect {
  x: number;
  y: number;
  w: number;
  h: number;
}

export const MAX_CHAR_BLOCKS = 1500;
export interface CharBlockLayout {
  rects: BlockRect[];
  alpha: number;
}

export function layoutCharBlocks(text: string, o: CharBlockOptions): CharBlockLayout {
  const r = Math.max(6, o.fontSize);
  const L = 1.35 * r;
  const b = Math.max(1.5, 0.5 * r);
  const g = Math.max(0.6, 0.14 * r);
  const W = Math.max(r, o.wrapWidth);
  const lines = breakBlockLines(text, r, W);
  const scroll = Math.max(0, o.scrollY ?? 0);
  const firstTop = o.y - scroll;
  const limit = o.y + o.maxHeight;
  const rects: BlockRect[] = [];
  for (let i = 0; i < lines.length && rects.length < MAX_CHAR_BLOCKS; i++) {
    const top = firstTop + i * L;
    const bottom = top + L;
    if (bottom <= o.y + 0.01) continue;
    if (rects.length > 0 && top >= limit) break;
    if (rects.length > 0 && scroll === 0 && bottom > limit) break;
    const line = lines[i];
    let left = o.x;
    if (o.align === "center") left += Math.max(0, (W - line.width) / 2);
    else if (o.align === "right") left += Math.max(0, W - line.width);
    const blockTop = top + 0.42 * (L - b);
    if (o.mode === "row") {
      if (line.widths.length > 0) rects.push({ x: left, y: blockTop, w: Math.max(2, line.width), h: b });
      continue;
    }
    let cx = left;
    for (const cw of line.widths) {
      if (rects.length >= MAX_CHAR_BLOCKS) break;
      rects.push({ x: cx, y: blockTop, w: Math.max(1, cw - g), h: b });
      cx += cw;
    }
  }
  const alpha = typeof o.alpha === "number" ? o.alpha : o.bold ? 1 : 0.55;
  return { rects, alpha };
}
