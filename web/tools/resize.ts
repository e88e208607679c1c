// Resizing from a corner handle: the opposite corner stays where it is on screen, also for turned nodes;
// pictures keep their proportions, everything else its kind's minimum size. Pure.

import type { BoardNode, Point, Rect } from "../board/types";
import type { CornerName } from "../canvas/spatial/handles";
import { snapSize } from "./snap";

export interface ResizeRule {
  /** Width ÷ height to keep, or null when the proportions are free. */
  ratio: number | null;
  minW: number;
  minH: number;
}

const positive = (v: unknown): number | null => (typeof v === "number" && Number.isFinite(v) && v > 0 ? v : null);

/** Proportions are fixed for images (unless switched off), frames that ask for it and every video. */
export function resizeRule(node: BoardNode): ResizeRule {
  const p = node.props ?? {};
  const locked = (node.type === "image" && p.lockAspect !== false) || (node.type === "frame" && p.lockAspect === true) || node.type === "video";
  if (locked) {
    const pixels = node.type === "image" && positive(p.pixelWidth) && positive(p.pixelHeight) ? positive(p.pixelWidth)! / positive(p.pixelHeight)! : null;
    const ratio = positive(p.aspectRatio) ?? pixels ?? (node.height > 0 ? node.width / node.height : 1);
    return { ratio, minW: 40, minH: 0 };
  }
  if (node.type === "text") return { ratio: null, minW: 64, minH: 32 };
  if (node.type === "fileLink" && p.display === "large") return { ratio: null, minW: 96, minH: 96 };
  return { ratio: null, minW: 40, minH: 40 };
}

const OPPOSITE: Record<CornerName, [number, number]> = { se: [0, 0], nw: [1, 1], ne: [0, 1], sw: [1, 0] };

function turn(p: Point, c: Point, deg: number): Point {
  const r = (deg * Math.PI) / 180;
  const dx = p.x - c.x;
  const dy = p.y - c.y;
  return { x: c.x + dx * Math.cos(r) - dy * Math.sin(r), y: c.y + dx * Math.sin(r) + dy * Math.cos(r) };
}

/**
 * The new box of a node dragged by a corner to a world point: the point is turned back into the node's frame,
 * the opposite corner stays, the size follows the pointer under the rule, and the new centre is turned
 * forward again about the starting centre. `step` snaps the size to the grid.
 */
export function resizeFromCorner(origin: Rect, rotation: number, handle: CornerName, pointer: Point, rule: ResizeRule, step?: number): Rect {
  const c0 = { x: origin.x + origin.w / 2, y: origin.y + origin.h / 2 };
  const p = turn(pointer, c0, -rotation);
  const [ox, oy] = OPPOSITE[handle];
  const fx = origin.x + ox * origin.w;
  const fy = origin.y + oy * origin.h;
  const sx = ox === 0 ? 1 : -1;
  const sy = oy === 0 ? 1 : -1;
  let w = (p.x - fx) * sx;
  let h = (p.y - fy) * sy;
  if (step) {
    w = snapSize(w, step);
    h = snapSize(h, step);
  }
  if (rule.ratio) {
    const r = rule.ratio;
    if (w / r >= h) h = w / r;
    else w = h * r;
    if (w < 40) {
      w = 40;
      h = w / r;
    }
  } else {
    w = Math.max(rule.minW, w);
    h = Math.max(rule.minH, h);
  }
  const local = { x: sx > 0 ? fx : fx - w, y: sy > 0 ? fy : fy - h };
  const centre = turn({ x: local.x + w / 2, y: local.y + h / 2 }, c0, rotation);
  return { x: centre.x - w / 2, y: centre.y - h / 2, w, h };
}

/**
 * The scale factor of a group of pictures dragged by a corner of their union box W × H at (x, y): the larger of
 * the two axes' factors about the opposite corner, at least 40 / max(W, H).
 */
export function groupScale(box: Rect, handle: CornerName, pointer: Point): { factor: number; about: Point } {
  const { x, y, w, h } = box;
  const [ox, oy] = OPPOSITE[handle];
  const about = { x: x + ox * w, y: y + oy * h };
  const fx = ox === 0 ? (pointer.x - x) / w : (x + w - pointer.x) / w;
  const fy = oy === 0 ? (pointer.y - y) / h : (y + h - pointer.y) / h;
  return { factor: Math.max(Math.max(fx, fy), 40 / Math.max(w, h)), about };
}
