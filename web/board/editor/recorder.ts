import type { Background, BoardNode, OrderWindow, PatchEntry, PatchUpdate, Scene, UndoPatch } from "../types";
import type { NodeIndex } from "./nodeIndex";

/** What a mutator gets besides the draft: O(1) lookups by id that return draft nodes. */
export interface DraftTools {
  node(id: string): BoardNode | undefined;
  indexOf(id: string): number;
  /** Puts a new node at `index` (appends without one), without wrapping the whole array. */
  insert(node: BoardNode, index?: number): void;
  /** Removes the nodes with these ids without wrapping the whole array; returns how many went. */
  remove(ids: Iterable<string>): number;
}

/** Array edits shared by the recorded and the unrecorded tools; `nodes` is the raw array. */
export function insertInto(nodes: BoardNode[], node: BoardNode, index?: number): void {
  if (index === undefined || index >= nodes.length) nodes.push(node);
  else nodes.splice(Math.max(0, Math.floor(index)), 0, node);
}

export function removeFrom(nodes: BoardNode[], ids: Iterable<string>, index: NodeIndex): number {
  const gone = new Set(ids);
  if (gone.size === 0) return 0;
  if (gone.size <= 32) {
    // Few ids: find them through the index and cut them out from the back.
    const at: number[] = [];
    for (const id of gone) {
      const i = index.indexOf(id);
      if (i >= 0) at.push(i);
    }
    at.sort((a, b) => b - a);
    for (const i of at) nodes.splice(i, 1);
    return at.length;
  }
  let w = 0;
  for (let r = 0; r < nodes.length; r++) {
    const n = nodes[r];
    if (!(n && gone.has(n.id))) nodes[w++] = n;
  }
  const removed = nodes.length - w;
  nodes.length = w;
  return removed;
}

/**
 * A deep copy of JSON-like data (plain objects, arrays, primitives; `undefined` kept), several
 * times faster than structuredClone on node records. Anything else, and structures nested
 * deeper than any board record (a cycle, say), go through structuredClone.
 */
export function deepCopy<T>(value: T): T {
  return copyValue(value, 0) as T;
}

const MAX_PLAIN_DEPTH = 64;

function copyValue(value: unknown, depth: number): unknown {
  if (typeof value !== "object" || value === null) return value;
  if (depth > MAX_PLAIN_DEPTH) return structuredClone(value);
  if (Array.isArray(value)) {
    const out = new Array<unknown>(value.length);
    for (let i = 0; i < value.length; i++) out[i] = copyValue(value[i], depth + 1);
    return out;
  }
  const proto = Object.getPrototypeOf(value);
  if (proto !== Object.prototype && proto !== null) return structuredClone(value);
  const out: Record<string, unknown> = {};
  for (const key of Object.keys(value)) {
    const v = copyValue((value as Record<string, unknown>)[key], depth + 1);
    // An own "__proto__" key (JSON.parse makes one) must stay data, not become the prototype.
    if (key === "__proto__") Object.defineProperty(out, key, { value: v, enumerable: true, writable: true, configurable: true });
    else out[key] = v;
  }
  return out;
}

function isObject(value: unknown): value is object {
  return typeof value === "object" && value !== null;
}

function arrayIndex(key: string | symbol): number {
  if (typeof key !== "string" || key.length === 0) return -1;
  const c = key.charCodeAt(0);
  if (c < 48 || c > 57) return -1;
  const i = Number(key);
  return Number.isInteger(i) && String(i) === key ? i : -1;
}

/** What one commit call changed, kept so that a throwing mutator can be undone and the rest reported. */
interface CallFrame {
  /** The first-touch copy of every record this call wrote to, by the live record. */
  befores: Map<BoardNode, BoardNode>;
  /** The node array object the call started with. */
  array: BoardNode[];
  /** Its entries before the call's first structural write; null while there was none. */
  snapshot: BoardNode[] | null;
  /** Ids whose step-level before state this call made. */
  firstBefores: string[];
  /** True when the step's own snapshot was taken during this call. */
  tookStepSnapshot: boolean;
  /** The id lookup's mark at the call's start, to bring it up to date over the call's structural change. */
  indexMark: number;
}

interface NodeInfo {
  raw: BoardNode;
  id: string;
  /** Position in the array as it was at opening, or -1 when not known without a search. */
  openingIndex: number;
  opening: boolean;
}

