// Stacking order of the scene: roots by zIndex, each container followed by its children.
// Serves stacking, hit testing from the top, the reveal order and line jumps. Pure: no PixiJS here.

import { containerOf } from "../board/containment";
import { livePositions, type NodePositions } from "../board/editor/nodeIndex";
import { finiteOr } from "../board/geometry";
import { kanbanPart } from "../board/kinds/registry";
import { isJournalled, sceneDelta } from "./sceneJournal";

/** The fields of a node that stacking looks at. */
export interface OrderNode {
  id: string;
  type: string;
  zIndex: number;
  parentId?: string | null;
  props?: unknown;
}

function propsOf(node: OrderNode): Record<string, unknown> {
  const p = node.props;
  return p && typeof p === "object" ? (p as Record<string, unknown>) : {};
}

function stringList(v: unknown): string[] {
  return Array.isArray(v) ? v.filter((x): x is string => typeof x === "string") : [];
}

const NO_MEMBERS: readonly string[] = [];

/** The ids a kanban board or list lists as its members, in their order; none for other kinds. */
function memberIds(node: OrderNode): readonly string[] {
  const members = kanbanPart(node.type)?.members;
  return members ? stringList(propsOf(node)[members.prop]) : NO_MEMBERS;
}

function zOf(node: OrderNode): number {
  return finiteOr(node.zIndex, 0);
}

/** An order as computed, with what bringing it forward over a change needs to know of its structure. */
interface BuiltOrder<N extends OrderNode> {
  order: N[];
  /** The roots in their order (by zIndex, then array order). */
  roots: N[];
  /** Every id some node names as its container or as a member, present or not. */
  named: Set<string>;
  /** The ids of nodes something is drawn after as their content. */
  parents: Set<string>;
  /** Whether nodes reachable only through a cycle were put after the roots' trees. */
  cycleTail: boolean;
  /** Each placed node's stacking fields as they were when it was placed, by its place in `order`. */
  keys: OrderKeys;
}

/**
 * What of each node its place depends on besides the array order and which ids exist, kept by place in the order:
 * parallel arrays rather than a text per node, which on a 100,000-node board cost more than building the order.
 */
interface OrderKeys {
  types: string[];
  containers: string[];
  zs: number[];
  /** Joined member ids, only of the nodes that list members. */
  members: Map<string, string>;
}

// Whole zIndex values below this size sort as one number with their place in the list (see `sortByZ`).
const PLACE_BITS = 2 ** 21;
const WHOLE_Z_LIMIT = 2 ** 31;

/**
 * Sorts array indices by their nodes' zIndex, equal ones kept in the list's order (a stable sort). Whole zIndex
 * values (every board the editor writes) sort as numbers `z·2²¹ + place` without a comparator, several times
 * faster on a large board.
 */
function sortByZ(nodes: readonly OrderNode[], at: readonly number[]): number[] {
  let whole = at.length < PLACE_BITS;
  for (let k = 0; whole && k < at.length; k++) {
    const z = zOf(nodes[at[k]]);
    whole = Number.isInteger(z) && Math.abs(z) < WHOLE_Z_LIMIT;
  }
  // Array.prototype.sort is stable.
  if (!whole) return [...at].sort((a, b) => zOf(nodes[a]) - zOf(nodes[b]));
  const packed = new Float64Array(at.length);
  for (let k = 0; k < at.length; k++) packed[k] = zOf(nodes[at[k]]) * PLACE_BITS + k;
  packed.sort();
  const out = new Array<number>(at.length);
  for (let k = 0; k < packed.length; k++) {
    const key = packed[k];
    out[k] = at[key - Math.floor(key / PLACE_BITS) * PLACE_BITS];
  }
  return out;
}

function emptyKeys(): OrderKeys {
  return { types: [], containers: [], zs: [], members: new Map() };
}

function pushKey(keys: OrderKeys, n: OrderNode, container: string | null, members: readonly string[]): void {
  keys.types.push(String(n.type));
  keys.containers.push(container ?? "");
  keys.zs.push(zOf(n));
  if (members.length > 0) keys.members.set(n.id, members.join("\u0000"));
}

