// World bounding boxes of nodes and the visibility rectangle of a viewport. Pure.

import { finiteOr, nodeWorldBounds } from "../../board/geometry";
import type { BoardNode, Bounds, Viewport } from "../../board/types";

const fin = (v: unknown) => finiteOr(v, 0);

/** Axis-aligned world box of a node: its rectangle, or for turned nodes and connectors their world bounds. */
export function nodeBox(node: BoardNode): Bounds {
  if (node.type !== "connector" && fin(node.rotation) === 0) {
    const x = fin(node.x);
    const y = fin(node.y);
    return { minX: x, minY: y, maxX: x + Math.max(0, fin(node.width)), maxY: y + Math.max(0, fin(node.height)) };
  }
  const b = nodeWorldBounds(node);
  return { minX: b.x, minY: b.y, maxX: b.x + b.w, maxY: b.y + b.h };
}

export const VISIBILITY_MARGIN_PX = 160;

/** The viewport's world rectangle grown by 160 screen pixels' worth on every side. */
export function visibleWorldRect(viewport: Viewport, viewW: number, viewH: number): Bounds {
  const zoom = Number.isFinite(viewport.zoom) && viewport.zoom > 0 ? viewport.zoom : 1;
  const m = VISIBILITY_MARGIN_PX / Math.max(0.05, zoom);
  const minX = -viewport.x / zoom;
  const minY = -viewport.y / zoom;
  return { minX: minX - m, minY: minY - m, maxX: minX + viewW / zoom + m, maxY: minY + viewH / zoom + m };
}

export function boxesMeet(a: Bounds, b: Bounds): boolean {
  return a.minX <= b.maxX && a.maxX >= b.minX && a.minY <= b.maxY && a.maxY >= b.minY;
}
