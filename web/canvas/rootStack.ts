// Node roots sit on the content layer in draw order, but not as its direct children: they are spread over
// consecutive chunks, each its own render group. PixiJS rebuilds a render group's draw instructions whenever
// one of its children is added, removed, shown or hidden, and that rebuild walks every child of the group; with
// tens of thousands of roots in one group every reveal step, level-of-detail swap or culling change would cost
// the whole board. With chunks it costs one chunk.
//
// The chunks' children are the only record of the order: a root destroyed elsewhere simply leaves its chunk.

import { Container } from "pixi.js";

export const CHUNK_LABEL = "nookpane-root-chunk";
/** Roots a fresh chunk is filled with; a chunk grown to twice this is split. */
export const CHUNK_SIZE = 256;

export interface RootStack {
  /** Every root in stacking order. */
  roots(): Container[];
  count(): number;
  /** Chunks on the layer; they stay below whatever else it holds. */
  chunkCount(): number;
  /**
   * Counts the chunks added to the layer or taken off it: PixiJS then rebuilds the layer's own draw list, which
   * a change of its other children also asks for.
   */
  chunkChanges(): number;
  /**
   * Makes the stacking order equal `desired`, touching only the chunks whose roots change. Roots that were on
   * the stack and are not desired are taken off and returned; the caller decides whether to destroy them.
   */
  sync(desired: readonly Container[]): Container[];
  /** Puts `root` where `at` was taken (or at the top when `at` is null). */
  insertAt(at: StackPlace | null, root: Container): void;
  /** Where a root sits now, to put its successor in the same place. */
  placeOf(root: Container): StackPlace | null;
  remove(root: Container): void;
  /**
   * Takes `old` off and puts `by`, in order, where it stood: one chunk changes. False, changing nothing, when `old`
   * is not on the stack.
   */
  replace(old: Container, by: readonly Container[]): boolean;
  /**
   * Inserts `root` among roots kept sorted by `key` (its draw-order position), after those with a smaller or
   * equal key. Returns false, inserting nothing, when a root met on the way has no key.
   */
  insertByKey(root: Container, key: (c: Container) => number | undefined): boolean;
  /** Takes every root off and returns them. */
  clear(): Container[];
}

export interface StackPlace {
  chunk: Container;
  index: number;
}

/** Indices (into `seq`) of one longest strictly increasing subsequence. */
export function longestIncreasing(seq: readonly number[]): Set<number> {
  const tails: number[] = []; // index into seq of the smallest tail of each length
  const prev = new Array<number>(seq.length).fill(-1);
  for (let i = 0; i < seq.length; i++) {
    let lo = 0;
    let hi = tails.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (seq[tails[mid]] < seq[i]) lo = mid + 1;
      else hi = mid;
    }
    if (lo > 0) prev[i] = tails[lo - 1];
    tails[lo] = i;
  }
  const keep = new Set<number>();
  for (let i = tails.length > 0 ? tails[tails.length - 1] : -1; i >= 0; i = prev[i]) keep.add(i);
  return keep;
}

