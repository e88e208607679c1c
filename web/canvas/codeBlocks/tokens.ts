// Coloured pieces of code text, one list per source line, and the uncoloured form shown until colours arrive.

export interface CodeToken {
  content: string;
  /** A CSS colour; absent: the theme's foreground. */
  color?: string;
  /** Bit 0 italic, bit 1 bold. */
  fontStyle: number;
}

export type CodeLines = CodeToken[][];

/** 32-bit FNV-1a over UTF-16 code units. */
export function fnv1a(text: string, hash = 0x811c9dc5): number {
  let h = hash;
  for (let i = 0; i < text.length; i++) {
    h ^= text.charCodeAt(i);
    h = Math.imul(h, 0x01000193);
  }
  return h >>> 0;
}

/** The part of a cache key that stands for a text: its hash and its length. */
export const textKey = (text: string) => `${fnv1a(text)}:${text.length}`;

const PLAIN_MAX = 80;
const plainCache = new Map<string, CodeLines>();

/** One uncoloured token per line holding the whole line. */
export function plainCodeTokens(text: string): CodeLines {
  const key = `plain:${textKey(text)}`;
  const hit = plainCache.get(key);
  if (hit) return hit;
  const lines = text.split("\n").map((line) => [{ content: line, fontStyle: 0 }]);
  if (plainCache.size >= PLAIN_MAX) plainCache.clear();
  plainCache.set(key, lines);
  return lines;
}

/** Whether any token that shows something has a colour of its own. */
export function tokensColoured(lines: CodeLines): boolean {
  return lines.some((line) => line.some((t) => t.color !== undefined && t.content.trim() !== ""));
}

/** A hash of what the tokens paint (colours and text), in base 36. */
export function tokensHash(lines: CodeLines): string {
  let h = 0x811c9dc5;
  for (const line of lines)
    for (const t of line) {
      h = fnv1a(t.color ?? "", h);
      h = fnv1a("\u0000", h);
      h = fnv1a(t.content, h);
    }
  return h.toString(36);
}
