// How attached connector ends stay on their nodes when the nodes move or change their box. Runs inside a
// commit on the draft.

import type { DraftTools } from "../editor/recorder";
import { finiteOr, localToWorld, nodeBounds, worldToLocal } from "../geometry";
import type { Anchor, AnchorSide, BoardNode, Point } from "../types";

type End = "start" | "end";
const ENDS: readonly End[] = ["start", "end"];

const clamp01 = (v: number) => Math.min(1, Math.max(0, v));

/** An anchor's point on the node's unrotated box, turned with the node about its centre. */
export function anchorWorldPoint(node: BoardNode, anchor: Anchor): Point {
  const b = nodeBounds(node);
  const t = clamp01(finiteOr(anchor.t, 0.5));
  switch (anchor.side) {
    case "n":
      return localToWorld(node, t * b.w, 0);
    case "s":
      return localToWorld(node, t * b.w, b.h);
    case "w":
      return localToWorld(node, 0, t * b.h);
    default:
      return localToWorld(node, b.w, t * b.h);
  }
}

/** The anchor on the node's border nearest to a world point. */
export function nearestAnchor(node: BoardNode, wx: number, wy: number): Anchor {
  const b = nodeBounds(node);
  const p = worldToLocal(node, wx, wy);
  let px = p.x;
  let py = p.y;
  if (px >= 0 && px <= b.w && py >= 0 && py <= b.h) {
    // Inside: onto the nearest side, ties in the order left, right, top, bottom.
    const d = [px, b.w - px, py, b.h - py];
    const i = d.indexOf(Math.min(...d));
    if (i === 0) px = 0;
    else if (i === 1) px = b.w;
    else if (i === 2) py = 0;
    else py = b.h;
  } else {
    px = Math.min(b.w, Math.max(0, px));
    py = Math.min(b.h, Math.max(0, py));
  }
  const sides: [AnchorSide, number][] = [["n", py], ["s", b.h - py], ["w", px], ["e", b.w - px]];
  let side: AnchorSide = "n";
  let best = Infinity;
  for (const [s, dist] of sides) if (dist < best) [side, best] = [s, dist];
  const t = side === "n" || side === "s" ? (b.w === 0 ? 0.5 : px / b.w) : b.h === 0 ? 0.5 : py / b.h;
  return { side, t };
}

function str(v: unknown): string | null {
  return typeof v === "string" && v !== "" ? v : null;
}

/** Refits a connector's stored box to its ends and bend points. */
export function refitConnector(c: BoardNode): void {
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
export function reanchorAround(tools: DraftTools, liveNodes: readonly BoardNode[], ids: ReadonlySet<string>): () => void {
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
      refitConnector(c);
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
  refitConnector(c);
}