/** Makes `raw` hold exactly what `before` holds again, without replacing the record itself. */
function restoreRecord(raw: BoardNode, before: BoardNode): void {
  const rec = raw as unknown as Record<string, unknown>;
  for (const key of Object.keys(rec)) delete rec[key];
  const copy = deepCopy(before) as unknown as Record<string, unknown>;
  for (const key of Object.keys(copy)) {
    Object.defineProperty(rec, key, { value: copy[key], enumerable: true, writable: true, configurable: true });
  }
}

/**
 * Adds to `ids` the records that differ between two node arrays: present in one only, or one id
 * standing for another record. The common ends are skipped by reference, as most structural
 * changes touch one end or a small window.
 */
function structuralChanges(before: readonly BoardNode[], after: readonly BoardNode[], ids: Set<string>): { reordered: boolean; pre: number; suf: number; midBefore: BoardNode[] } {
  const [pre, suf] = commonEnds(before, after, false);
  const midBefore = before.slice(pre, before.length - suf);
  const midAfter = after.slice(pre, after.length - suf);
  const was = new Set(midBefore);
  const is = new Set(midAfter);
  for (const n of was) if (isObject(n) && !is.has(n)) ids.add(n.id);
  for (const n of is) if (isObject(n) && !was.has(n)) ids.add(n.id);
  return { reordered: keptOrderChanged(midBefore, midAfter), pre, suf, midBefore };
}

/**
 * How many records at the start and at the end two node arrays share (counted without overlap): the same
 * records, or with `byId` records of the same ids.
 */
export function commonEnds(before: readonly (BoardNode | undefined)[], after: readonly (BoardNode | undefined)[], byId: boolean): [number, number] {
  const shortest = Math.min(before.length, after.length);
  let pre = 0;
  while (pre < shortest) {
    const a = before[pre];
    const b = after[pre];
    if (a !== b && !(byId && a?.id === b?.id)) break;
    pre++;
  }
  let suf = 0;
  while (suf < shortest - pre) {
    const a = before[before.length - 1 - suf];
    const b = after[after.length - 1 - suf];
    if (a !== b && !(byId && a?.id === b?.id)) break;
    suf++;
  }
  return [pre, suf];
}

/**
 * Whether the entries found in both sequences stand in another order in one than in the other, that is whether
 * records that stayed were moved (not just others added or removed around them). A repeated entry answers true:
 * what moved cannot be told then.
 */
export function keptOrderChanged<T>(before: readonly T[], after: readonly T[]): boolean {
  const inBefore = new Set(before);
  const inAfter = new Set(after);
  if (inBefore.size !== before.length || inAfter.size !== after.length) return true;
  let j = 0;
  for (const x of before) {
    if (!inAfter.has(x)) continue;
    while (j < after.length && !inBefore.has(after[j])) j++;
    if (after[j] !== x) return true;
    j++;
  }
  return false;
}

/**
 * One open undo step. The draft writes straight through to the live scene (there is no
 * second copy); the traps only note, before the first change to a node that was present at
 * opening, a deep copy of it. Adds, removes and reorders are found at the end by comparing
 * id sequences, and only if the array itself was written to: a step that edits a few nodes
 * of a large board never walks the whole array.
 */
export class PatchRecorder {
  readonly draft: Scene;
  readonly tools: DraftTools;

  private readonly proxyToRaw = new WeakMap<object, object>();
  private readonly nodeProxies = new WeakMap<object, object>();
  private readonly nestedProxies = new WeakMap<object, object>();
  private readonly befores = new Map<string, BoardNode>();
  private readonly touchedIndex = new Map<string, number>();
  /** The array as it was at opening, taken at the first structural write. */
  private snapshot: BoardNode[] | null = null;
  private openingRefs: Set<BoardNode> | null = null;
  private call: CallFrame | null = null;

  constructor(
    private readonly scene: Scene,
    private readonly backgroundBefore: Background,
    private readonly index: NodeIndex,
  ) {
    this.draft = this.makeSceneProxy();
    this.tools = {
      indexOf: (id) => this.index.indexOf(id),
      node: (id) => {
        const i = this.index.indexOf(id);
        if (i < 0) return undefined;
        return this.nodeProxy(this.scene.nodes[i], i) as BoardNode;
      },
      insert: (node, index) => {
        const raw = this.storableNode(node) as BoardNode;
        this.markStructural();
        insertInto(this.scene.nodes, raw, index);
      },
      remove: (ids) => {
        this.markStructural();
        const removed = removeFrom(this.scene.nodes, ids, this.index);
        this.index.invalidate();
        return removed;
      },
    };
  }

  get structural(): boolean {
    return this.snapshot !== null;
  }

