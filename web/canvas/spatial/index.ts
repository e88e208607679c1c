// R-tree of node boxes, cached per node array and brought up to date incrementally per revision.
// The renderer asks it which nodes meet the view, so panning never walks the scene.

import RBush from "rbush";
import type { BoardNode, Bounds } from "../../board/types";
import { drawOrder } from "../drawOrder";
import { nodeBox } from "./bounds";

export interface IndexItem extends Bounds {
  node: BoardNode;
  /** Position in the draw order. */
  order: number;
  /** Position in the scene's node array. */
  inputOrder: number;
}

interface IndexEntry {
  rev: number;
  tree: RBush<IndexItem>;
  items: Map<string, IndexItem>;
}

const cache = new WeakMap<readonly BoardNode[], IndexEntry>();

function sameItem(a: IndexItem, b: Omit<IndexItem, "node"> & { node: BoardNode }): boolean {
  return (
    a.node === b.node && a.order === b.order && a.inputOrder === b.inputOrder &&
    a.minX === b.minX && a.minY === b.minY && a.maxX === b.maxX && a.maxY === b.maxY
  );
}

function freshItems(nodes: readonly BoardNode[], rev: number | undefined): IndexItem[] {
  const order = drawOrder(nodes, rev);
  const orderIndex = new Map<string, number>();
  order.forEach((n, i) => orderIndex.set(n.id, i));
  return nodes.map((node, inputOrder) => ({ ...nodeBox(node), node, order: orderIndex.get(node.id) ?? inputOrder, inputOrder }));
}

function indexFor(nodes: readonly BoardNode[], rev: number): IndexEntry {
  const entry = cache.get(nodes);
  if (entry && entry.rev === rev) return entry;
  const items = freshItems(nodes, rev);
  if (!entry) {
    const tree = new RBush<IndexItem>();
    tree.load(items);
    const fresh: IndexEntry = { rev, tree, items: new Map(items.map((i) => [i.node.id, i])) };
    cache.set(nodes, fresh);
    return fresh;
  }
  const present = new Set<string>();
  for (const item of items) {
    const id = item.node.id;
    if (present.has(id)) continue;
    present.add(id);
    const old = entry.items.get(id);
    if (old && sameItem(old, item)) continue;
    if (old) entry.tree.remove(old);
    entry.tree.insert(item);
    entry.items.set(id, item);
  }
  for (const [id, item] of entry.items) {
    if (present.has(id)) continue;
    entry.tree.remove(item);
    entry.items.delete(id);
  }
  entry.rev = rev;
  return entry;
}

/** Index items whose boxes meet the world rectangle; cached per node array when a revision is given. */
export function spatialSearch(nodes: readonly BoardNode[], rect: Bounds, rev?: number): IndexItem[] {
  if (rev === undefined) {
    const tree = new RBush<IndexItem>();
    tree.load(freshItems(nodes, undefined));
    return tree.search(rect);
  }
  return indexFor(nodes, rev).tree.search(rect);
}
