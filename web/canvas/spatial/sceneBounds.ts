// The world box around every node (what the far picture fits), cached per node array and brought forward from
// the scene's journal: while every edge of the box keeps a node that reaches it, the box is what the changed nodes
// widen it to, so only those are looked at.

import { nodeWorldBounds, worldBounds } from "../../board/geometry";
import type { BoardNode, Bounds } from "../../board/types";
import { scenePositions } from "../drawOrder";
import { sceneDelta } from "../sceneJournal";

interface BoundsEntry {
  rev: number;
  bounds: Bounds | null;
  /** The ids of the nodes whose boxes reach the left, top, right and bottom edge; null when it cannot be kept. */
  edges: [Set<string>, Set<string>, Set<string>, Set<string>] | null;
}

const cache = new WeakMap<readonly BoardNode[], BoundsEntry>();

function boxOf(n: BoardNode): [number, number, number, number] {
  const b = nodeWorldBounds(n);
  return [b.x, b.y, b.x + b.w, b.y + b.h];
}

/** Widens the entry by one node's box, noting it on the edges it reaches; false when the box is not finite. */
function widen(entry: BoundsEntry, n: BoardNode): boolean {
  const box = boxOf(n);
  const b = entry.bounds!;
  const edges = entry.edges!;
  const now = [b.minX, b.minY, b.maxX, b.maxY];
  for (let side = 0; side < 4; side++) {
    const v = box[side];
    if (!Number.isFinite(v)) return false;
    const beyond = side < 2 ? v < now[side] : v > now[side];
    if (beyond) {
      now[side] = v;
      edges[side] = new Set([n.id]);
    } else if (v === now[side]) edges[side].add(n.id);
  }
  entry.bounds = { minX: now[0], minY: now[1], maxX: now[2], maxY: now[3] };
  return true;
}

/**
 * The box and the nodes on its edges in one pass, each node's box looked at once: this looks at every node of a
 * board. A box that is not finite leaves the entry without edges, and its bounds as `worldBounds` gives them.
 */
function walk(nodes: readonly BoardNode[], rev: number): BoundsEntry {
  if (nodes.length === 0) return { rev, bounds: null, edges: null };
  const edges: [Set<string>, Set<string>, Set<string>, Set<string>] = [new Set(), new Set(), new Set(), new Set()];
  let minX = Infinity, minY = Infinity, maxX = -Infinity, maxY = -Infinity;
  for (const n of nodes) {
    const b = nodeWorldBounds(n);
    const right = b.x + b.w;
    const bottom = b.y + b.h;
    if (!(Number.isFinite(b.x) && Number.isFinite(b.y) && Number.isFinite(right) && Number.isFinite(bottom))) {
      return { rev, bounds: worldBounds(nodes), edges: null };
    }
    if (b.x < minX) {
      minX = b.x;
      edges[0].clear();
    }
    if (b.x === minX) edges[0].add(n.id);
    if (b.y < minY) {
      minY = b.y;
      edges[1].clear();
    }
    if (b.y === minY) edges[1].add(n.id);
    if (right > maxX) {
      maxX = right;
      edges[2].clear();
    }
    if (right === maxX) edges[2].add(n.id);
    if (bottom > maxY) {
      maxY = bottom;
      edges[3].clear();
    }
    if (bottom === maxY) edges[3].add(n.id);
  }
  return { rev, bounds: { minX, minY, maxX, maxY }, edges };
}

/**
 * Brings the entry forward over the changed nodes alone. A changed node leaves the edges it was on and widens the
 * box again by where it is now, which puts it back on those it still reaches; an edge that no node holds any more
 * (its only node moved inward or went) is not known without a walk. A node dragged along the board's edge, or off
 * an edge it shares with others, so costs what the node costs.
 */
function carryForward(entry: BoundsEntry, nodes: readonly BoardNode[], rev: number): boolean {
  const delta = entry.edges && entry.bounds ? sceneDelta(nodes, entry.rev, rev) : null;
  if (!delta) return false;
  const at = scenePositions(nodes, rev);
  // With repeated ids one id may stand for a node that did not change.
  if (at.size !== nodes.length) return false;
  const edges = entry.edges!;
  for (const id of delta.ids) for (const side of edges) side.delete(id);
  for (const id of delta.ids) {
    const i = at.get(id);
    if (i !== undefined && !widen(entry, nodes[i])) return false;
  }
  // The caller walks the board instead, replacing this entry.
  if (edges.some((side) => side.size === 0)) return false;
  entry.rev = rev;
  return true;
}

/** The same box as `worldBounds` over the nodes, for a scene revision. */
export function sceneWorldBounds(nodes: readonly BoardNode[], rev: number): Bounds | null {
  const hit = cache.get(nodes);
  if (hit && (hit.rev === rev || carryForward(hit, nodes, rev))) return hit.bounds;
  const entry = walk(nodes, rev);
  cache.set(nodes, entry);
  return entry.bounds;
}
