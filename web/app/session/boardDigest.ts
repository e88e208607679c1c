// Whether the open board differs from its clean state is asked whenever the board holds still after a change
// (the dirty poll, the recovery tick, a tab switch). Hashing the whole board for each answer paused the page for
// seconds at the end of every drag on a board of 100,000 nodes. The digest here is made of one digest per node,
// kept up to date from the editor's change reports, so an answer costs in proportion to what changed since the
// last one. It depends on the content alone (meta with the viewport at rest, the scene, its nodes in their order,
// the assets), never on the edits that led there, so undoing back to the saved state reads clean again.

import type { BoardMeta, BoardNode, Scene, SceneObserver } from "../../board";
import { CanonicalJsonWriter } from "../../board/canonicalBytes";
import { canonicalJson, sha256Head128OfBytes, sha256Hex } from "../../board/hash";

/** 128 bits of a node's content as four unsigned 32-bit words. */
export type NodeDigest = readonly [number, number, number, number];
export type NodeDigester = (node: BoardNode) => NodeDigest;

const nodeText = new CanonicalJsonWriter();

/** The first 128 bits of the SHA-256 of the node's canonical JSON. */
export function nodeDigest(node: BoardNode): NodeDigest {
  nodeText.reset();
  nodeText.write(node);
  return sha256Head128OfBytes(nodeText.view());
}

/**
 * The nodes' digests summed word by word modulo 2^32: adding and taking away one node is O(1) and the sum does
 * not depend on the order the nodes were added in (the order is digested apart).
 */
class DigestSum {
  private w = [0, 0, 0, 0];

  add(d: NodeDigest, sign = 1): void {
    for (let i = 0; i < 4; i++) this.w[i] = (this.w[i] + sign * d[i]) >>> 0;
  }

  reset(): void {
    this.w = [0, 0, 0, 0];
  }

  hex(): string {
    return this.w.map((v) => v.toString(16).padStart(8, "0")).join("");
  }

  static fromHex(hex: string): DigestSum {
    const sum = new DigestSum();
    for (let i = 0; i < 4; i++) sum.w[i] = parseInt(hex.slice(i * 8, i * 8 + 8), 16);
    return sum;
  }
}

/** A record's id, or null for an entry that is no record with a string id. */
export const idOf = (node: unknown): string | null =>
  typeof node === "object" && node !== null && typeof (node as { id?: unknown }).id === "string" ? (node as { id: string }).id : null;

/**
 * 64 bits of the sequence of ids, or null when an entry is no record with an id. Two multiplicative lanes over
 * the ids' code units: reorders are rare and this is the one walk of every node they cost.
 */
function orderDigest(nodes: readonly unknown[]): string | null {
  const order = new OrderLanes();
  for (const node of nodes) {
    const id = idOf(node);
    if (id === null) return null;
    order.add(id);
  }
  return order.hex();
}

/** `orderDigest` an id at a time. */
class OrderLanes {
  private a = 0x811c9dc5;
  private b = 0x9747b28c;

  add(id: string): void {
    let { a, b } = this;
    for (let i = 0; i < id.length; i++) {
      const c = id.charCodeAt(i);
      a = Math.imul(a ^ c, 0x01000193);
      b = Math.imul(b ^ c, 0x5bd1e995);
      b ^= b >>> 13;
    }
    // A code unit never reaches 0x10000, so an id's end cannot be mistaken for a character.
    a = Math.imul(a ^ 0x10000, 0x01000193);
    b = Math.imul(b ^ 0x10000, 0x5bd1e995);
    b ^= b >>> 13;
    this.a = a;
    this.b = b;
  }

  hex(): string {
    return (this.a >>> 0).toString(16).padStart(8, "0") + (this.b >>> 0).toString(16).padStart(8, "0");
  }
}

/**
 * Digests every node into `entries` and `sum`; false when the nodes cannot be keyed by id (an entry without one,
 * a repeated id: a damaged file), and then nothing is kept.
 */
function digestAll(nodes: readonly BoardNode[], digestNode: NodeDigester, entries: Map<string, NodeDigest>, sum: DigestSum): boolean {
  for (const node of nodes) {
    const id = idOf(node);
    if (id === null || entries.has(id)) {
      entries.clear();
      sum.reset();
      return false;
    }
    const digest = digestNode(node);
    sum.add(digest);
    entries.set(id, digest);
  }
  return true;
}

/** The digest of nodes that cannot be keyed by id: the whole list hashed, as rare as damaged files are. */
const unkeyedDigest = (nodes: readonly BoardNode[]) => "whole." + sha256Hex(canonicalJson(nodes));

const keyedDigest = (count: number, order: string, sum: DigestSum) => `${count}.${order}.${sum.hex()}`;