  private markStructural(): void {
    // Every structural write may move ids, so the lookup map is suspect after each one.
    this.index.invalidate();
    const call = this.call;
    if (call && !call.snapshot) call.snapshot = this.scene.nodes.slice();
    if (!this.snapshot) {
      this.snapshot = call?.snapshot ?? this.scene.nodes.slice();
      if (call) call.tookStepSnapshot = true;
    }
  }

  private isOpeningNode(raw: BoardNode): boolean {
    if (!this.snapshot) return true;
    if (!this.openingRefs) this.openingRefs = new Set(this.snapshot);
    return this.openingRefs.has(raw);
  }

  private touch(info: NodeInfo): void {
    const call = this.call;
    let copy: BoardNode | undefined;
    if (call && !call.befores.has(info.raw)) {
      copy = deepCopy(info.raw);
      call.befores.set(info.raw, copy);
    }
    if (!info.opening || this.befores.has(info.id)) return;
    // One copy serves the call and the step: the call only reads it (rolling back copies it again).
    this.befores.set(info.id, copy ?? deepCopy(info.raw));
    this.touchedIndex.set(info.id, info.openingIndex);
    call?.firstBefores.push(info.id);
  }

  /** Starts watching one commit call on its own, within the step; false when a call is already watched. */
  beginCall(): boolean {
    if (this.call) return false;
    this.call = { befores: new Map(), array: this.scene.nodes, snapshot: null, firstBefores: [], tookStepSnapshot: false, indexMark: this.index.mark() };
    return true;
  }

  /**
   * Ends the call and gives the ids of the records it added, removed, replaced or wrote to, whether it wrote to
   * the node array itself (records may have been added, removed or reordered) and whether records that stayed in
   * it were moved.
   */
  endCall(): { ids: string[]; structural: boolean; reordered: boolean } {
    const call = this.call;
    this.call = null;
    if (!call) return { ids: [], structural: false, reordered: false };
    const ids = new Set<string>();
    for (const [raw, before] of call.befores) {
      ids.add(before.id);
      ids.add(raw.id);
    }
    let reordered = false;
    if (call.snapshot) {
      const change = structuralChanges(call.snapshot, this.scene.nodes, ids);
      reordered = change.reordered;
      if (call.array === this.scene.nodes) this.index.repair(call.indexMark, change.pre, change.midBefore.map((n) => n?.id), change.suf);
    }
    return { ids: [...ids].filter((id) => typeof id === "string"), structural: call.snapshot !== null, reordered };
  }

  /**
   * Puts back everything the current call changed, in place: records keep their identity, so the
   * step's own bookkeeping (which compares records by reference) stays true.
   */
  rollbackCall(): void {
    const call = this.call;
    this.call = null;
    if (!call) return;
    for (const [raw, before] of call.befores) restoreRecord(raw, before);
    if (call.snapshot) {
      const arr = call.array;
      arr.length = 0;
      for (const n of call.snapshot) arr.push(n);
      this.scene.nodes = arr;
    }
    for (const id of call.firstBefores) {
      this.befores.delete(id);
      this.touchedIndex.delete(id);
    }
    if (call.tookStepSnapshot) {
      this.snapshot = null;
      this.openingRefs = null;
    }
    this.index.invalidate();
  }

  private unwrap<T>(value: T): T {
    if (!isObject(value)) return value;
    const raw = this.proxyToRaw.get(value);
    return (raw ?? value) as T;
  }

  /**
   * A value about to be stored inside a node: draft proxies are replaced by copies of what
   * they stand for, so no proxy reaches the scene and no two nodes share an object.
   */
  private storable(value: unknown, seen = new Set<object>()): unknown {
    if (!isObject(value)) return value;
    const raw = this.proxyToRaw.get(value);
    if (raw) return deepCopy(raw);
    if (seen.has(value)) return value;
    seen.add(value);
    if (Array.isArray(value)) {
      for (let i = 0; i < value.length; i++) {
        const v = value[i];
        if (isObject(v)) value[i] = this.storable(v, seen);
      }
    } else if (Object.getPrototypeOf(value) === Object.prototype || Object.getPrototypeOf(value) === null) {
      const rec = value as Record<string, unknown>;
      for (const k of Object.keys(rec)) {
        const v = rec[k];
        if (isObject(v)) rec[k] = this.storable(v, seen);
      }
    }
    return value;
  }

  /** A node about to be stored in the array keeps its identity when it is a draft node. */
  private storableNode(value: unknown): unknown {
    if (!isObject(value)) return value;
    const raw = this.proxyToRaw.get(value);
    if (raw) return raw;
    return this.storable(value);
  }