/** Whether a node's stacking fields are still those kept for its place. */
function sameKey(keys: OrderKeys, place: number, n: OrderNode): boolean {
  return (
    keys.types[place] === String(n.type) &&
    keys.containers[place] === (containerOf(n) ?? "") &&
    keys.zs[place] === zOf(n) &&
    (keys.members.get(n.id) ?? "") === memberIds(n).join("\u0000")
  );
}

/** The keys of an order whose nodes' stacking fields are all current. */
function keysOf(order: readonly OrderNode[]): OrderKeys {
  const keys = emptyKeys();
  for (const n of order) pushKey(keys, n, containerOf(n), memberIds(n));
  return keys;
}

/**
 * `firstAt` maps each id to the index of its first record (`scenePositions`). Works on array indices: a record's
 * id counts as placed through its first record's index, so repeated ids (a damaged file) still appear once.
 */
function buildOrder<N extends OrderNode>(nodes: readonly N[], firstAt: NodePositions): BuiltOrder<N> {
  return toEnd(buildOrderSteps(nodes, firstAt, never));
}

/** Work that stops (yields) between two of its loop's rounds whenever `due` says so, for `toEnd` or a job. */
type Steps<T> = Generator<void, T, void>;
/** How often the loops below ask whether their time is up. */
const ROUNDS_PER_LOOK = 1024;
const never = () => false;

function toEnd<T>(steps: Steps<T>): T {
  for (;;) {
    const r = steps.next();
    if (r.done) return r.value;
  }
}

/** `buildOrder`, stopping between rounds of its walks over the nodes when `due()`. */
function* buildOrderSteps<N extends OrderNode>(nodes: readonly N[], firstAt: NodePositions, due: () => boolean): Steps<BuiltOrder<N>> {
  const count = nodes.length;
  // With unique ids a record's own index is its first; only a damaged file needs the lookup.
  const unique = firstAt.size === count;
  const first = (i: number) => (unique ? i : firstAt.get(nodes[i].id)!);
  const containers: (string | null)[] = new Array(count);
  const memberLists: (readonly string[])[] = new Array(count);
  const children = new Map<number, number[]>();
  const seenEdges = new Set<string>();
  const isTarget = new Uint8Array(count);
  const named = new Set<string>();
  const addEdge = (from: string, to: string) => {
    if (from === to) return;
    const target = firstAt.get(to);
    const source = firstAt.get(from);
    if (target === undefined || source === undefined) return;
    const key = `${from}\u0000${to}`;
    if (seenEdges.has(key)) return;
    seenEdges.add(key);
    isTarget[target] = 1;
    let list = children.get(source);
    if (!list) children.set(source, (list = []));
    list.push(target);
  };
  for (let i = 0; i < count; i++) {
    if (i % ROUNDS_PER_LOOK === 0 && i > 0 && due()) yield;
    const n = nodes[i];
    const c = containerOf(n);
    containers[i] = c;
    if (c) {
      named.add(c);
      addEdge(c, n.id);
    }
    const members = (memberLists[i] = memberIds(n));
    for (const id of members) {
      named.add(id);
      addEdge(n.id, id);
    }
  }
  for (const [source, list] of children) children.set(source, sortByZ(nodes, list));
  const rootAt: number[] = [];
  for (let i = 0; i < count; i++) if (!isTarget[first(i)]) rootAt.push(i);
  const sortedRoots = sortByZ(nodes, rootAt);

  const out: N[] = [];
  const keys = emptyKeys();
  const placed = new Uint8Array(count);
  const place = (i: number) => {
    placed[first(i)] = 1;
    out.push(nodes[i]);
    pushKey(keys, nodes[i], containers[i], memberLists[i]);
  };
  const walk = (start: number) => {
    if (placed[first(start)]) return;
    // Most nodes hold nothing: they need no stack of their own.
    if (!children.has(first(start))) {
      place(start);
      return;
    }
    // Iterative so that deep containment chains cannot overflow the stack.
    const stack: number[] = [start];
    while (stack.length > 0) {
      const i = stack.pop()!;
      if (placed[first(i)]) continue;
      place(i);
      const kids = children.get(first(i));
      if (kids) for (let k = kids.length - 1; k >= 0; k--) if (!placed[kids[k]]) stack.push(kids[k]);
    }
  };
  for (let k = 0; k < sortedRoots.length; k++) {
    if (k % ROUNDS_PER_LOOK === 0 && k > 0 && due()) yield;
    walk(sortedRoots[k]);
  }
  const treeEnd = out.length;
  // Nodes reachable only through a cycle have no root; they still appear once.
  for (let i = 0; i < count; i++) {
    if (i % ROUNDS_PER_LOOK === 0 && i > 0 && due()) yield;
    walk(i);
  }
  const parents = new Set<string>();
  for (const source of children.keys()) parents.add(nodes[source].id);
  return { order: out, roots: sortedRoots.map((i) => nodes[i]), named, parents, cycleTail: out.length > treeEnd, keys };
}

