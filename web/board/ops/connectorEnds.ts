// How attached connector ends stay on their nodes when the nodes move or change their box. Runs inside a
// commit on the draft.

import type { DraftTools } from "../editor/recorder";
import { finiteOr, localToWorld, nodeBounds, worldToLocal } from "../geometry";
import { isAiAnswer } from "../kinds/registry";
import type { Anchor, AnchorSide, BoardNode, Point, Rect } from "../types";

type End = "start" | "end";
const ENDS: readonly End[] = ["start", "end"];

const clamp01 = (v: number) => Math.min(1, Math.max(0, v));

/** The box, in the node's own unrotated frame (origin at its top-left), that connector ends attach to. */
interface LocalBox {
  w: number;
  /** The attachment height: an AI answer note attaches to its collapsed header. */
  h: number;
  /** The full height, where an answer note's bottom side lies. */
  fullH: number;
}

const ANSWER_HEADER = 96;

function localBox(node: BoardNode): LocalBox {
  const b = nodeBounds(node);
  const h = isAiAnswer(node) ? Math.min(ANSWER_HEADER, Math.max(1, b.h)) : b.h;
  return { w: b.w, h, fullH: b.h };
}

/** The node's attachment box in world coordinates, unrotated. */
export function attachBox(node: BoardNode): Rect {
  const b = nodeBounds(node);
  return { x: b.x, y: b.y, w: b.w, h: localBox(node).h };
}

/** An anchor's point in the node's unrotated frame (offset from its top-left corner). */
export function anchorPoint(node: BoardNode, anchor: Anchor): Point {
  const b = localBox(node);
  const t = clamp01(finiteOr(anchor.t, 0.5));
  switch (anchor.side) {
    case "n":
      return { x: t * b.w, y: 0 };
    case "s":
      return { x: t * b.w, y: isAiAnswer(node) ? b.fullH : b.h };
    case "w":
      return { x: 0, y: t * b.h };
    default:
      return { x: b.w, y: t * b.h };
  }
}

/** An anchor's point on the node, turned with the node about its centre. */
export function anchorWorldPoint(node: BoardNode, anchor: Anchor): Point {
  const p = anchorPoint(node, anchor);
  return localToWorld(node, p.x, p.y);
}

/** The point of the box's border nearest to a local point: inside, onto the nearest side (left, right, top, bottom on ties). */
function nearestBorderPoint(b: LocalBox, px: number, py: number): Point {
  if (px >= 0 && px <= b.w && py >= 0 && py <= b.h) {
    const d = [px, b.w - px, py, b.h - py];
    const i = d.indexOf(Math.min(...d));
    if (i === 0) return { x: 0, y: py };
    if (i === 1) return { x: b.w, y: py };
    if (i === 2) return { x: px, y: 0 };
    return { x: px, y: b.h };
  }
  return { x: Math.min(b.w, Math.max(0, px)), y: Math.min(b.h, Math.max(0, py)) };
}

const ratio = (v: number, span: number) => (span === 0 ? 0.5 : v / span);

function nearestAnswerAnchor(b: LocalBox, px: number, py: number): Anchor {
  const cx = Math.min(b.w, Math.max(0, px));
  const cy = Math.min(b.h, Math.max(0, py));
  const candidates: [Anchor, number][] = [
    [{ side: "n", t: ratio(cx, b.w) }, Math.hypot(px - cx, py)],
    [{ side: "s", t: ratio(cx, b.w) }, Math.hypot(px - cx, py - b.fullH)],
    [{ side: "w", t: ratio(cy, b.h) }, Math.hypot(px, py - cy)],
    [{ side: "e", t: ratio(cy, b.h) }, Math.hypot(px - b.w, py - cy)],
  ];
  let best = candidates[0];
  for (const c of candidates) if (c[1] < best[1]) best = c;
  return best[0];
}

