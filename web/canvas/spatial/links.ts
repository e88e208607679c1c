// The link under a point, for Ctrl+click in the select tool. Addresses come from the board file, so only those
// that pass the link allowlist are answered; the opener then opens web, mail and telephone addresses only.

import { worldToLocal } from "../../board/geometry";
import { runsOf } from "../../board/kinds/textStyle";
import type { BoardNode, Point } from "../../board/types";
import { drawOrder } from "../drawOrder";
import { kindDisplay } from "../kindDisplay";
import { hitTest } from "./hit";
import { safeLink } from "./textLinks";

interface LinkSource {
  getScene(): { nodes: BoardNode[] };
  readonly sceneRev: number;
}

/** A node's own link: its `href`, a web card's address, or the one address every run with text carries. */
export function ownLink(node: BoardNode): string | null {
  const href = safeLink(node.props?.href);
  if (href) return href;
  const address = kindDisplay(node.type).addressProp;
  if (address) return safeLink(node.props?.[address]);
  const runs = runsOf(node).filter((r) => r.text.trim() !== "");
  if (!runs.length) return null;
  const first = safeLink(runs[0].href);
  return first && runs.every((r) => safeLink(r.href) === first) ? first : null;
}

export function linkAt(editor: LinkSource, pt: Point, zoom: number): string | null {
  const nodes = editor.getScene().nodes;
  let node = hitTest(nodes, pt, editor.sceneRev, zoom);
  if (!node) {
    const order = drawOrder(nodes, editor.sceneRev);
    for (let i = order.length - 1; i >= 0 && !node; i--) {
      const n = order[i];
      if (!kindDisplay(n.type).linkInBox) continue;
      const p = worldToLocal(n, pt.x, pt.y);
      const inside = p.x >= 0 && p.y >= 0 && p.x <= n.width && p.y <= n.height;
      if (inside && (ownLink(n) || runsOf(n).some((r) => safeLink(r.href)))) node = n;
    }
  }
  if (!node) return null;
  const rects = kindDisplay(node.type).linkRects(node);
  if (rects.length) {
    const p = worldToLocal(node, pt.x, pt.y);
    const hit = rects.find((r) => p.x >= r.x - 2 && p.x <= r.x + r.w + 2 && p.y >= r.y - 2 && p.y <= r.y + r.h + 2);
    if (hit) return hit.href;
  }
  return ownLink(node);
}