export function createRootStack(layer: Container, chunkSize = CHUNK_SIZE): RootStack {
  const chunks: Container[] = [];
  const chunkSet = new Set<Container>();
  const isChunk = (c: Container | null): c is Container => !!c && chunkSet.has(c);
  let changes = 0;

  const newChunk = (at: number): Container => {
    const chunk = new Container({ label: CHUNK_LABEL, isRenderGroup: true });
    chunks.splice(at, 0, chunk);
    chunkSet.add(chunk);
    changes++;
    // Chunks stay below whatever else the layer holds (previews, the kanban drop line).
    layer.addChildAt(chunk, at);
    return chunk;
  };

  const tidy = () => {
    for (let i = chunks.length - 1; i >= 0; i--) {
      const chunk = chunks[i];
      if (chunk.children.length === 0) {
        chunks.splice(i, 1);
        chunkSet.delete(chunk);
        chunk.parent?.removeChild(chunk);
        chunk.destroy();
        changes++;
      } else if (chunk.children.length >= 2 * chunkSize) {
        const extra = chunk.children.slice(chunkSize);
        for (let k = 0; k < extra.length; k += chunkSize) {
          const next = newChunk(i + 1 + k / chunkSize);
          for (const r of extra.slice(k, k + chunkSize)) next.addChild(r);
        }
      }
    }
  };

  const roots = (): Container[] => {
    const out: Container[] = [];
    for (const chunk of chunks) for (const r of chunk.children) out.push(r);
    return out;
  };

  const insertAfter = (prev: Container | null, root: Container) => {
    if (prev && isChunk(prev.parent)) {
      const chunk = prev.parent;
      chunk.addChildAt(root, chunk.getChildIndex(prev) + 1);
    } else {
      const chunk = chunks[0] ?? newChunk(0);
      chunk.addChildAt(root, 0);
    }
  };

  return {
    roots,
    count: () => chunks.reduce((n, c) => n + c.children.length, 0),
    chunkCount: () => chunks.length,
    chunkChanges: () => changes,
    sync(desired) {
      const current = roots();
      let same = current.length === desired.length;
      for (let i = 0; same && i < desired.length; i++) if (current[i] !== desired[i]) same = false;
      if (same) return [];
      const position = new Map<Container, number>();
      desired.forEach((r, i) => position.set(r, i));
      const removed: Container[] = [];
      const staying: Container[] = [];
      for (const r of current) {
        if (position.has(r)) staying.push(r);
        else {
          r.parent?.removeChild(r);
          removed.push(r);
        }
      }
      // Roots that keep their relative order stay where they are; only the others move.
      const keep = longestIncreasing(staying.map((r) => position.get(r)!));
      const settled = new Set<Container>();
      staying.forEach((r, i) => {
        if (keep.has(i)) settled.add(r);
        else r.parent?.removeChild(r);
      });
      if (settled.size === 0) {
        // Nothing stays (a first full build or a new board): fill chunk by chunk instead of splitting as we go.
        for (let i = 0; i < desired.length; i += chunkSize) {
          const chunk = chunks[i / chunkSize] ?? newChunk(chunks.length);
          for (const r of desired.slice(i, i + chunkSize)) chunk.addChild(r);
        }
      } else {
        let prev: Container | null = null;
        for (const r of desired) {
          if (!settled.has(r)) insertAfter(prev, r);
          prev = r;
        }
      }
      tidy();
      return removed;
    },
    insertAt(at, root) {
      if (at && chunkSet.has(at.chunk)) at.chunk.addChildAt(root, Math.min(at.index, at.chunk.children.length));
      else {
        const chunk = chunks[chunks.length - 1] ?? newChunk(0);
        chunk.addChild(root);
      }
      tidy();
    },
    placeOf(root) {
      return isChunk(root.parent) ? { chunk: root.parent, index: root.parent.getChildIndex(root) } : null;
    },
    insertByKey(root, key) {
      const k = key(root);
      if (k === undefined) return false;
      // The last chunk whose first root does not come after the new one, then the place inside it.
      let lo = 0;
      let hi = chunks.length;
      while (lo < hi) {
        const mid = (lo + hi) >> 1;
        const first = key(chunks[mid].children[0]);
        if (first === undefined) return false;
        if (first <= k) lo = mid + 1;
        else hi = mid;
      }
      const chunk = chunks[Math.max(0, lo - 1)] ?? newChunk(0);
      let a = 0;
      let b = chunk.children.length;
      while (a < b) {
        const mid = (a + b) >> 1;
        const at = key(chunk.children[mid]);
        if (at === undefined) return false;
        if (at <= k) a = mid + 1;
        else b = mid;
      }
      chunk.addChildAt(root, a);
      if (chunk.children.length >= 2 * chunkSize) tidy();
      return true;
    },
    remove(root) {
      if (isChunk(root.parent)) root.parent.removeChild(root);
    },
    replace(old, by) {
      const chunk = old.parent;
      if (!isChunk(chunk)) return false;
      const at = chunk.getChildIndex(old);
      chunk.removeChildAt(at);
      by.forEach((c, k) => chunk.addChildAt(c, at + k));
      tidy();
      return true;
    },
    clear() {
      const all = roots();
      for (const chunk of chunks) {
        chunk.removeChildren();
        chunk.parent?.removeChild(chunk);
        chunk.destroy();
      }
      if (chunks.length > 0) changes++;
      chunks.length = 0;
      chunkSet.clear();
      return all;
    },
  };
}
