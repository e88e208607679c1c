// A recovery snapshot writes the whole scene as canonical JSON. Written in one go, that held the page for seconds
// on a board of 100,000 nodes. Here the scene is walked in blocks of consecutive nodes, a slice at a time between
// frames, and each block's text is handed to where snapshots are packed (the recovery worker); a block stands until
// the editor reports a change to one of its nodes. A snapshot's scene is then laid out from the blocks in one
// synchronous step, so it is always of one state of the board, and only the layout (block numbers) goes with it:
// nothing of 20 MB is copied or put together here.

import type { Scene } from "../../board";
import { canonicalJsonAround, sha256Head128OfRange } from "../../board/hash";
import type { SceneLayout } from "../../board/recoveryPack";
import type { SceneBlockSink } from "../../board/recoveryPacker";
import { idOf, type DigestSource, type NodeDigest } from "./boardDigest";

/** Nodes per block: a block is handed over in about a millisecond, and a change hands one block over again. */
export const BLOCK_NODES = 128;

let blockNumbers = 0;

interface Block {
  /** The number it was handed over under. */
  readonly id: number;
  /** The records written, in their order; the block is used where the scene holds exactly these. */
  readonly nodes: readonly unknown[];
  /** One of its nodes changed, or it holds one whose changes could not be told (no id, an id repeated). */
  stale: boolean;
  /** The last walk over the scene that used it. */
  walk: number;
}

export class SceneEntryCache {
  private blocks = new Set<Block>();
  private byFirst = new Map<unknown, Block>();
  /** The block holding each id; the editor reports every change by the ids involved (an id changed by both). */
  private byId = new Map<string, Block>();
  private walk = 0;
  private cursor = 0;
  private readonly stops: (() => void)[];
  /**
   * While kept (`keepDigests`), the digest of each node whose text a block was written from, by id, dropped when
   * the node is reported changed: a walk of every node's digest after this one needs no text of its own. A node
   * is digested from its canonical JSON, the very text a block holds.
   */
  private digests: Map<string, { node: unknown; digest: NodeDigest }> | null = null;

  constructor(
    private readonly source: DigestSource,
    private readonly sink: SceneBlockSink,
  ) {
    this.stops = [
      source.observeScene((ids) => {
        // Another board (or changes that cannot be told apart): the blocks held where snapshots are packed go too.
        if (ids === null) {
          this.forget();
          this.digests?.clear();
          return this.sink.clear();
        }
        for (const id of ids) {
          const block = this.byId.get(id);
          if (block) block.stale = true;
          this.digests?.delete(id);
        }
      }),
      sink.onLost(() => this.forget()),
    ];
  }

  private forget(): void {
    this.blocks = new Set();
    this.byFirst = new Map();
    this.byId = new Map();
    this.cursor = 0;
  }

  /** The kept block that starts at `i`, when it is still whole and unchanged. */
  private keptAt(nodes: readonly unknown[], i: number): Block | null {
    const block = this.byFirst.get(nodes[i]);
    if (!block || block.stale || i + block.nodes.length > nodes.length) return null;
    for (let k = 1; k < block.nodes.length; k++) if (block.nodes[k] !== nodes[i + k]) return null;
    return block;
  }

  /** Hands over the block from `i` up to the first node of the next kept block, or BLOCK_NODES nodes. */
  private build(nodes: readonly unknown[], i: number): Block {
    let end = i + 1;
    while (end < nodes.length && end - i < BLOCK_NODES && !this.byFirst.has(nodes[end])) end++;
    const part = nodes.slice(i, end);
    const block: Block = { id: ++blockNumbers, nodes: part, stale: false, walk: this.walk };
    const digests = this.digests;
    this.sink.put(
      block.id,
      part,
      digests
        ? (k, bytes, start, end) => {
            const id = idOf(part[k]);
            if (id !== null) digests.set(id, { node: part[k], digest: sha256Head128OfRange(bytes, start, end) });
          }
        : undefined,
    );
    for (const node of part) {
      const id = idOf(node);
      if (id === null) {
        block.stale = true;
        continue;
      }
      // Another block holding the id: the same node written before (that block is going) or a twin, whose changes
      // would mark only one of the two; either way the other is not to be used again.
      const other = this.byId.get(id);
      if (other && other !== block) other.stale = true;
      this.byId.set(id, block);
    }
    this.blocks.add(block);
    this.byFirst.set(part[0], block);
    return block;
  }

  /** At the end of a whole walk: blocks it did not use hold nothing of the scene any more. */
  private dropUnused(): void {
    for (const block of this.blocks) {
      if (block.walk === this.walk) continue;
      this.blocks.delete(block);
      if (this.byFirst.get(block.nodes[0]) === block) this.byFirst.delete(block.nodes[0]);
      for (const node of block.nodes) {
        const id = idOf(node);
        if (id !== null && this.byId.get(id) === block) this.byId.delete(id);
      }
    }
  }

  /**
   * Writes the blocks missing, walking on from where the last call stopped, until `budgetMs` is spent; true when
   * the walk reached the last node (the next call starts again from the first).
   */
  fill(budgetMs: number, now: () => number = () => performance.now()): boolean {
    const nodes = this.source.getScene().nodes;
    const end = now() + budgetMs;
    if (this.cursor === 0) this.walk++;
    while (this.cursor < nodes.length) {
      const block = this.keptAt(nodes, this.cursor) ?? this.build(nodes, this.cursor);
      block.walk = this.walk;
      this.cursor += block.nodes.length;
      if (this.cursor < nodes.length && now() >= end) return false;
    }
    this.cursor = 0;
    this.dropUnused();
    return true;
  }

  /**
   * The layout of the scene's package entry (its canonical JSON and a line end) as the board is now, writing the
   * blocks still missing; null when that would write more than `maxWritten` nodes (the blocks written until then
   * are kept).
   */
  entry(maxWritten: number): SceneLayout | null {
    const scene: Scene = this.source.getScene();
    const nodes: readonly unknown[] = scene.nodes;
    this.cursor = 0;
    this.walk++;
    const [before, after] = canonicalJsonAround(scene as unknown as Record<string, unknown>, "nodes");
    const blocks: number[] = [];
    let written = 0;
    for (let i = 0; i < nodes.length; ) {
      let block = this.keptAt(nodes, i);
      if (!block) {
        block = this.build(nodes, i);
        written += block.nodes.length;
        if (written > maxWritten) return null;
      }
      block.walk = this.walk;
      blocks.push(block.id);
      i += block.nodes.length;
    }
    this.dropUnused();
    return { head: before + "[", blocks, tail: "]" + after + "\n" };
  }

  /** Keeps the digests of the nodes written from now on (true), or drops those kept and keeps none (false). */
  keepDigests(keep: boolean): void {
    this.digests = keep ? (this.digests ?? new Map()) : null;
  }

  /** The digest of a node as a block was last written from it, unless it was reported changed since. */
  digestOf(node: unknown): NodeDigest | undefined {
    const id = idOf(node);
    const kept = id === null ? undefined : this.digests?.get(id);
    return kept && kept.node === node ? kept.digest : undefined;
  }

  dispose(): void {
    for (const stop of this.stops) stop();
  }
}
