// The link under a point, for Ctrl+click in the select tool. Addresses come from the board file, so only those
// that pass the link allowlist are answered; the opener then opens web, mail and telephone addresses only.

import { worldToLocal } from "../../board/geometry";
import { runsOf } from "../../board/kinds/textStyle";
import { sanitizeHref } from "../../board/links";
import { breakBlockLines } from "../../board/textLines";
import type { BoardNode, Point } from "../../board/types";
import { drawOrder } from "../drawOrder";
import { hitTest } from "./hit";

interface LinkSource {
  getScene(): { nodes: BoardNode[] };
  readonly sceneRev: number;
}

const trimmed = (v: unknown) => (typeof v === "string" && v.trim() ? v.trim() : null);
/** An address read from the board, or null when it is blank or not one the allowlist lets through. */
const safeLink = (v: unknown) => {
  const t = trimmed(v);
  return t ? sanitizeHref(t) || null : null;
};

/** A node's own link: its `href`, a web card's address, or the one address every run with text carries. */
export function ownLink(node: BoardNode): string | null {
  const href = safeLink(node.props?.href);
  if (href) return href;
  if (node.type === "web") return safeLink(node.props?.url);
  const runs = runsOf(node).filter((r) => r.text.trim() !== "");
  if (!runs.length) return null;
  const first = safeLink(runs[0].href);
  return first && runs.every((r) => safeLink(r.href) === first) ? first : null;
}

/**
 * Where each linked character of a text node lies, in node coordinates, laid out with the character-block
 * widths (the same estimate that gives a text node's hit box).
 */
function textLinkRects(node: BoardNode): { href: string; x: number; y: number; w: number; h: number }[] {
  const runs = runsOf(node);
  if (!runs.some((r) => safeLink(r.href))) return [];
  const fs = node.props.fontSize;
  const f = fs === "auto" || typeof fs !== "number" || !Number.isFinite(fs) ? 24 : fs;
  const text = runs.map((r) => r.text).join("");
  const hrefs: (string | null)[] = [];
  for (const r of runs) for (const _ of r.text) hrefs.push(safeLink(r.href));
  const lines = breakBlockLines(text, f, Math.max(8, node.width - 8));
  const out: { href: string; x: number; y: number; w: number; h: number }[] = [];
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

export function linkAt(editor: LinkSource, pt: Point, zoom: number): string | null {
  const nodes = editor.getScene().nodes;
  let node = hitTest(nodes, pt, editor.sceneRev, zoom);
  if (!node) {
    const order = drawOrder(nodes, editor.sceneRev);
    for (let i = order.length - 1; i >= 0 && !node; i--) {
      const n = order[i];
      if (n.type === "frame" || n.type === "connector" || n.type === "drawing") continue;
      const p = worldToLocal(n, pt.x, pt.y);
      const inside = p.x >= 0 && p.y >= 0 && p.x <= n.width && p.y <= n.height;
      if (inside && (ownLink(n) || runsOf(n).some((r) => safeLink(r.href)))) node = n;
    }
  }
  if (!node) return null;
  if (node.type === "text") {
    const p = worldToLocal(node, pt.x, pt.y);
    const hit = textLinkRects(node).find((r) => p.x >= r.x - 2 && p.x <= r.x + r.w + 2 && p.y >= r.y - 2 && p.y <= r.y + r.h + 2);
    if (hit) return hit.href;
  }
  return ownLink(node);
}
