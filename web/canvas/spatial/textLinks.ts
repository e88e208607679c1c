// Where the links inside a text lie, and which addresses from the board may be opened at all. Pure.

import { runsOf } from "../../board/kinds/textStyle";
import { sanitizeHref } from "../../board/links";
import { breakBlockLines } from "../../board/textLines";
import type { BoardNode } from "../../board/types";

export interface LinkRect {
  href: string;
  x: number;
  y: number;
  w: number;
  h: number;
}

const trimmed = (v: unknown) => (typeof v === "string" && v.trim() ? v.trim() : null);
/** An address read from the board, or null when it is blank or not one the allowlist lets through. */
export const safeLink = (v: unknown) => {
  const t = trimmed(v);
  return t ? sanitizeHref(t) || null : null;
};

/**
 * Where each linked character of a text node lies, in node coordinates, laid out with the character-block
 * widths (the same estimate that gives a text node's hit box).
 */
export function textLinkRects(node: BoardNode): LinkRect[] {
  const runs = runsOf(node);
  if (!runs.some((r) => safeLink(r.href))) return [];
  const fs = node.props.fontSize;
  const f = fs === "auto" || typeof fs !== "number" || !Number.isFinite(fs) ? 24 : fs;
  const text = runs.map((r) => r.text).join("");
  const hrefs: (string | null)[] = [];
  for (const r of runs) for (const _ of r.text) hrefs.push(safeLink(r.href));
  const lines = breakBlockLines(text, f, Math.max(8, node.width - 8));
  const out: LinkRect[] = [];
  let i = 0;
  lines.forEach((line, row) => {
    let x = 4;
    for (const w of line.widths) {
      const href = hrefs[i++];
      const y = 4 + row * 1.35 * f;
      if (href && y < node.height) out.push({ href, x, y, w, h: 1.35 * f });
      x += w;
    }
    // The line feed that ended this line was a character too.
    if (i < hrefs.length && text[i] === "\n") i++;
  });
  return out;
}
