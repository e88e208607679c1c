// What lies under a point or inside a marquee. Candidates come from the R-tree; each kind decides whether the
// point hits what it shows and whether a marquee takes it (its kind module's `hits` and `inMarquee`), so no
// display object is consulted.

import type { HitTolerance } from "../../board/kinds/kind";
import { nodeHits, nodeInMarquee } from "../../board/kinds/registry";
import type { BoardNode, Bounds, Point } from "../../board/types";
import { drawOrder, scenePositions } from "../drawOrder";
import { boxesMeet, nodeBox } from "./bounds";
import { drawPositions, spatialSearch, type SceneChange } from "./index";

/** Tolerances at a zoom: 7 screen pixels beside an outline (at least 3 units), 24 above a title. */
export function hitTolerance(zoom = 1): HitTolerance {
  const z = Math.max(0.01, Number.isFinite(zoom) ? zoom : 1);
  const a = Math.max(3, 7 / z);
  return { a, t: Math.max(a, 24 / z) };
}

/** The topmost node hit at a world point, or null. */
export function hitTest(nodes: readonly BoardNode[], pt: Point, rev?: number, zoom = 1, change?: SceneChange): BoardNode | null {
  const tol = hitTolerance(zoom);
  if (rev === undefined) {
    const order = drawOrder(nodes);
    for (let i = order.length - 1; i >= 0; i--) if (nodeHits(order[i], pt.x, pt.y, tol)) return order[i];
    return null;
  }
  const found = spatialSearch(nodes, { minX: pt.x - tol.a, minY: pt.y - tol.t, maxX: pt.x + tol.a, maxY: pt.y + tol.t }, rev, change);
  if (found.length === 0) return null;
  const pos = drawPositions(nodes, rev);
  found.sort((p, q) => (pos.get(q.node.id) ?? -1) - (pos.get(p.node.id) ?? -1));
  for (const item of found) if (nodeHits(item.node, pt.x, pt.y, tol)) return item.node;
  return null;
}

function marqueeTouches(node: BoardNode, r: Bounds): boolean {
  return nodeInMarquee(node, r, boxesMeet(nodeBox(node), r));
}

/**
 * Ids of the nodes a marquee touches, in scene order. A connector counts by its straight start–end segment;
 * a frame is left out when the marquee lies wholly inside it.
 */
export function marqueeHits(nodes: readonly BoardNode[], rect: Bounds, rev?: number, change?: SceneChange): string[] {
  const candidates = rev === undefined ? nodes : spatialSearch(nodes, rect, rev, change).map((i) => i.node);
  const hit = candidates.filter((n) => marqueeTouches(n, rect));
  if (rev !== undefined) {
    const pos = scenePositions(nodes, rev);
    hit.sort((p, q) => (pos.get(p.id) ?? 0) - (pos.get(q.id) ?? 0));
  }
  return hit.map((n) => n.id);
}
