// Screen geometry of a selected node's outline and handles, shared by the overlay painter and the hit test. Pure.

import { nodeConnectorPath } from "../../board/connectorPath";
import { connectorPoints } from "../../board/kinds/connector";
import { isRotatable } from "../../board/kinds/registry";
import type { BoardNode, Viewport } from "../../board/types";
import { kindDisplay } from "../kindDisplay";
import { nodeBox } from "./bounds";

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
  const rotate = !isRotatable(node.type) ? null : turn(topMiddle, 0, -28);
  let te = 0.5;
  if (kindDisplay(node.type).eastHandleAtText(node)) te = h === 0 ? 0.5 : Math.min(0.85, Math.max(0.15, (h / 2 - 24 / z) / h));
  const conn = {
    n: turn(toScreen(w / 2, 0), 0, -10),
    s: turn(toScreen(w / 2, h), 0, 10),
    w: turn(toScreen(0, h / 2), -10, 0),
    e: turn(toScreen(w, te * h), 10, 0),
  };
  return { corners, topMiddle, rotate, conn };
}

export type HandleName = "rotate" | "nw" | "ne" | "se" | "sw" | "conn-n" | "conn-s" | "conn-w" | "conn-e";
export type CornerName = "nw" | "ne" | "se" | "sw";

const near = (p: ScreenPt, x: number, y: number, r: number) => Math.hypot(p.x - x, p.y - y) <= r;

/** The handle of one selected node under a screen point: rotation first, then corners, then connection handles. */
export function handleAt(node: BoardNode, viewport: Viewport, sx: number, sy: number): HandleName | null {
  const display = kindDisplay(node.type);
  if (!display.boxHandles) return null;
  const g = handleGeometry(node, viewport);
  if (g.rotate && near(g.rotate, sx, sy, 12)) return "rotate";
  const cornerR = display.cornerReach;
  const names: CornerName[] = ["nw", "ne", "se", "sw"];
  for (let i = 0; i < 4; i++) if (near(g.corners[i], sx, sy, cornerR)) return names[i];
  for (const s of display.connectionSides) if (near(g.conn[s], sx, sy, 10)) return `conn-${s}`;
  return null;
}

export interface ScreenRect {
  x: number;
  y: number;
  w: number;
  h: number;
}

/** The corner of several nodes' union screen rectangle under a point, within 14 pixels. */
export function boundsHandleAt(rect: ScreenRect, sx: number, sy: number): CornerName | null {
  const corners: [CornerName, number, number][] = [
    ["nw", rect.x, rect.y], ["ne", rect.x + rect.w, rect.y], ["sw", rect.x, rect.y + rect.h], ["se", rect.x + rect.w, rect.y + rect.h],
  ];
  for (const [name, x, y] of corners) if (Math.hypot(sx - x, sy - y) <= 14) return name;
  return null;
}

/** Whether a screen point lies in a rectangle grown by `grow` pixels on every side. */
export function insideGrown(rect: ScreenRect, sx: number, sy: number, grow = 14): boolean {
  return sx >= rect.x - grow && sx <= rect.x + rect.w + grow && sy >= rect.y - grow && sy <= rect.y + rect.h + grow;
}

/** A node's world box on the screen, grown by the margin (connectors by at least 8). */
export function nodeScreenRect(node: BoardNode, viewport: Viewport, margin = 0): ScreenRect {
  const b = nodeBox(node);
  const m = Math.max(margin, kindDisplay(node.type).minScreenMargin);
  const z = viewport.zoom;
  return { x: b.minX * z + viewport.x - m, y: b.minY * z + viewport.y - m, w: (b.maxX - b.minX) * z + 2 * m, h: (b.maxY - b.minY) * z + 2 * m };
}

export function unionRect(rects: readonly ScreenRect[]): ScreenRect | null {
  if (rects.length === 0) return null;
  let x0 = Infinity, y0 = Infinity, x1 = -Infinity, y1 = -Infinity;
  for (const r of rects) {
    x0 = Math.min(x0, r.x); y0 = Math.min(y0, r.y); x1 = Math.max(x1, r.x + r.w); y1 = Math.max(y1, r.y + r.h);
  }
  return { x: x0, y: y0, w: x1 - x0, h: y1 - y0 };
}

/** The union of the nodes' screen rectangles, or null for none. */
export function selectionScreenRect(nodes: readonly BoardNode[], viewport: Viewport, margin = 0): ScreenRect | null {
  return unionRect(nodes.map((n) => nodeScreenRect(n, viewport, margin)));
}

// ---- connector handles ----

/** A handle of a selected connector: an end, a bend point, or the middle of a span where a bend can be added. */
export type ConnectorHandle =
  | { kind: "start" }
  | { kind: "end" }
  | { kind: "wp"; index: number }
  /** `index` is the control point the span follows; (x, y) its middle in world units. */
  | { kind: "edge"; index: number; x: number; y: number };

export interface ConnectorHandleGeometry {
  /** The drawn path on the screen. */
  path: ScreenPt[];
  start: ScreenPt;
  end: ScreenPt;
  waypoints: ScreenPt[];
  midpoints: (ScreenPt & { index: number; wx: number; wy: number })[];
}

/** How close, in pixels, a press must come to a connector handle. */
export const CONNECTOR_HANDLE_REACH = 8;

export function connectorHandleGeometry(node: BoardNode, viewport: Viewport): ConnectorHandleGeometry | null {
  const pts = connectorPoints(node);
  if (pts.length < 2) return null;
  const z = viewport.zoom;
  const screen = (p: { x: number; y: number }): ScreenPt => ({ x: p.x * z + viewport.x, y: p.y * z + viewport.y });
  const midpoints = pts.slice(1).map((q, i) => {
    const wx = (pts[i].x + q.x) / 2;
    const wy = (pts[i].y + q.y) / 2;
    return { ...screen({ x: wx, y: wy }), index: i, wx, wy };
  });
  return {
    path: nodeConnectorPath(node).map(screen),
    start: screen(pts[0]),
    end: screen(pts[pts.length - 1]),
    waypoints: pts.slice(1, -1).map(screen),
    midpoints,
  };
}

/** The connector handle under a screen point: the ends first, then bend points, then span middles. */
export function connectorHandleAt(node: BoardNode, viewport: Viewport, sx: number, sy: number): ConnectorHandle | null {
  const g = connectorHandleGeometry(node, viewport);
  if (!g) return null;
  const r = CONNECTOR_HANDLE_REACH;
  if (near(g.start, sx, sy, r)) return { kind: "start" };
  if (near(g.end, sx, sy, r)) return { kind: "end" };
  const wp = g.waypoints.findIndex((p) => near(p, sx, sy, r));
  if (wp >= 0) return { kind: "wp", index: wp };
  const mid = g.midpoints.find((p) => near(p, sx, sy, r));
  return mid ? { kind: "edge", index: mid.index, x: mid.wx, y: mid.wy } : null;
}