/** Computes the order afresh (no cache). */
export function computeDrawOrder<N extends OrderNode>(nodes: readonly N[]): N[] {
  return buildOrder(nodes, scenePositions(nodes)).order;
}

const FNV_PRIME = 16777619;

function fold(hash: number, text: string): number {
  let h = hash;
  for (let i = 0; i < text.length; i++) {
    h ^= text.charCodeAt(i);
    h = Math.imul(h, FNV_PRIME) >>> 0;
  }
  return h;
}

/**
 * The two structure hashes that tell whether a cached order still holds for a new revision: over
 * `index:id:type:container:zIndex;` and `index:id:members;` of every node. The parts are folded one after the
 * other, which hashes the same as folding them joined without building a string per node.
 */
export function orderHashes(nodes: readonly OrderNode[]): [number, number] {
  let a = 2166136261;
  let b = 5381;
  for (let i = 0; i < nodes.length; i++) {
    const n = nodes[i];
    const index = String(i);
    a = fold(fold(fold(fold(fold(fold(fold(fold(fold(a, index), ":"), String(n.id)), ":"), String(n.type)), ":"), containerOf(n) ?? ""), ":"), String(zOf(n)));
    a = fold(a, ";");
    b = fold(fold(fold(b, index), ":"), String(n.id));
    b = fold(b, ":");
    const members = memberIds(n);
    for (let m = 0; m < members.length; m++) b = fold(m === 0 ? b : fold(b, ","), members[m]);
    b = fold(b, ";");
  }
  return [a, b];
}

interface OrderCacheEntry {
  rev: number;
  order: OrderNode[];
  /** With the journal's help: each node's stacking fields and the order's structure, to bring it forward. */
  built: BuiltOrder<OrderNode> | null;
  hashA: number;
  hashB: number;
}

const orderCache = new WeakMap<readonly OrderNode[], OrderCacheEntry>();

/** A node that stands alone: no container, no members, and named by no other node. */
function standsAlone(n: OrderNode, named: ReadonlySet<string>): boolean {
  return !containerOf(n) && memberIds(n).length === 0 && !named.has(n.id);
}

/**
 * Brings a cached order forward over journalled revisions, looking at the changed nodes only. It holds when no
 * node's stacking fields changed, records that stayed kept their relative order, records that came stand alone
 * and records that went held nothing; replaced records are put in their places, new ones among the roots. False
 * when the order must be computed again.
 */
