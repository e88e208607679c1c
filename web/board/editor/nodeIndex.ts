import type { BoardNode } from "../types";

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

  constructor(private readonly nodes: () => BoardNode[]) {}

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
  }
}
