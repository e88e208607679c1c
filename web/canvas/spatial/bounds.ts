// World bounding boxes of nodes and the visibility rectangle of a viewport. Pure.

import type { BoardNode, Bounds, Viewport } from "../../board/types";

const fin = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : 0);

function connectorBox(node: BoardNode): Bounds {
  const p = node.props;
  const xs: number[] = [];
  const ys: number[] = [];
  const push = (x: unknown, y: unknown) => {
    if (typeof x === "number" && typeof y === "number" && Number.isFinite(x) && Number.isFinite(y)) {
      xs.push(x);
      ys.push(y);
    }
  };
  push(p.startX, p.startY);
  push(p.endX, p.endY);
  if (Array.isArray(p.waypoints)) for (const w of p.waypoints) if (w && typeof w === "object") push((w as { x: unknown }).x, (w as { y: unknown }).y);
  if (xs.length === 0) return plainBox(node);
  const minX = Math.min(...xs);
  const minY = Math.min(...ys);
  return { minX, minY, maxX: Math.max(minX + 1, ...xs), maxY: Math.max(minY + 1, ...ys) };
}

function plainBox(node: BoardNode): Bounds {
  const x = fin(node.x);
  const y = fin(node.y);
  return { minX: x, minY: y, maxX: x + Math.max(0, fin(node.width)), maxY: y + Math.max(0, fin(node.height)) };
}

/** Axis-aligned world box of a node: its rectangle, the box of its turned rectangle, or a connector's points. */
export function nodeBox(node: BoardNode): Bounds {
  if (node.type === "connector") return connectorBox(node);
  const rot = fin(node.rotation);
  if (rot === 0) return plainBox(node);
  const w = Math.max(0, fin(node.width));
  const h = Math.max(0, fin(node.height));
  const cx = fin(node.x) + w / 2;
  const cy = fin(node.y) + h / 2;
  const r = (rot * Math.PI) / 180;
  const hw = (Math.abs(Math.cos(r)) * w + Math.abs(Math.sin(r)) * h) / 2;
  const hh = (Math.abs(Math.sin(r)) * w + Math.abs(Math.cos(r)) * h) / 2;
  return { minX: cx - Math.max(0.5, hw), minY: cy - Math.max(0.5, hh), maxX: cx + Math.max(0.5, hw), maxY: cy + Math.max(0.5, hh) };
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
