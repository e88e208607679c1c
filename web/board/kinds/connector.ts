import { nodeConnectorPath } from "../connectorPath";
import { polylineDistance, segmentsMeet } from "../segments";
import type { BoardNode, Bounds, Point } from "../types";
import { defaultSizeLimits, type EditableText, type KindModule, noAssets, PLAIN_TEXT_EDIT } from "./kind";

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

const LABEL_EDIT: EditableText = { ...PLAIN_TEXT_EDIT, field: "label", readsWhenLocked: false };

export const connectorKind: KindModule<"connector"> = {
  type: "connector",
  idPrefix: "conn",
  rotatable: false,
  answerNote: null,
  hasText: false,
  textEdit: () => LABEL_EDIT,
  kanban: null,
  toolbarSections: { text: "plain", appearance: { fill: false, border: true, opacity: true, media: false }, content: true, arrange: true, common: true },
  zBand: "connector",
  assetIds: noAssets,
  absent: { opacity: 1, fontSize: 14 },
  // Connectors are sized by their ends; resizing never applies to them.
  sizeLimits: defaultSizeLimits,
  hits: (node, x, y) => polylineDistance(x, y, nodeConnectorPath(node)) < CONNECTOR_REACH,
  inMarquee: marqueeTakesConnector,
};

/** A marquee takes a connector by its straight start–end segment: an end inside it or the segment crossing it. */
function marqueeTakesConnector(node: BoardNode, r: Bounds): boolean {
  const pts = connectorPoints(node);
  if (pts.length < 2) return false;
  const a = pts[0];
  const b = pts[pts.length - 1];
  const inside = (p: Point) => p.x >= r.minX && p.x <= r.maxX && p.y >= r.minY && p.y <= r.maxY;
  if (inside(a) || inside(b)) return true;
  const c = [{ x: r.minX, y: r.minY }, { x: r.maxX, y: r.minY }, { x: r.maxX, y: r.maxY }, { x: r.minX, y: r.maxY }];
  return c.some((p, i) => segmentsMeet(a, b, p, c[(i + 1) % 4]));
}

export const BASIC_CAPS = ["none", "roundedArrow", "arcArrow", "openArrow", "filledArrow"] as const;
export const CAPS = [
  ...BASIC_CAPS,
  "arrow",
  "filledRhombus",
  "rhombus",
  "filledCircle",
  "circle",
  "erdOne",
  "erdMany",
  "erdOneOrMany",
  "erdOnlyOne",
  "erdZeroOrMany",
  "erdZeroOrOne",
] as const;
export type CapName = (typeof CAPS)[number];

const CAP_ALIASES: Readonly<Record<string, CapName>> = {
  triangle: "filledArrow",
  diamond: "rhombus",
  filledDiamond: "filledRhombus",
  bar: "erdOne",
};

/** A stored cap name in today's words: older names are read as their successors, an empty one as the default. */
export function normalizeCap(name: unknown, fallback: string): string {
  if (typeof name !== "string" || name === "") return fallback;
  return Object.hasOwn(CAP_ALIASES, name) ? CAP_ALIASES[name] : name;
}

export type PathType = "straight" | "elbow" | "bezier";

export function normalizePathType(v: unknown): PathType {
  if (v === "curve" || v === "bezier") return "bezier";
  return v === "elbow" ? "elbow" : "straight";
}
