// Stacking order of the scene: roots by zIndex, each container followed by its children.
// Serves stacking, hit testing from the top, the reveal order and line jumps. Pure: no PixiJS here.

import { containerOf } from "../board/containment";
import { finiteOr } from "../board/geometry";
import { kanbanPart } from "../board/kinds/registry";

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

/** Computes the order afresh (no cache). */
export function computeDrawOrder<N extends OrderNode>(nodes: readonly N[]): N[] {
  const byId = new Map<string, N>();
  for (const n of nodes) if (!byId.has(n.id)) byId.set(n.id, n);
  const children = new Map<string, N[]>();
  const seenEdges = new Set<string>();
  const isTarget = new Set<string>();
  const addEdge = (from: string, to: string) => {
    if (from === to) return;
    const target = byId.get(to);
    if (!target || !byId.has(from)) return;
    const key = `${from}\u0000${to}`;
    if (seenEdges.has(key)) return;
    seenEdges.add(key);
    isTarget.add(to);
    let list = children.get(from);
    if (!list) children.set(from, (list = []));
    list.push(target);
  };
  for (const n of nodes) {
    const c = containerOf(n);
    if (c) addEdge(c, n.id);
    for (const id of memberIds(n)) addEdge(n.id, id);
  }
  // Array.prototype.sort is stable, so equal zIndex keeps scene order.
  const byZ = (a: N, b: N) => zOf(a) - zOf(b);
  for (const list of children.values()) list.sort(byZ);
  const roots = nodes.filter((n) => !isTarget.has(n.id)).sort(byZ);

  const out: N[] = [];
  const emitted = new Set<string>();
  const walk = (start: N) => {
    if (emitted.has(start.id)) return;
    // Most nodes hold nothing: they need no stack of their own.
    if (!children.has(start.id)) {
      emitted.add(start.id);
      out.push(start);
      return;
    }
    // Iterative so that deep containment chains cannot overflow the stack.
    const stack: N[] = [start];
    while (stack.length > 0) {
      const n = stack.pop()!;
      if (emitted.has(n.id)) continue;
      emitted.add(n.id);
      out.push(n);
      const kids = children.get(n.id);
      if (kids) for (let i = kids.length - 1; i >= 0; i--) if (!emitted.has(kids[i].id)) stack.push(kids[i]);
    }
  };
  for (const r of roots) walk(r);
  // Nodes reachable only through a cycle have no root; they still appear once.
  for (const n of nodes) walk(n);
  return out;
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
  hashA: number;
  hashB: number;
  order: OrderNode[];
}

const orderCache = new WeakMap<readonly OrderNode[], OrderCacheEntry>();

/**
 * Draw order with a cache per node array. The editor changes its node array in place, so the revision
 * decides freshness; a new revision whose structure hashes match reuses the order without sorting.
 */
export function drawOrder<N extends OrderNode>(nodes: readonly N[], sceneRev?: number): N[] {
  if (sceneRev === undefined) return computeDrawOrder(nodes);
  const cached = orderCache.get(nodes);
  if (cached && cached.rev === sceneRev) return cached.order as N[];
  const [hashA, hashB] = orderHashes(nodes);
  if (cached && cached.hashA === hashA && cached.hashB === hashB) {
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
  orderCache.set(nodes, { rev: sceneRev, hashA, hashB, order });
  return order;
}