/** The anchor on the node's border nearest to a world point. */
export function nearestAnchor(node: BoardNode, wx: number, wy: number): Anchor {
  const b = localBox(node);
  const local = worldToLocal(node, wx, wy);
  if (isAiAnswer(node)) return nearestAnswerAnchor(b, local.x, local.y);
  const p = nearestBorderPoint(b, local.x, local.y);
  const sides: [AnchorSide, number][] = [["n", p.y], ["s", b.h - p.y], ["w", p.x], ["e", b.w - p.x]];
  let side: AnchorSide = "n";
  let best = Infinity;
  for (const [s, dist] of sides) if (dist < best) [side, best] = [s, dist];
  return { side, t: side === "n" || side === "s" ? ratio(p.x, b.w) : ratio(p.y, b.h) };
}

/** The world point on the node's border nearest to a world point. */
export function snapToBorder(node: BoardNode, wx: number, wy: number): Point {
  if (isAiAnswer(node)) return anchorWorldPoint(node, nearestAnchor(node, wx, wy));
  const local = worldToLocal(node, wx, wy);
  const p = nearestBorderPoint(localBox(node), local.x, local.y);
  return localToWorld(node, p.x, p.y);
}

/** Where the ray from the attachment box's centre towards a world point leaves the box. */
export function borderPointToward(node: BoardNode, wx: number, wy: number): Point {
  const b = localBox(node);
  const local = worldToLocal(node, wx, wy);
  const cx = b.w / 2;
  const cy = b.h / 2;
  const dx = local.x - cx;
  const dy = local.y - cy;
  if (isAiAnswer(node)) {
    let side: AnchorSide;
    if (dx === 0 && dy === 0) side = "n";
    else if (Math.abs(dx) >= Math.abs(dy)) side = dx >= 0 ? "e" : "w";
    else side = dy >= 0 ? "s" : "n";
    const t = side === "n" || side === "s" ? ratio(local.x, b.w) : ratio(local.y, b.h);
    return anchorWorldPoint(node, { side, t: clamp01(t) });
  }
  if (Math.abs(dx) < 0.000001 && Math.abs(dy) < 0.000001) return localToWorld(node, cx, 0);
  const f = Math.min(Math.abs(dx) > 0 ? cx / Math.abs(dx) : Infinity, Math.abs(dy) > 0 ? cy / Math.abs(dy) : Infinity);
  return localToWorld(node, cx + dx * f, cy + dy * f);
}

export interface AutoEnd {
  point: Point;
  side: AnchorSide;
}

/** The sides of two nodes that face each other, with their middle points. */
export function autoAnchors(a: BoardNode, b: BoardNode): { start: AutoEnd; end: AutoEnd } {
  const centre = (n: BoardNode) => {
    const box = attachBox(n);
    return { x: box.x + box.w / 2, y: box.y + box.h / 2 };
  };
  const ca = centre(a);
  const cb = centre(b);
  const facing = (from: Point, to: Point): AnchorSide => {
    const dx = to.x - from.x;
    const dy = to.y - from.y;
    if (Math.abs(dx) >= Math.abs(dy)) return dx >= 0 ? "e" : "w";
    return dy >= 0 ? "s" : "n";
  };
  const end = (n: BoardNode, side: AnchorSide): AutoEnd => ({ point: anchorWorldPoint(n, { side, t: 0.5 }), side });
  return { start: end(a, facing(ca, cb)), end: end(b, facing(cb, ca)) };
}

function str(v: unknown): string | null {
  return typeof v === "string" && v !== "" ? v : null;
}

/** Sets a connector's stored box to its ends and bend points. */
export function connectorBounds(c: BoardNode): void {
  const b = nodeBounds(c);
  c.x = b.x;
  c.y = b.y;
  c.width = b.w;
  c.height = b.h;
}