  private nestedProxy(raw: object, owner: NodeInfo): object {
    const cached = this.nestedProxies.get(raw);
    if (cached) return cached;
    const proxy = new Proxy(raw, this.writeTrapsFor(owner));
    this.nestedProxies.set(raw, proxy);
    this.proxyToRaw.set(proxy, raw);
    return proxy;
  }

  private writeTrapsFor(owner: NodeInfo): ProxyHandler<object> {
    return {
      get: (target, key) => {
        const v = Reflect.get(target, key);
        return isObject(v) && typeof v !== "function" ? this.nestedProxy(v, owner) : v;
      },
      set: (target, key, value) => {
        this.touch(owner);
        return Reflect.set(target, key, this.storable(value));
      },
      deleteProperty: (target, key) => {
        this.touch(owner);
        return Reflect.deleteProperty(target, key);
      },
      defineProperty: (target, key, desc) => {
        this.touch(owner);
        if ("value" in desc) desc = { ...desc, value: this.storable(desc.value) };
        return Reflect.defineProperty(target, key, desc);
      },
    };
  }

  private nodeProxy(raw: BoardNode, index: number): object {
    if (!isObject(raw)) return raw;
    const cached = this.nodeProxies.get(raw);
    if (cached) return cached;
    const openingIndex = !this.snapshot ? index : this.snapshot[index] === raw ? index : -1;
    const info: NodeInfo = { raw, id: raw.id, openingIndex, opening: this.isOpeningNode(raw) };
    const proxy = new Proxy(raw, this.writeTrapsFor(info));
    this.nodeProxies.set(raw, proxy);
    this.proxyToRaw.set(proxy, raw);
    return proxy;
  }

  private arrayProxy(arr: BoardNode[]): BoardNode[] {
    const cached = this.nestedProxies.get(arr);
    if (cached) return cached as BoardNode[];
    const proxy = new Proxy(arr, {
      get: (target, key) => {
        const i = arrayIndex(key);
        if (i >= 0) {
          const v = target[i];
          return isObject(v) ? this.nodeProxy(v, i) : v;
        }
        return Reflect.get(target, key);
      },
      set: (target, key, value) => {
        this.markStructural();
        const i = arrayIndex(key);
        if (i >= 0) {
          const old = target[i];
          const next = this.storableNode(value) as BoardNode;
          // A same-id replacement (switching a node's kind) is a change of that node.
          if (isObject(old) && isObject(next) && old !== next && old.id === next.id && this.isOpeningNode(old)) {
            const openingIndex = this.snapshot?.[i] === old ? i : -1;
            this.touch({ raw: old, id: old.id, openingIndex, opening: true });
          }
          return Reflect.set(target, key, next);
        }
        return Reflect.set(target, key, value);
      },
      deleteProperty: (target, key) => {
        this.markStructural();
        return Reflect.deleteProperty(target, key);
      },
      defineProperty: (target, key, desc) => {
        this.markStructural();
        if ("value" in desc && arrayIndex(key) >= 0) desc = { ...desc, value: this.storableNode(desc.value) };
        return Reflect.defineProperty(target, key, desc);
      },
    });
    this.nestedProxies.set(arr, proxy);
    this.proxyToRaw.set(proxy, arr);
    return proxy;
  }

  private makeSceneProxy(): Scene {
    const proxy = new Proxy(this.scene, {
      get: (target, key) => {
        const v = Reflect.get(target, key);
        if (key === "nodes" && Array.isArray(v)) return this.arrayProxy(v as BoardNode[]);
        return v;
      },
      set: (target, key, value) => {
        if (key === "nodes") {
          this.markStructural();
          let arr = this.unwrap(value) as BoardNode[];
          if (Array.isArray(arr)) {
            for (let i = 0; i < arr.length; i++) {
              if (isObject(arr[i])) arr[i] = this.storableNode(arr[i]) as BoardNode;
            }
          } else {
            arr = value as BoardNode[];
          }
          return Reflect.set(target, key, arr);
        }
        return Reflect.set(target, key, this.storable(value));
      },
    });
    this.proxyToRaw.set(proxy, this.scene);
    return proxy;
  }

