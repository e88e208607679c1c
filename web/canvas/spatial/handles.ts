// Screen geometry of a selected node's outline and handles, shared by the overlay painter and the hit test. Pure.

import type { BoardNode, Viewport } from "../../board/types";

export interface ScreenPt {
  x: number;
  y: number;
}

export interface HandleGeometry {
  corners: [ScreenPt, ScreenPt, ScreenPt, ScreenPt];
  topMiddle: ScreenPt;
  rotate: ScreenPt | null;
  conn: { n: ScreenPt; s: ScreenPt; w: ScreenPt; e: ScreenPt };
}

const NO_ROTATE = new Set(["frame", "kanbanBoard", "kanbanGroup", "kanbanCard"]);

export function handleGeometry(node: BoardNode, viewport: Viewport): HandleGeometry {
  const z = Math.max(0.0001, viewport.zoom);
  const r = ((Number.isFinite(node.rotation) ? node.rotation : 0) * Math.PI) / 180;
  const cos = Math.cos(r);
  const sin = Math.sin(r);
  const w = node.width;
  const h = node.height;
  const cx = node.x + w / 2;
  const cy = node.y + h / 2;
  const toScreen = (lx: number, ly: number): ScreenPt => {
    const dx = lx - w / 2;
    const dy = ly - h / 2;
    return { x: (cx + dx * cos - dy * sin) * z + viewport.x, y: (cy + dx * sin + dy * cos) * z + viewport.y };
  };
  const p = 1 / z;
  const corners: HandleGeometry["corners"] = [toScreen(-p, -p), toScreen(w + p, -p), toScreen(w + p, h + p), toScreen(-p, h + p)];
  const topMiddle = toScreen(w / 2, 0);
  const turn = (base: ScreenPt, ox: number, oy: number): ScreenPt => ({ x: base.x + ox * cos - oy * sin, y: base.y + ox * sin + oy * cos });
  const rotate = NO_ROTATE.has(node.type) ? null : turn(topMiddle, 0, -28);
  let te = 0.5;
  const answer = node.type === "sticky" && node.props.aiRole === "answer";
  if ((node.type === "sticky" && !answer) || node.type === "text") te = h === 0 ? 0.5 : Math.min(0.85, Math.max(0.15, (h / 2 - 24 / z) / h));
  const conn = {
    n: turn(toScreen(w / 2, 0), 0, -10),
    s: turn(toScreen(w / 2, h), 0, 10),
    w: turn(toScreen(0, h / 2), -10, 0),
    e: turn(toScreen(w, te * h), 10, 0),
  };
  return { corners, topMiddle, rotate, conn };
}
