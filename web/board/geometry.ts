import type { BoardNode, Bounds, Point, Rect } from "./types";

/** The value when it is a finite number, else the fallback: stored fields may hold anything. */
export function finiteOr(v: unknown, fallback = 0): number {
  return typeof v === "number" && Number.isFinite(v) ? v : fallback;
}

/** A finite number clamped into [0, 1]; anything else gives the fallback as it is. */
export function clamp01(v: unknown, fallback = 1): number {
  return typeof v === "number" && Number.isFinite(v) ? Math.min(1, Math.max(0, v)) : fallback;
}

const num = finiteOr;

/** Connectors: the box around both ends and every bend point, at least 1 × 1; others: the stored box. */
export function nodeBounds(node: BoardNode): Rect {
  if (node.type === "connector") {
    // Without lists of the coordinates: every walk over a board's places asks for the box of each connector.
    const p = node.props ?? {};
    const sx = num(p.startX), sy = num(p.startY), ex = num(p.endX), ey = num(p.endY);
    let minX = Math.min(sx, ex), minY = Math.min(sy, ey), maxX = Math.max(sx, ex), maxY = Math.max(sy, ey);
    if (Array.isArray(p.waypoints)) {
      for (const w of p.waypoints as Point[]) {
        if (w && Number.isFinite(w.x) && Number.isFinite(w.y)) {
          minX = Math.min(minX, w.x);
          minY = Math.min(minY, w.y);
          maxX = Math.max(maxX, w.x);
          maxY = Math.max(maxY, w.y);
        }
      }
    }
    return { x: minX, y: minY, w: Math.max(1, maxX - minX), h: Math.max(1, maxY - minY) };
  }
  return { x: num(node.x), y: num(node.y), w: num(node.width), h: num(node.height) };
}

function rotationRad(node: BoardNode): number {
  return node.type === "connector" ? 0 : (num(node.rotation) * Math.PI) / 180;
}

/** The axis-aligned box of the node as drawn, rotation included. */
export function nodeWorldBounds(node: BoardNode): Rect {
  const b = nodeBounds(node);
  const r = rotationRad(node);
  if (r === 0 || node.type === "connector") return b;
  const cx = b.x + b.w / 2;
  const cy = b.y + b.h / 2;
  const cos = Math.abs(Math.cos(r));
  const sin = Math.abs(Math.sin(r));
  const hw = (b.w * cos + b.h * sin) / 2;
  const hh = (b.w * sin + b.h * cos) / 2;
  return { x: cx - hw, y: cy - hh, w: Math.max(1, 2 * hw), h: Math.max(1, 2 * hh) };
}

export function worldBounds(nodes: readonly BoardNode[]): Bounds | null {
  if (nodes.length === 0) return null;
  let minX = Infinity;
  let minY = Infinity;
  let maxX = -Infinity;
  let maxY = -Infinity;
  for (const n of nodes) {
    const b = nodeWorldBounds(n);
    minX = Math.min(minX, b.x);
    minY = Math.min(minY, b.y);
    maxX = Math.max(maxX, b.x + b.w);
    maxY = Math.max(maxY, b.y + b.h);
  }
  return { minX, minY, maxX, maxY };
}

/** An offset from the node's top-left corner, turned with the node about its centre, as a world point. */
export function localToWorld(node: BoardNode, dx: number, dy: number): Point {
  const b = nodeBounds(node);
  const r = rotationRad(node);
  if (r === 0) return { x: b.x + dx, y: b.y + dy };
  const a = dx - b.w / 2;
  const c = dy - b.h / 2;
  const cos = Math.cos(r);
  const sin = Math.sin(r);
  return { x: b.x + b.w / 2 + a * cos - c * sin, y: b.y + b.h / 2 + a * sin + c * cos };
}

export function worldToLocal(node: BoardNode, wx: number, wy: number): Point {
  const b = nodeBounds(node);
  const r = rotationRad(node);
  if (r === 0) return { x: wx - b.x, y: wy - b.y };
  const a = wx - (b.x + b.w / 2);
  const c = wy - (b.y + b.h / 2);
  const cos = Math.cos(r);
  const sin = Math.sin(r);
  return { x: a * cos + c * sin + b.w / 2, y: -a * sin + c * cos + b.h / 2 };
}

/** Degrees into [0, 360), as the editor keeps `rotation`. */
export function normalizeAngleDeg(deg: number): number {
  const d = num(deg) % 360;
  return d < 0 ? d + 360 : d === 0 ? 0 : d;
}
