// Connectors. Routed paths, caps, dashes, jumps and labels belong to the connector graphics; this draws the
// line through its ends and bend points so every board shows its connections.

import { Container, Graphics } from "pixi.js";
import type { BoardNode, Point } from "../../board/types";
import { hexOr } from "../colors";
import { resolveColor, themeTextColor } from "../contentColors";
import { polylineDistance } from "../spatial/segments";
import { type BuildContext, num } from "./common";
import type { NodeKindView } from "./kind";

/** The world points of the line: start, bend points, end; unreadable ones are left out. */
export function connectorPoints(node: BoardNode): Point[] {
  const p = node.props;
  const pts: Point[] = [];
  const push = (x: unknown, y: unknown) => {
    if (typeof x === "number" && typeof y === "number" && Number.isFinite(x) && Number.isFinite(y)) pts.push({ x, y });
  };
  push(p.startX, p.startY);
  if (Array.isArray(p.waypoints)) for (const w of p.waypoints) if (w && typeof w === "object") push((w as { x: unknown }).x, (w as { y: unknown }).y);
  push(p.endX, p.endY);
  return pts;
}

function build(node: BoardNode, root: Container, _body: Container | null, _ctx: BuildContext): void {
  const p = node.props;
  const pts = connectorPoints(node).map((q) => ({ x: q.x - node.x, y: q.y - node.y }));
  if (pts.length < 2) return;
  const g = new Graphics();
  g.label = "nookpane-connector";
  g.moveTo(pts[0].x, pts[0].y);
  for (const q of pts.slice(1)) g.lineTo(q.x, q.y);
  g.stroke({ width: Math.max(1, num(p.strokeWidth, 2)), color: hexOr(resolveColor(p.strokeSlot, p.stroke, themeTextColor()), 0x1a1a1a), cap: "round", join: "round" });
  root.addChild(g);
}

/** A connector is hit within 8 world units of its line, whatever the zoom. */
const CONNECTOR_REACH = 8;

export const connectorView: NodeKindView = {
  hasBody: false,
  buildFull: build,
  hits: (node, x, y) => polylineDistance(x, y, connectorPoints(node)) < CONNECTOR_REACH,
};
