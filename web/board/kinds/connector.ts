import { polylineDistance } from "../segments";
import type { BoardNode, Point } from "../types";
import { defaultSizeLimits, type KindModule, noAssets } from "./kind";

/** The world points of the line: start, bend points, end; unreadable ones are left out. */
export function connectorPoints(node: BoardNode): Point[] {
  const p = node.props ?? {};
  const pts: Point[] = [];
  const push = (x: unknown, y: unknown) => {
    if (typeof x === "number" && typeof y === "number" && Number.isFinite(x) && Number.isFinite(y)) pts.push({ x, y });
  };
  push(p.startX, p.startY);
  if (Array.isArray(p.waypoints)) for (const w of p.waypoints) if (w && typeof w === "object") push((w as { x: unknown }).x, (w as { y: unknown }).y);
  push(p.endX, p.endY);
  return pts;
}

/** A connector is hit within 8 world units of its line, whatever the zoom. */
const CONNECTOR_REACH = 8;

export const connectorKind: KindModule<"connector"> = {
  type: "connector",
  idPrefix: "conn",
  rotatable: false,
  answerNote: false,
  hasText: false,
  kanban: false,
  assetIds: noAssets,
  absent: { opacity: 1, fontSize: 14 },
  // Connectors are sized by their ends; resizing never applies to them.
  sizeLimits: defaultSizeLimits,
  hits: (node, x, y) => polylineDistance(x, y, connectorPoints(node)) < CONNECTOR_REACH,
};
