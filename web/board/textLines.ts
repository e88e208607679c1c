// Line counting shared by the kanban layout and the size limits of kanban cards. The renderer
// installs a counter that measures with the real fonts; without one, a deterministic estimate.

export interface LineFont {
  fontSize: number;
  bold?: boolean;
  fontFamily?: string;
}

export type TextLineCounter = (text: string, width: number, font: LineFont) => number;

let counter: TextLineCounter | null = null;

export function setTextLineCounter(next: TextLineCounter | null): void {
  counter = next;
}

export function countTextLines(text: string, width: number, font: LineFont): number {
  if (text === "") return 1;
  const w = Math.max(8, width);
  if (counter) return Math.max(1, Math.round(counter(text, w, font)));
  return estimateTextLines(text, w, font.fontSize);
}

/** CJK and later code points are 1.02 em wide, other characters 0.6 em, a space 0.3 em. */
export function estimateTextLines(text: string, width: number, fontSize: number): number {
  const W = Math.max(8, width);
  const s = fontSize;
  const charW = (ch: string) => ((ch.codePointAt(0) ?? 0) >= 11904 ? 1.02 * s : 0.6 * s);
  const wordW = (word: string) => {
    let sum = 0;
    for (const ch of word) sum += charW(ch);
    return sum;
  };
  const space = 0.3 * s;
  let total = 0;
  for (const para of text.replace(/\r\n?/g, "\n").split("\n")) {
    const words = para.split(/\s+/).filter((w) => w !== "");
    if (words.length === 0) {
      total += 1;
      continue;
    }
    let lines = 1;
    let used = 0;
    for (const word of words) {
      const ww = wordW(word);
      if (ww > W) {
        if (used > 0) lines++;
        // The word fills whole lines W at a time; what is left stays on the current line.
        const full = Math.floor(ww / W);
        const rest = ww - full * W;
        lines += rest > 0 ? full : full - 1;
        used = rest > 0 ? rest : W;
        continue;
      }
      const need = used === 0 ? ww : used + space + ww;
      if (need > W) {
        lines++;
        used = ww;
      } else {
        used = need;
      }
    }
    total += lines;
  }
  return Math.max(1, total);
}

const WIDE_FROM = 0x2e80;

export interface CharLine {
  widths: number[];
  width: number;
}

/**
 * Breaks text into lines by the character-block widths, 1 em from U+2E80 on and 0.56 em below: the far-zoom
 * stand-in for text and the hit box of a text node's letters.
 */
export function breakBlockLines(text: string, fontSize: number, wrapWidth: number): CharLine[] {
  const lines: CharLine[] = [];
  let cur: CharLine = { widths: [], width: 0 };
  for (const ch of text) {
    const cp = ch.codePointAt(0)!;
    if (cp === 10) {
      lines.push(cur);
      cur = { widths: [], width: 0 };
      continue;
    }
    const w = cp >= WIDE_FROM ? fontSize : fontSize * 0.56;
    if (cur.widths.length > 0 && cur.width + w > wrapWidth) {
      lines.push(cur);
      cur = { widths: [], width: 0 };
    }
    cur.widths.push(w);
    cur.width += w;
  }
  lines.push(cur);
  return lines;
}
