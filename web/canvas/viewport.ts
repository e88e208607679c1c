// Viewport arithmetic: screen = world × zoom + (x, y). Pure.

import type { BoardEditor } from "../board/editor/BoardEditor";
import type { BoardNode, Bounds, Point, Viewport } from "../board/types";
import { nodeBounds } from "../board/geometry";

export const MIN_ZOOM = 0.03;
export const MAX_ZOOM = 8;

export function clampZoom(zoom: number): number {
  return Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, Number.isFinite(zoom) ? zoom : 1));
}

export function screenToWorld(sx: number, sy: number, v: Viewport): Point {
  return { x: (sx - v.x) / v.zoom, y: (sy - v.y) / v.zoom };
}

/** The viewport at a new zoom (clamped) that keeps the world point under the host point where it is. */
export function zoomAt(v: Viewport, sx: number, sy: number, zoom: number): Viewport {
  const z = clampZoom(zoom);
  const w = screenToWorld(sx, sy, v);
  return { x: sx - w.x * z, y: sy - w.y * z, zoom: z };
}

/** The viewport that shows the bounds centred in a view of W × H with the margin around them. */
export function fitViewport(b: Bounds, W: number, H: number, margin = 48): Viewport {
  const bw = Math.max(1, b.maxX - b.minX);
  const bh = Math.max(1, b.maxY - b.minY);
  const zoom = clampZoom(Math.min(Math.max(1, W - 2 * margin) / bw, Math.max(1, H - 2 * margin) / bh));
  const cx = (b.minX + b.maxX) / 2;
  const cy = (b.minY + b.maxY) / 2;
  return { x: W / 2 - cx * zoom, y: H / 2 - cy * zoom, zoom };
}

export type Direction = "left" | "right" | "up" | "down";

/** The node next to `current` in a direction: mostly along it, scored by distance along + 0.8 × across. */
export function nearestInDirection(nodes: readonly BoardNode[], current: BoardNode, dir: Direction): BoardNode | null {
  const centre = (n: BoardNode) => {
    const b = nodeBounds(n);
    return { x: b.x + b.w / 2, y: b.y + b.h / 2 };
  };
  const c = centre(current);
  let best: BoardNode | null = null;
  let bestScore = Infinity;
  for (const n of nodes) {
    if (n.id === current.id) continue;
    const p = centre(n);
    const dx = p.x - c.x;
    const dy = p.y - c.y;
    const along = dir === "left" ? -dx : dir === "right" ? dx : dir === "up" ? -dy : dy;
    const across = Math.abs(dir === "left" || dir === "right" ? dy : dx);
    if (along <= 1 || along < across) continue;
    const score = along + 0.8 * across;
    if (score < bestScore) [best, bestScore] = [n, score];
  }
  return best;
}

/** Where a popup of the given size goes beside a screen rectangle inside its container. */
export function popupPlacement(
  rect: { x: number; y: number; w: number; h: number },
  container: { width: number; height: number },
  popup: { width: number; height: number },
): { centerX: number; top: number; below: boolean } {
  const half = popup.width / 2;
  const centerX = Math.min(container.width - 8 - half, Math.max(8 + half, rect.x + rect.w / 2));
  const above = rect.y - 12 - popup.height;
  if (above >= 8) return { centerX, top: above, below: false };
  return { centerX, top: Math.min(rect.y + rect.h + 12, container.height - popup.height - 8), below: true };
}

/** The editor's viewport with unreadable fields replaced (zoom 1, origin 0). */
export function viewportOf(editor: BoardEditor): Viewport {
  const v = editor.getMeta().viewport;
  const zoom = Number.isFinite(v?.zoom) && v.zoom > 0 ? v.zoom : 1;
  return { x: Number.isFinite(v?.x) ? v.x : 0, y: Number.isFinite(v?.y) ? v.y : 0, zoom };
}
