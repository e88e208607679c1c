import type { BoardNode, OrderWindow, PatchEntry, Scene, UndoPatch } from "../types";
import type { NodeIndex } from "./nodeIndex";
import { deepCopy, keptOrderChanged } from "./recorder";

/** Whether the array holds the ids the step left (or, undone, found) between its unchanged ends. */
function inStepOrder(merged: readonly BoardNode[], o: OrderWindow, reverse: boolean): boolean {
  const mid = reverse ? o.before : o.after;
  if (merged.length - o.suffix - o.prefix !== mid.length) return false;
  for (let k = 0; k < mid.length; k++) if (merged[o.prefix + k]?.id !== mid[k]) return false;
  return true;
}

/** The array put into the step's order: every id the step names at its place, anything else after them. */
function intoStepOrder(merged: BoardNode[], o: OrderWindow, reverse: boolean): BoardNode[] {
  const mid = reverse ? o.before : o.after;
  const end = merged.length - o.suffix;
  const order = [...merged.slice(0, o.prefix).map((n) => n?.id), ...mid, ...merged.slice(Math.max(o.prefix, end)).map((n) => n?.id)];
  const first = new Map<string, BoardNode>();
  for (const n of merged) if (n && !first.has(n.id)) first.set(n.id, n);
  const placed = new Set<BoardNode>();
  const out: BoardNode[] = [];
  for (const id of order) {
    const n = first.get(id);
    if (n && !placed.has(n)) {
      placed.add(n);
      out.push(n);
    }
  }
  for (const n of merged) if (!placed.has(n)) out.push(n);
  return out;
}

/**
 * Applies a step backwards (undo) or forwards (redo) to the scene's node array in place.
 * Every node put into the scene is a fresh copy: the patch's own objects stay in the history
 * untouched, so later in-place edits of the scene cannot rewrite what undo and redo restore.
 * The background is the caller's business. Answers whether records were added, removed or
 * reordered (false when each was swapped where it stood), and whether records that stayed moved.
 */
export function applyPatchToNodes(scene: Scene, patch: UndoPatch, reverse: boolean, index: NodeIndex): { structural: boolean; reordered: boolean } {
  const p = patch.nodes;
  const toInsert = reverse ? p.removed : p.added;
  const toDelete = reverse ? p.added : p.removed;
  const order = p.order;
  const nodes = scene.nodes;
  const mark = index.mark();

  if (toInsert.length === 0 && toDelete.length === 0 && !order) {
    // Field edits only: the array keeps its structure, so each node is swapped where it stands.
    for (const u of p.updated) {
      const state = reverse ? u.before : u.after;
      const i = index.indexOf(state.id);
      if (i >= 0) nodes[i] = deepCopy(state);
    }
    return { structural: false, reordered: false };
  }

  // Positions to drop: an entry's index names its place in the array this patch left behind
  // (added entries) or found (removed entries), which is the state being undone or redone;
  // an entry that does not match there is looked up by id.
  const drop = new Set<number>();
  for (const e of toDelete) {
    let i = nodes[e.index]?.id === e.node.id ? e.index : -1;
    if (i < 0 || drop.has(i)) i = nodes.findIndex((n, j) => n?.id === e.node.id && !drop.has(j));
    if (i >= 0) drop.add(i);
  }

  if (p.updated.length) {
    const replacement = new Map<string, BoardNode>();
    for (const u of p.updated) {
      const state = reverse ? u.before : u.after;
      replacement.set(state.id, state);
    }
    for (let i = 0; i < nodes.length; i++) {
      const r = nodes[i] ? replacement.get(nodes[i].id) : undefined;
      if (r) nodes[i] = deepCopy(r);
    }
  }

  const inserts: PatchEntry[] = [...toInsert].sort((a, b) => a.index - b.index);
  let merged: BoardNode[];
  if (drop.size + inserts.length <= 32) {
    // A few cuts and insertions: native splices beat rebuilding a large array.
    for (const i of [...drop].sort((a, b) => b - a)) nodes.splice(i, 1);
    for (const e of inserts) nodes.splice(Math.min(e.index, nodes.length), 0, deepCopy(e.node));
    merged = nodes;
  } else {
    // Inserting in ascending index, each at min(index, current length), is a single merge.
    merged = [];
    let k = 0;
    for (let i = 0; i < nodes.length; i++) {
      if (drop.has(i)) continue;
      while (k < inserts.length && inserts[k].index <= merged.length) merged.push(deepCopy(inserts[k++].node));
      merged.push(nodes[i]);
    }
    while (k < inserts.length) merged.push(deepCopy(inserts[k++].node));
  }

  const asRecorded = !order || inStepOrder(merged, order, reverse);
  if (!asRecorded) merged = intoStepOrder(merged, order!, reverse);

  if (merged !== nodes) {
    for (let i = 0; i < merged.length; i++) nodes[i] = merged[i];
    nodes.length = merged.length;
  }
  index.invalidate();
  // As recorded, only the step's stretch of the array differs from before.
  if (order && asRecorded) index.repair(mark, order.prefix, reverse ? order.after : order.before, order.suffix);
  return { structural: true, reordered: !!order && keptOrderChanged(order.before, order.after) };
}