function carryForward(entry: OrderCacheEntry, nodes: readonly OrderNode[], sceneRev: number): boolean {
  const built = entry.built;
  const delta = built && sceneDelta(nodes, entry.rev, sceneRev);
  if (!built || !delta || delta.reordered) return false;
  const scenePos = scenePositions(nodes, sceneRev);
  // With repeated ids (a damaged file) which record stands in the order is not the first one's to decide.
  if (scenePos.size !== nodes.length) return false;
  const drawPos = orderPositions(entry.order);
  const swaps: [number, OrderNode][] = [];
  const gone = new Set<string>();
  const came: OrderNode[] = [];
  for (const id of delta.ids) {
    const at = scenePos.get(id);
    const live = at === undefined ? undefined : nodes[at];
    const place = drawPos.get(id);
    if (live && live.id !== id) return false;
    if (live && place !== undefined) {
      if (!sameKey(built.keys, place, live)) return false;
      if (entry.order[place] !== live) swaps.push([place, live]);
    } else if (live) {
      if (built.cycleTail || !standsAlone(live, built.named)) return false;
      came.push(live);
    } else if (place !== undefined) {
      if (built.cycleTail || built.parents.has(id)) return false;
      gone.add(id);
    }
  }
  for (const [place, live] of swaps) entry.order[place] = live;
  if (gone.size > 0 || came.length > 0) {
    const order = entry.order;
    // Records cut off the end of the order (an undone addition, most often) leave it and the roots in place.
    let atEnd = true;
    for (const id of gone) if (drawPos.get(id)! < order.length - gone.size) atEnd = false;
    let roots = built.roots;
    if (atEnd) while (roots.length > 0 && gone.has(roots[roots.length - 1].id)) roots.pop();
    else if (gone.size > 0) roots = roots.filter((n) => !gone.has(n.id));
    const before = (a: OrderNode, b: OrderNode) => zOf(a) - zOf(b) || scenePos.get(a.id)! - scenePos.get(b.id)!;
    // Each new root goes before the first root above it; those above every root go last.
    const ahead = new Map<string, OrderNode[]>();
    const last: OrderNode[] = [];
    for (const n of came.sort(before)) {
      let lo = 0;
      let hi = roots.length;
      while (lo < hi) {
        const mid = (lo + hi) >> 1;
        if (before(roots[mid], n) < 0) lo = mid + 1;
        else hi = mid;
      }
      const next = roots[lo];
      if (!next) last.push(n);
      else {
        const list = ahead.get(next.id);
        if (list) list.push(n);
        else ahead.set(next.id, [n]);
      }
    }
    if (atEnd && ahead.size === 0) {
      // The array, its positions and its keys shrink and grow in place.
      const keys = built.keys;
      for (const id of gone) {
        drawPos.delete(id);
        keys.members.delete(id);
      }
      order.length -= gone.size;
      keys.types.length = keys.containers.length = keys.zs.length = order.length;
      for (const m of last) {
        drawPos.set(m.id, order.length);
        order.push(m);
        roots.push(m);
        pushKey(keys, m, containerOf(m), memberIds(m));
      }
      built.roots = roots;
    } else {
      const next: OrderNode[] = [];
      for (const n of order) {
        if (gone.has(n.id)) continue;
        const first = ahead.get(n.id);
        if (first) for (const m of first) next.push(m);
        next.push(n);
      }
      for (const m of last) next.push(m);
      const merged: OrderNode[] = [];
      let k = 0;
      for (const r of roots) {
        while (k < came.length && before(came[k], r) < 0) merged.push(came[k++]);
        merged.push(r);
      }
      while (k < came.length) merged.push(came[k++]);
      built.roots = merged;
      built.order = next;
      // Every node in it was either unchanged or checked above: its fields now are the ones to keep.
      built.keys = keysOf(next);
      entry.order = next;
    }
  }
  entry.rev = sceneRev;
  return true;
}

/**
 * Draw order with a cache per node array. The editor changes its node array in place, so the revision
 * decides freshness. A new revision is brought forward from the journal's changed ids where it can be, else
 * reuses the order without sorting when the structure hashes of every node match.
 */
export function drawOrder<N extends OrderNode>(nodes: readonly N[], sceneRev?: number): N[] {
  if (sceneRev === undefined) return computeDrawOrder(nodes);
  const cached = orderCache.get(nodes);
  if (cached && cached.rev === sceneRev) return cached.order as N[];
  if (cached && carryForward(cached, nodes, sceneRev)) return cached.order as N[];
  if (isJournalled(nodes)) {
    const built = buildOrder<OrderNode>(nodes, scenePositions(nodes, sceneRev));
    orderCache.set(nodes, { rev: sceneRev, order: built.order, built, hashA: 0, hashB: 0 });
    return built.order as N[];
  }
  const [hashA, hashB] = orderHashes(nodes);
  if (cached && !cached.built && cached.hashA === hashA && cached.hashB === hashB) {
    // Same structure, but node records may have been replaced: map the cached ids to the live records.
    const live = new Map<string, N>();
    for (const n of nodes) if (!live.has(n.id)) live.set(n.id, n);
    let fresh = true;
    for (const n of cached.order) if (live.get(n.id) !== n) fresh = false;
    if (!fresh) cached.order = cached.order.map((n) => live.get(n.id)!);
    cached.rev = sceneRev;
    return cached.order as N[];
  }
  const order = computeDrawOrder(nodes);
  orderCache.set(nodes, { rev: sceneRev, order, built: null, hashA, hashB });
  return order;
}