  /**
   * Adds, removes and updates between the opening array and the final one. Most structural
   * steps touch one end or a small window (a creation appends, a deletion cuts a few out), so
   * the common prefix and suffix of identical records are skipped by reference and only the
   * window between them is compared by id: no hashing of every id of a large board.
   */
  private diffStructure(
    opening: BoardNode[],
    final: BoardNode[],
    added: PatchEntry[],
    removed: PatchEntry[],
    updated: PatchUpdate[],
  ): void {
    const [pre, suf] = commonEnds(opening, final, false);
    const openEnd = opening.length - suf;
    const finalEnd = final.length - suf;

    const finalMid = new Map<string, BoardNode>();
    for (let i = pre; i < finalEnd; i++) {
      const n = final[i];
      if (isObject(n) && !finalMid.has(n.id)) finalMid.set(n.id, n);
    }
    const openMid = new Set<string>();
    for (let i = pre; i < openEnd; i++) if (isObject(opening[i])) openMid.add(opening[i].id);

    for (let i = pre; i < finalEnd; i++) {
      const n = final[i];
      if (isObject(n) && !openMid.has(n.id)) added.push({ node: deepCopy(n), index: i });
    }

    const changes: { at: number; entry: PatchUpdate }[] = [];
    const seen = new Set<string>();
    for (let i = pre; i < openEnd; i++) {
      const ref = opening[i];
      if (!isObject(ref) || seen.has(ref.id)) continue;
      seen.add(ref.id);
      const now = finalMid.get(ref.id);
      const before = this.befores.get(ref.id);
      if (!now) {
        removed.push({ node: before ?? deepCopy(ref), index: i });
      } else if (before) {
        changes.push({ at: i, entry: { before, after: deepCopy(now) } });
      } else if (now !== ref) {
        // Replaced by another record without a write through the draft (spliced out and in).
        changes.push({ at: i, entry: { before: deepCopy(ref), after: deepCopy(now) } });
      }
    }

    // Touched records outside the window stand where they stood, shifted by the size change.
    let openIndexOf: Map<string, number> | null = null;
    const shift = final.length - opening.length;
    for (const [id, before] of this.befores) {
      if (openMid.has(id)) continue;
      let at = this.touchedIndex.get(id) ?? -1;
      if (at < 0 || opening[at]?.id !== id) {
        if (!openIndexOf) {
          openIndexOf = new Map();
          for (let i = 0; i < opening.length; i++) {
            const n = opening[i];
            if (isObject(n) && !openIndexOf.has(n.id)) openIndexOf.set(n.id, i);
          }
        }
        at = openIndexOf.get(id) ?? -1;
      }
      if (at < 0 || (at >= pre && at < openEnd)) continue;
      const now = at < pre ? final[at] : final[at + shift];
      if (now) changes.push({ at, entry: { before, after: deepCopy(now) } });
    }
    changes.sort((a, b) => a.at - b.at);
    for (const c of changes) updated.push(c.entry);
  }

  /** The step's patch, or null when nothing changed. The recorder is spent afterwards. */
  finish(backgroundAfter: Background, callerIds: readonly string[] | null): UndoPatch | null {
    const nodes = this.scene.nodes;
    const added: PatchEntry[] = [];
    const removed: PatchEntry[] = [];
    const updated: PatchUpdate[] = [];
    let order: OrderWindow | undefined;

    if (!this.snapshot) {
      const touched = [...this.touchedIndex.entries()].sort((a, b) => a[1] - b[1]);
      for (const [id, i] of touched) {
        const before = this.befores.get(id)!;
        let now = nodes[i];
        if (!now || now.id !== id) now = nodes[this.index.indexOf(id)];
        if (now) updated.push({ before, after: deepCopy(now) });
      }
    } else {
      this.diffStructure(this.snapshot, nodes, added, removed, updated);
      const idOf = (n: BoardNode | undefined) => n?.id;
      const [prefix, suffix] = commonEnds(this.snapshot, nodes, true);
      if (prefix + suffix < Math.max(this.snapshot.length, nodes.length)) {
        order = {
          prefix,
          suffix,
          before: this.snapshot.slice(prefix, this.snapshot.length - suffix).map(idOf) as string[],
          after: nodes.slice(prefix, nodes.length - suffix).map(idOf) as string[],
        };
      }
    }

    if (
      added.length === 0 &&
      removed.length === 0 &&
      updated.length === 0 &&
      !order &&
      backgroundAfter === this.backgroundBefore
    ) {
      return null;
    }
    const ids: string[] = [];
    const have = new Set<string>();
    const note = (id: string) => {
      if (!have.has(id)) {
        have.add(id);
        ids.push(id);
      }
    };
    for (const id of callerIds ?? []) note(id);
    for (const e of added) note(e.node.id);
    for (const e of removed) note(e.node.id);
    for (const e of updated) note(e.before.id);
    const patch: UndoPatch = {
      nodes: { added, removed, updated },
      backgroundBefore: this.backgroundBefore,
      backgroundAfter,
      ids,
    };
    if (order) patch.nodes.order = order;
    return patch;
  }
}
