// World bounding boxes of nodes and the visibility rectangle of a viewport. Pure.

import { finiteOr, nodeWorldBounds } from "../../board/geometry";
import type { BoardNode, Bounds, Viewport } from "../../board/types";
import { kindDisplay } from "../kindDisplay";

const fin = (v: unknown) => finiteOr(v, 0);

/** Axis-aligned world box of a node: its rectangle, or for turned nodes and kinds drawn from their points their world bounds. */
export function nodeBox(node: BoardNode): Bounds {
  if (!kindDisplay(node.type).drawnFromOrigin && fin(node.rotation) === 0) {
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

/**
 * How far the render rectangle reaches past the visibility rectangle on each side, as a part of its size. Every
 * root in it is handed to the GPU, and without one a software renderer pays for each root's vertices whether it
 * lands on screen or not; with less the rectangle moves more often.
 */
export const RENDER_REACH = 0.25;

/**
 * The rectangle whose nodes are handed to the GPU. Showing or hiding a root makes PixiJS rebuild the draw
 * instructions of its chunk, so instead of following the visibility rectangle frame by frame this one is
 * half as large again on each axis and moves only once the visibility rectangle leaves it, or shrinks to less
 * than a third of it (zooming in), so a steady pan re-culls about once per quarter of a screen.
 */
export function nextRenderRect(current: Bounds | null, visible: Bounds): Bounds {
  const w = visible.maxX - visible.minX;
  const h = visible.maxY - visible.minY;
  if (
    current && current.minX <= visible.minX && current.minY <= visible.minY && current.maxX >= visible.maxX && current.maxY >= visible.maxY &&
    current.maxX - current.minX <= 3 * w && current.maxY - current.minY <= 3 * h
  ) return current;
  const dx = w * RENDER_REACH;
  const dy = h * RENDER_REACH;
  return { minX: visible.minX - dx, minY: visible.minY - dy, maxX: visible.maxX + dx, maxY: visible.maxY + dy };
}

/** The parts of `a` outside `b`, as at most four rectangles (all of `a` when they do not meet). */
export function rectMinus(a: Bounds, b: Bounds): Bounds[] {
  if (!boxesMeet(a, b)) return [a];
  const out: Bounds[] = [];
  if (a.minY < b.minY) out.push({ minX: a.minX, minY: a.minY, maxX: a.maxX, maxY: b.minY });
  if (a.maxY > b.maxY) out.push({ minX: a.minX, minY: b.maxY, maxX: a.maxX, maxY: a.maxY });
  const minY = Math.max(a.minY, b.minY);
  const maxY = Math.min(a.maxY, b.maxY);
  if (a.minX < b.minX) out.push({ minX: a.minX, minY, maxX: b.minX, maxY });
  if (a.maxX > b.maxX) out.push({ minX: b.maxX, minY, maxX: a.maxX, maxY });
  return out;
}
