// R-tree of node boxes, cached per node array and brought up to date per revision: from the ids a change
// names when the caller knows them or the scene's journal has them, else by comparing every node. The renderer asks it which nodes meet the
// view and the input asks it what lies under the pointer, so neither walks the scene.

import RBush from "rbush";
import type { BoardNode, Bounds } from "../../board/types";
import { drawOrder, orderPositions, scenePositions } from "../drawOrder";
import { sceneDelta } from "../sceneJournal";
import { nodeBox } from "./bounds";

export interface IndexItem extends Bounds {
  node: BoardNode;
}

/**
 * What changed between two revisions: the ids of every node added, removed or changed from `fromRev` to the
 * revision asked for, and how to find a node by id in the live array (absent: removed).
 */
export interface SceneChange {
  fromRev: number;
  ids: readonly string[];
  nodeOf: (id: string) => BoardNode | undefined;
}

interface IndexEntry {
  rev: number;
  tree: RBush<IndexItem>;
  items: Map<string, IndexItem>;
}

const cache = new WeakMap<readonly BoardNode[], IndexEntry>();

function itemOf(node: BoardNode): IndexItem {
  // Written out rather than spread: a board's load builds one per node, and the spread cost twice the rest.
  const box = nodeBox(node);
  return { minX: box.minX, minY: box.minY, maxX: box.maxX, maxY: box.maxY, node };
}

function sameBox(a: Bounds, b: Bounds): boolean {
  return a.minX === b.minX && a.minY === b.minY && a.maxX === b.maxX && a.maxY === b.maxY;
}

/** Puts one node's item right; the first node of a duplicated id (a damaged file) is the one indexed. */
function refresh(entry: IndexEntry, id: string, node: BoardNode | undefined): void {
  const old = entry.items.get(id);
  if (!node) {
    if (old) {
      entry.tree.remove(old);
      entry.items.delete(id);
    }
    return;
  }
  const item = itemOf(node);
  if (old && sameBox(old, item)) {
    old.node = node;
    return;
  }
  if (old) entry.tree.remove(old);
  entry.tree.insert(item);
  entry.items.set(id, item);
}

function firstById(nodes: readonly BoardNode[]): Map<string, BoardNode> {
  const byId = new Map<string, BoardNode>();
  for (const n of nodes) if (n && typeof n.id === "string" && !byId.has(n.id)) byId.set(n.id, n);
  return byId;
}

/** Adds the item of a node unless its id has one: the first node of a duplicated id is the one indexed. */
function addFirst(items: Map<string, IndexItem>, n: BoardNode | undefined): void {
  if (n && typeof n.id === "string" && !items.has(n.id)) items.set(n.id, itemOf(n));
}

/** The index of items gathered, bulk-loaded at once. */
function entryOf(items: Map<string, IndexItem>, rev: number): IndexEntry {
  const tree = new RBush<IndexItem>();
  tree.load([...items.values()]);
  return { rev, tree, items };
}

function build(nodes: readonly BoardNode[], rev: number): IndexEntry {
  // One pass, as firstById would give them: a board's load waits for this.
  const items = new Map<string, IndexItem>();
  for (const n of nodes) addFirst(items, n);
  return entryOf(items, rev);
}

function resync(entry: IndexEntry, nodes: readonly BoardNode[]): void {
  const byId = firstById(nodes);
  for (const [id, node] of byId) {
    const old = entry.items.get(id);
    if (old && old.node === node && sameBox(old, nodeBox(node))) continue;
    refresh(entry, id, node);
  }
  for (const id of [...entry.items.keys()]) if (!byId.has(id)) refresh(entry, id, undefined);
}

function indexFor(nodes: readonly BoardNode[], rev: number, change?: SceneChange): IndexEntry {
  const entry = cache.get(nodes);
  if (entry && entry.rev === rev) return entry;
  if (!entry) {
    const fresh = build(nodes, rev);
    cache.set(nodes, fresh);
    return fresh;
  }
  const delta = change?.fromRev === entry.rev ? null : sceneDelta(nodes, entry.rev, rev);
  if (change?.fromRev === entry.rev) for (const id of new Set(change.ids)) refresh(entry, id, change.nodeOf(id));
  else if (!delta) resync(entry, nodes);
  else {
    const at = scenePositions(nodes, rev);
    for (const id of delta.ids) {
      const i = at.get(id);
      refresh(entry, id, i === undefined ? undefined : nodes[i]);
    }
  }
  entry.rev = rev;
  return entry;
}

/**
 * Builds the index of a node array at a revision a slice at a time, ahead of the first search: on a board of 100,000
 * nodes making its items held the page for a few hundred milliseconds in one task. `advance` works for about `ms`
 * (the bulk load of the items at the end is one step) and answers true once the array has an index, made here or
 * by a search meanwhile. The array must not change until then: a caller whose scene moved on drops the job.
 */
export function spatialIndexInSlices(nodes: readonly BoardNode[], rev: number): { advance(ms: number): boolean } {
  const items = new Map<string, IndexItem>();
  let next = 0;
  return {
    advance(ms: number): boolean {
      if (cache.has(nodes)) {
        indexFor(nodes, rev);
        return true;
      }
      const deadline = performance.now() + ms;
      while (next < nodes.length) {
        addFirst(items, nodes[next++]);
        if (next % 256 === 0 && next < nodes.length && performance.now() >= deadline) return false;
      }
      cache.set(nodes, entryOf(items, rev));
      return true;
    },
  };
}

/**
 * Builds or updates the index of this node array for a revision ahead of the first search, so that loading a
 * board pays for the bulk load instead of the first pan or click.
 */
export function warmSpatialIndex(nodes: readonly BoardNode[], rev: number, change?: SceneChange): void {
  indexFor(nodes, rev, change);
}

/** Index items whose boxes meet the world rectangle; cached per node array when a revision is given. */
export function spatialSearch(nodes: readonly BoardNode[], rect: Bounds, rev?: number, change?: SceneChange): IndexItem[] {
  if (rev === undefined) return build(nodes, 0).tree.search(rect);
  return indexFor(nodes, rev, change).tree.search(rect);
}

/** Place of each id in the draw order (0 at the bottom); cached with the draw order of the revision. */
export function drawPositions(nodes: readonly BoardNode[], rev?: number): Map<string, number> {
  return orderPositions(drawOrder(nodes, rev));
}