const positionCache = new WeakMap<readonly OrderNode[], Map<string, number>>();

/** Place of each id in a draw order (0 at the bottom), kept with the order array. */
export function orderPositions(order: readonly OrderNode[]): Map<string, number> {
  let map = positionCache.get(order);
  if (!map) {
    map = toEnd(placesSteps(order, never));
    positionCache.set(order, map);
  }
  return map;
}

/** Each id's place in a list (the first of repeated ids), stopping between rounds when `due()`. */
function* placesSteps(list: readonly OrderNode[], due: () => boolean): Steps<Map<string, number>> {
  const map = new Map<string, number>();
  for (let i = list.length - 1; i >= 0; i--) {
    if (i % ROUNDS_PER_LOOK === 0 && due()) yield;
    map.set(list[i].id, i);
  }
  return map;
}

/**
 * The draw order of a journalled node array at a revision and its positions, made a slice at a time into the
 * caches `drawOrder` and `orderPositions` answer from: on a board of 100,000 nodes they took half a second in one
 * task. `advance` works for about `ms` and answers true once done. The array must not change meanwhile: a caller
 * whose scene moved on drops the job (nothing is kept until the end of the part that needs it).
 */
export function drawOrderInSlices(nodes: readonly OrderNode[], sceneRev: number): { advance(ms: number): boolean } {
  let deadline = 0;
  const due = () => performance.now() >= deadline;
  const steps = (function* (): Steps<void> {
    if (!isJournalled(nodes)) return;
    const cached = orderCache.get(nodes);
    if (!cached || cached.rev !== sceneRev) {
      // An editor's array is answered by its own index; another is walked here.
      const scene = sceneCache.get(nodes);
      if (!livePositions(nodes) && (!scene || scene.rev !== sceneRev)) sceneCache.set(nodes, { rev: sceneRev, map: yield* placesSteps(nodes, due) });
      const built = yield* buildOrderSteps<OrderNode>(nodes, scenePositions(nodes, sceneRev), due);
      orderCache.set(nodes, { rev: sceneRev, order: built.order, built, hashA: 0, hashB: 0 });
    }
    const order = orderCache.get(nodes)!.order;
    if (!positionCache.has(order)) positionCache.set(order, yield* placesSteps(order, due));
  })();
  return {
    advance(ms: number): boolean {
      deadline = performance.now() + ms;
      return !!steps.next().done;
    },
  };
}

/** The positions of the draw order of this revision when they are made already; null otherwise. */
export function cachedOrderPositions(nodes: readonly OrderNode[], sceneRev: number): Map<string, number> | null {
  const cached = orderCache.get(nodes);
  return cached && cached.rev === sceneRev ? (positionCache.get(cached.order) ?? null) : null;
}

const sceneCache = new WeakMap<readonly OrderNode[], { rev: number; map: Map<string, number> }>();

/**
 * Place of each id in the node array itself (the first of repeated ids). An editor's own array is answered by the
 * editor's index (which the editor keeps up to date over its edits); any other array is walked, and cached per
 * revision when one is given.
 */
export function scenePositions(nodes: readonly OrderNode[], rev?: number): NodePositions {
  const live = livePositions(nodes);
  if (live) return live;
  const hit = rev === undefined ? undefined : sceneCache.get(nodes);
  if (hit && hit.rev === rev) return hit.map;
  const map = new Map<string, number>();
  for (let i = nodes.length - 1; i >= 0; i--) map.set(nodes[i].id, i);
  if (rev !== undefined) sceneCache.set(nodes, { rev, map });
  return map;
}
