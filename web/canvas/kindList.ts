// The nodes of some kinds, in scene order, for the layers that follow them (kanban badges, web cards). Cached per
// node array and revision and brought forward from the scene's journal: a revision that touched no node of those
// kinds and moved no record keeps the same list, without a walk over the board.

import type { BoardNode } from "../board/types";
import { scenePositions } from "./drawOrder";
import { sceneDelta } from "./sceneJournal";

interface KindList {
  rev: number;
  list: readonly BoardNode[];
  ids: ReadonlySet<string>;
}

const cache = new WeakMap<readonly BoardNode[], Map<string, KindList>>();

function holds(entry: KindList, nodes: readonly BoardNode[], rev: number, kinds: readonly string[]): boolean {
  const delta = sceneDelta(nodes, entry.rev, rev);
  if (!delta || delta.reordered) return false;
  if (delta.ids.size === 0) return true;
  const at = scenePositions(nodes, rev);
  // With repeated ids a changed record may hide behind an unchanged one of the same id.
  if (at.size !== nodes.length) return false;
  for (const id of delta.ids) {
    if (entry.ids.has(id)) return false;
    const i = at.get(id);
    if (i !== undefined && kinds.includes(nodes[i].type)) return false;
  }
  return true;
}

/** The nodes whose type is one of `kinds`, in scene order; the same array while none of them changed. */
export function nodesOfKinds(nodes: readonly BoardNode[], rev: number, kinds: readonly string[]): readonly BoardNode[] {
  let lists = cache.get(nodes);
  if (!lists) cache.set(nodes, (lists = new Map()));
  const key = kinds.join(" ");
  const hit = lists.get(key);
  if (hit && (hit.rev === rev || holds(hit, nodes, rev, kinds))) {
    hit.rev = rev;
    return hit.list;
  }
  const list = nodes.filter((n) => kinds.includes(n.type));
  lists.set(key, { rev, list, ids: new Set(list.map((n) => n.id)) });
  return list;
}