/** Connectors with an end attached to one of the ids, with which ends. */
export function attachedEnds(nodes: readonly BoardNode[], ids: ReadonlySet<string>): Map<string, End[]> {
  const out = new Map<string, End[]>();
  for (const n of nodes) {
    if (n.type !== "connector") continue;
    const ends = ENDS.filter((e) => {
      const id = str(n.props?.[`${e}Id`]);
      return id !== null && ids.has(id);
    });
    if (ends.length) out.set(n.id, ends);
  }
  return out;
}

/**
 * Notes, for every end attached to one of the nodes, the anchor nearest to where it is now; the returned
 * function, called after the nodes changed, puts each end on that anchor of its changed node.
 */
export function reanchorAround(tools: Pick<DraftTools, "node">, liveNodes: readonly BoardNode[], ids: ReadonlySet<string>): () => void {
  const noted: { conn: string; end: End; node: string; anchor: Anchor }[] = [];
  for (const [connId, ends] of attachedEnds(liveNodes, ids)) {
    const c = tools.node(connId);
    if (!c) continue;
    for (const end of ends) {
      const node = tools.node(String(c.props[`${end}Id`]));
      if (!node || node.type === "connector") continue;
      const at = nearestAnchor(node, finiteOr(c.props[`${end}X`]), finiteOr(c.props[`${end}Y`]));
      noted.push({ conn: connId, end, node: node.id, anchor: at });
    }
  }
  return () => {
    for (const { conn, end, node, anchor } of noted) {
      const c = tools.node(conn);
      const n = tools.node(node);
      if (!c || !n) continue;
      const p = anchorWorldPoint(n, anchor);
      c.props[`${end}X`] = p.x;
      c.props[`${end}Y`] = p.y;
      c.props[`${end}Attach`] = { side: anchor.side, t: anchor.t };
      connectorBounds(c);
    }
  };
}

/**
 * Shifts a connector by (dx, dy) as a member of a moved set (`inside`) or as an outsider attached to moved
 * nodes: an end moves unless it is held by a node that stays; the bend points move when both ends do.
 */
export function shiftConnector(c: BoardNode, moved: ReadonlySet<string>, inside: boolean, dx: number, dy: number, exists: (id: string) => boolean): void {
  const moves = (end: End) => {
    const id = str(c.props[`${end}Id`]);
    const held = id !== null && exists(id);
    return inside ? !held || moved.has(id!) : held && moved.has(id!);
  };
  const startMoves = moves("start");
  const endMoves = moves("end");
  if (!startMoves && !endMoves) return;
  for (const [end, go] of [["start", startMoves], ["end", endMoves]] as const) {
    if (!go) continue;
    c.props[`${end}X`] = finiteOr(c.props[`${end}X`]) + dx;
    c.props[`${end}Y`] = finiteOr(c.props[`${end}Y`]) + dy;
  }
  const wps = c.props.waypoints;
  if (startMoves && endMoves && Array.isArray(wps)) {
    c.props.waypoints = (wps as Point[]).map((w) => (w && typeof w === "object" ? { ...w, x: finiteOr(w.x) + dx, y: finiteOr(w.y) + dy } : w));
  }
  connectorBounds(c);
}

export interface AttachPoint {
  x: number;
  y: number;
  nodeId: string | null;
}

/**
 * The nearest point a connector end can attach to within `maxDistance` of a world point, over every node but
 * connectors and the skipped one (the first in scene order on a tie); else the point itself, attached to nothing.
 */
export function nearestAttach(nodes: readonly BoardNode[], x: number, y: number, skipId: string | null, maxDistance: number): AttachPoint {
  let best: AttachPoint = { x, y, nodeId: null };
  let bestD = maxDistance;
  for (const n of nodes) {
    if (n.type === "connector" || n.id === skipId) continue;
    const p = snapToBorder(n, x, y);
    const d = Math.hypot(p.x - x, p.y - y);
    if (d <= bestD && (best.nodeId === null || d < bestD)) {
      best = { x: p.x, y: p.y, nodeId: n.id };
      bestD = d;
    }
  }
  return best;
}