/** The digest of a list of nodes, walking every one (a document that is not the editor's). */
export function nodesDigest(nodes: readonly BoardNode[], digestNode: NodeDigester = nodeDigest): string {
  const order = orderDigest(nodes);
  const sum = new DigestSum();
  if (order === null || !digestAll(nodes, digestNode, new Map(), sum)) return unkeyedDigest(nodes);
  return keyedDigest(nodes.length, order, sum);
}

/**
 * The digest of `after` from `digest`, that of `before`, when the lists differ only in records put in place of
 * others with the same id (a save that gives some nodes another path, say): only those are digested. Null when
 * they differ otherwise or `digest` is not of nodes keyed by id.
 */
export function nodesDigestReplacing(
  digest: string,
  before: readonly BoardNode[],
  after: readonly BoardNode[],
  digestNode: NodeDigester = nodeDigest,
): string | null {
  const parts = /^(\d+)\.([0-9a-f]{16})\.([0-9a-f]{32})$/.exec(digest);
  if (!parts || Number(parts[1]) !== before.length || after.length !== before.length) return null;
  const sum = DigestSum.fromHex(parts[3]);
  for (let i = 0; i < after.length; i++) {
    const was = before[i];
    const now = after[i];
    if (now === was) continue;
    const id = idOf(now);
    if (id === null || id !== idOf(was)) return null;
    sum.add(digestNode(was), -1);
    sum.add(digestNode(now));
  }
  // The same ids in the same order: the order's digest holds.
  return keyedDigest(after.length, parts[2], sum);
}

const NEUTRAL_VIEWPORT = { x: 0, y: 0, zoom: 1 };

/**
 * The digest of a whole board from its nodes' digest: meta with the viewport at rest (panning and zooming never
 * count), the scene's own fields and the asset lines of its content hash.
 */
export function boardDigest(meta: BoardMeta, scene: Scene, nodes: string, assetLines: readonly string[]): string {
  return boardDigestOf(meta, scene, assetLines)(nodes);
}

/** `boardDigest` with everything but the nodes read now, for a nodes' digest that comes later. */
export function boardDigestOf(meta: BoardMeta, scene: Scene, assetLines: readonly string[]): (nodes: string) => string {
  const head = ["meta:" + canonicalJson({ ...meta, viewport: NEUTRAL_VIEWPORT }), "scene:" + canonicalJson({ ...scene, nodes: undefined })];
  const tail = [...assetLines];
  return (nodes) => sha256Hex([...head, "nodes:" + nodes, ...tail].join("\n"));
}

/**
 * The digest of a scene's nodes (as `nodesDigest`), walked `ms` at a time with `pause` between the slices; the
 * scene must not change meanwhile (a document read from a file, say).
 */
export async function nodesDigestInSlices(scene: Scene, ms: number, pause: () => Promise<void>): Promise<string> {
  const still: DigestSource = { getScene: () => scene, getNode: () => undefined, observeScene: () => () => undefined };
  const walker = new NodesDigestTracker(still);
  while (!walker.advance(ms)) await pause();
  return walker.current();
}

/** What the tracker needs of the editor. */
export interface DigestSource {
  getScene(): Scene;
  getNode(id: string): BoardNode | undefined;
  observeScene(observer: SceneObserver): () => void;
}

/**
 * The nodes' digest of the editor's board, kept per node. Between answers it only notes the ids the editor
 * reports changed; an answer digests those nodes again and walks every node only after a load, a reorder (the
 * order's own digest, ids only), or on a board whose nodes cannot be keyed by id. The walk after a load took
 * seconds on a board of 100,000 nodes: `advance` takes it a slice at a time, and an answer asked meanwhile
 * finishes it at once. A walk begun at a load (`restart`) also tells the digest of the board as loaded, its clean
 * state, so that no node is digested twice for it.
 */
export class NodesDigestTracker {
  private readonly entries = new Map<string, NodeDigest>();
  private readonly sum = new DigestSum();
  private order = "";
  /** No digest of every node is kept: the next answer, or `advance`, walks them. */
  private whole = true;
  /**
   * The walk under way, over a copy of the list as it started: the editor changes the list in place, and a node
   * added, removed or moved meanwhile is among the ids reported since, which the next answer digests again.
   */
  private walk: { nodes: readonly BoardNode[]; next: number; order: OrderLanes } | null = null;
  private readonly pending = new Set<string>();
  private orderStale = false;
  /** Walks begun so far: the number of the one under way, or of the last. */
  private walks = 0;
  /** Whether the editor reported a change while the walk under way went, and one of a node it had not walked yet. */
  private changedInWalk = false;
  private changedAhead = false;
  /** What the last walk to end found of the nodes as they were when it began; null when a change came meanwhile. */
  private found: { walk: number; digest: string | null } | null = null;
  private readonly stop: () => void;

