import type { BoardNode, PatchEntry, Scene, UndoPatch } from "../types";
import type { NodeIndex } from "./nodeIndex";
import { deepCopy } from "./recorder";

/**
 * Applies a step backwards (undo) or forwards (redo) to the scene's node array in place.
 * Every node put into the scene is a fresh copy: the patch's own objects stay in the history
 * untouched, so later in-place edits of the scene cannot rewrite what undo and redo restore.
 * The background is the caller's business.
 */
export function applyPatchToNodes(scene: Scene, patch: UndoPatch, reverse: boolean, index: NodeIndex): void {
  const p = patch.nodes;
  const toInsert = reverse ? p.removed : p.added;
  const toDelete = reverse ? p.added : p.removed;
  const order = reverse ? p.orderBefore : p.orderAfter;
  const nodes = scene.nodes;

  if (toInsert.length === 0 && toDelete.length === 0 && !order) {
    // Field edits only: the array keeps its structure, so each node is swapped where it stands.
    for (const u of p.updated) {
      const state = reverse ? u.before : u.after;
      const i = index.indexOf(state.id);
      if (i >= 0) nodes[i] = deepCopy(state);
    }
    return;
  }

  const deleteIds = new Set(toDelete.map((e) => e.node.id));
  const replacement = new Map<string, BoardNode>();
  for (const u of p.updated) {
    const state = reverse ? u.before : u.after;
    replacement.set(state.id, state);
  }
  const kept: BoardNode[] = [];
  for (const n of nodes) {
    if (n && deleteIds.has(n.id)) continue;
    const r = n ? replacement.get(n.id) : undefined;
    kept.push(r ? deepCopy(r) : n);
  }

  // Inserting in ascending index, each at min(index, current length), is a single merge.
  const inserts: PatchEntry[] = [...toInsert].sort((a, b) => a.index - b.index);
  let merged: BoardNode[] = [];
  let k = 0;
  for (const n of kept) {
    while (k < inserts.length && inserts[k].index <= merged.length) merged.push(deepCopy(inserts[k++].node));
    merged.push(n);
  }
  while (k < inserts.length) merged.push(deepCopy(inserts[k++].node));

  if (order) {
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
    merged = out;
  }

  for (let i = 0; i < merged.length; i++) nodes[i] = merged[i];
  nodes.length = merged.length;
  index.invalidate();
}
