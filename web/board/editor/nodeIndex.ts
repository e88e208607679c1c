import type { BoardNode } from "../types";

/** Place of each id in a node array (the first of repeated ids), and how many ids it holds. */
export interface NodePositions {
  get(id: string): number | undefined;
  has(id: string): boolean;
  readonly size: number;
}

/**
 * The indexes of the editors alive, so that code given an editor's node array (the canvas's draw order, spatial
 * index, sketch) reads places from the editor's own map instead of keeping another: on a large board each map of
 * every id is megabytes of script heap.
 */
const liveIndexes = new Set<WeakRef<NodeIndex>>();

/** The places in `nodes` when it is the node array of a live editor, else null. */
export function livePositions(nodes: readonly unknown[]): NodePositions | null {
  for (const ref of liveIndexes) {
    const index = ref.deref();
    if (!index) liveIndexes.delete(ref);
    else if (index.holds(nodes)) return index.positions();
  }
  return null;
}

/**
 * id → array position, so that a one-node edit on a large board costs O(1) to find its node.
 * Every answer is checked against the array; a stale map is rebuilt on the first miss, so
 * code that reorders the array without telling us only costs one rebuild.
 */
export class NodeIndex {
  private map = new Map<string, number>();
  private builtFor: BoardNode[] | null = null;
  private builtLength = -1;
  private dirty = true;
  /** Counts rebuilds, so that a repair can tell the map is still the one its mark saw. */
  private generation = 0;
  private view: NodePositions | null = null;

  constructor(private readonly nodes: () => BoardNode[]) {
    liveIndexes.add(new WeakRef(this));
  }

  /** Whether `nodes` is the array this index stands for. */
  holds(nodes: readonly unknown[]): boolean {
    return this.nodes() === nodes;
  }

  /** The places as they are now; lookups answer from the array as it is when asked, as `indexOf` does. */
  positions(): NodePositions {
    return (this.view ??= new IndexPositions(this));
  }

  /** How many ids the array holds, repeated ones once. */
  idCount(): number {
    const nodes = this.nodes();
    if (!this.current(nodes)) this.rebuild(nodes);
    return this.map.size;
  }

  /**
   * Marks the map as it stands before an edit of the array, for `repair` after it; -1 when the map is not
   * exact now (stale, or the array holds repeated or missing ids).
   */
  mark(): number {
    const nodes = this.nodes();
    const exact = this.current(nodes) && this.map.size === nodes.length;
    return exact ? this.generation : -1;
  }

  /**
   * After an edit that changed only the stretch between `prefix` entries at the start and `suffix` at the end
   * (which held the ids `removed` before), brings a map that was exact at `mark` up to date by that stretch alone,
   * when the entries after it kept their places (the stretch reaches the end, or the length stayed). Otherwise the
   * map stays stale and is rebuilt on the first miss.
   */
  repair(mark: number, prefix: number, removed: readonly (string | undefined)[], suffix: number): void {
    const nodes = this.nodes();
    if (mark < 0 || mark !== this.generation || this.builtFor !== nodes || !this.dirty) return;
    if (prefix + removed.length + suffix !== this.builtLength || (suffix > 0 && nodes.length !== this.builtLength)) return;
    const end = prefix + removed.length;
    for (const id of removed) {
      const at = id === undefined ? undefined : this.map.get(id);
      if (at !== undefined && at >= prefix && at < end) this.map.delete(id!);
    }
    for (let i = prefix; i < nodes.length - suffix; i++) {
      const id = nodes[i]?.id;
      // A repeated or missing id: only a rebuild finds which entry a lookup should answer.
      if (typeof id !== "string" || this.map.has(id)) return;
      this.map.set(id, i);
    }
    if (this.map.size !== nodes.length) return;
    this.builtLength = nodes.length;
    this.dirty = false;
  }

  /** Call after anything that may have added, removed or reordered nodes. */
  invalidate(): void {
    this.dirty = true;
  }

  indexOf(id: string): number {
    const nodes = this.nodes();
    if (this.builtFor === nodes) {
      const i = this.map.get(id);
      if (i !== undefined && nodes[i]?.id === id) return i;
      if (i === undefined && !this.dirty && nodes.length === this.builtLength) return -1;
    }
    this.rebuild(nodes);
    return this.map.get(id) ?? -1;
  }

  /** Whether the map was built for the array as it is now, with no edit since that it was not repaired over. */
  private current(nodes: BoardNode[]): boolean {
    return this.builtFor === nodes && !this.dirty && this.builtLength === nodes.length;
  }

  private rebuild(nodes: BoardNode[]): void {
    const map = new Map<string, number>();
    for (let i = 0; i < nodes.length; i++) {
      const id = nodes[i]?.id;
      // The first of duplicated ids (a damaged file) is the one lookups find, as with a scan.
      if (typeof id === "string" && !map.has(id)) map.set(id, i);
    }
    this.map = map;
    this.builtFor = nodes;
    this.builtLength = nodes.length;
    this.dirty = false;
    this.generation++;
  }
}

class IndexPositions implements NodePositions {
  constructor(private readonly index: NodeIndex) {}

  get(id: string): number | undefined {
    const i = this.index.indexOf(id);
    return i < 0 ? undefined : i;
  }

  has(id: string): boolean {
    return this.index.indexOf(id) >= 0;
  }

  get size(): number {
    return this.index.idCount();
  }
}