  constructor(
    private readonly source: DigestSource,
    private readonly digestNode: NodeDigester = nodeDigest,
  ) {
    this.stop = source.observeScene((ids, structural) => {
      if (this.whole && !this.walk) return;
      if (this.walk) {
        this.changedInWalk = true;
        // A node walked was digested before the change: the walk still tells the board as it began.
        if (ids) for (const id of ids) if (!this.entries.has(id)) this.changedAhead = true;
      }
      if (ids === null) return this.lookAtEverything();
      for (const id of ids) this.pending.add(id);
      if (structural) this.orderStale = true;
      // Past this many, walking every node costs no more than catching up one by one.
      if (!this.walk && this.pending.size > this.entries.size) this.lookAtEverything();
    });
  }

  private lookAtEverything(): void {
    this.whole = true;
    this.walk = null;
    this.pending.clear();
  }

  /**
   * Walks every node for up to `ms` when no digest of them is kept; true once none is left to walk, so that the
   * next answer costs what changed since (or, on nodes that cannot be keyed by id, hashes them whole).
   */
  advance(ms: number): boolean {
    if (!this.whole) return true;
    if (!this.walk) this.begin();
    const walk = this.walk!;
    const deadline = performance.now() + ms;
    for (const nodes = walk.nodes; walk.next < nodes.length; ) {
      const node = nodes[walk.next];
      const id = idOf(node);
      if (id === null || this.entries.has(id)) {
        // A damaged file: nothing is kept, each answer hashes the whole list (as it is now: changed in place
        // since the walk began, it no longer tells the board as it was).
        this.ended(this.changedInWalk ? null : () => unkeyedDigest(walk.nodes));
        this.walk = null;
        this.entries.clear();
        this.sum.reset();
        this.pending.clear();
        return true;
      }
      const digest = this.digestNode(node);
      this.sum.add(digest);
      this.entries.set(id, digest);
      walk.order.add(id);
      if (++walk.next % 64 === 0 && walk.next < nodes.length && performance.now() >= deadline) return false;
    }
    this.walk = null;
    // The ids as walked, before any change in place: a change since is among the ids reported, which mark the
    // order stale when they came or went.
    this.order = walk.order.hex();
    this.whole = false;
    this.ended(this.changedAhead ? null : () => keyedDigest(walk.nodes.length, this.order, this.sum));
    return true;
  }

  private begin(): void {
    this.entries.clear();
    this.sum.reset();
    this.pending.clear();
    this.orderStale = false;
    this.walks++;
    this.changedInWalk = false;
    this.changedAhead = false;
    this.walk = { nodes: this.source.getScene().nodes.slice(), next: 0, order: new OrderLanes() };
  }

  /** Notes what the walk found; null when it cannot tell the board as it began. */
  private ended(digest: (() => string) | null): void {
    this.found = { walk: this.walks, digest: digest && digest() };
  }

  /**
   * Begins a walk of every node as they are now, dropping any under way, and answers its number for `foundBy`:
   * the digest of the board as loaded, say, without a walk of its own.
   */
  restart(): number {
    this.lookAtEverything();
    this.begin();
    return this.walks;
  }

  /**
   * The digest of the nodes as they were when walk `walk` began: undefined while it goes; null when that cannot
   * be told, as a change to a node it had not walked yet was reported before it ended (records change in place,
   * so what it read of them is newer), the walk was dropped, or a later one has ended since.
   */
  foundBy(walk: number): string | null | undefined {
    if (this.found?.walk === walk) return this.found.digest;
    return this.walk && this.walks === walk ? undefined : null;
  }

  current(): string {
    const nodes = this.source.getScene().nodes;
    if (this.whole && (this.advance(Infinity), this.whole)) return unkeyedDigest(nodes);
    this.catchUp();
    if (!this.orderStale) return keyedDigest(this.entries.size, this.order, this.sum);
    this.orderStale = false;
    const order = orderDigest(nodes);
    // A record without an id or a repeated id came in: only the whole walk tells the nodes apart.
    if (order !== null && this.entries.size === nodes.length) {
      this.order = order;
      return keyedDigest(nodes.length, order, this.sum);
    }
    this.lookAtEverything();
    this.advance(Infinity);
    return this.whole ? unkeyedDigest(nodes) : keyedDigest(nodes.length, this.order, this.sum);
  }

  /** Whether a digest of every node is kept, so that an answer costs only what changed since the last. */
  get ready(): boolean {
    return !this.whole;
  }

  /** The digest when it needs no digest of every node (after a load, say); null otherwise. */
  peek(): string | null {
    return this.whole ? null : this.current();
  }

  private catchUp(): void {
    for (const id of this.pending) {
      const old = this.entries.get(id);
      if (old) this.sum.add(old, -1);
      const node = this.source.getNode(id);
      if (node) {
        const digest = this.digestNode(node);
        this.sum.add(digest);
        this.entries.set(id, digest);
      } else {
        this.entries.delete(id);
      }
      // A node that came or went (an id changed in place too) moves the order without an array write.
      if (!old !== !node) this.orderStale = true;
    }
    this.pending.clear();
  }

  dispose(): void {
    this.stop();
  }
}
