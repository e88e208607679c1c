import { finiteOr } from "./geometry";
import { kindModule } from "./kinds/registry";
import type { Scene } from "./types";

export type ZBand = "frame" | "board" | "group" | "card" | "node" | "connector" | "drawing";

export const Z_BAND_NUMBER: Record<ZBand, number> = {
  frame: 1,
  board: 2,
  group: 3,
  card: 4,
  node: 5,
  connector: 6,
  drawing: 7,
};

export const Z_BAND_SIZE = 100000;

/** Unknown kinds stack with ordinary nodes. */
export function zBandOf(type: string): ZBand {
  return kindModule(type)?.zBand ?? "node";
}

export function zIndexFor(band: ZBand, index = 0): number {
  return Z_BAND_NUMBER[band] * Z_BAND_SIZE + index;
}

const zKey = (z: unknown): number => finiteOr(z, 0);

/**
 * Restores band × 100000 + rank for every node. The sort is stable and keyed on the current
 * zIndex, so equal values keep their array order. Writes in place; a caller inside a commit
 * passes the draft so every rewritten node is recorded. True when a node's zIndex changed.
 */
export function renumberZBands(scene: Scene): boolean {
  const nodes = scene.nodes;
  const members = new Map<ZBand, { pos: number; z: number }[]>();
  for (let i = 0; i < nodes.length; i++) {
    if (typeof nodes[i] !== "object" || nodes[i] === null) continue;
    const band = zBandOf(nodes[i].type);
    let list = members.get(band);
    if (!list) members.set(band, (list = []));
    list.push({ pos: i, z: zKey(nodes[i].zIndex) });
  }
  let changed = false;
  for (const [band, list] of members) {
    list.sort((a, b) => a.z - b.z || a.pos - b.pos);
    for (let k = 0; k < list.length; k++) {
      const node = nodes[list[k].pos];
      const z = zIndexFor(band, k);
      // Only write what changes: inside a commit every write counts as a touched node.
      if (node.zIndex !== z) {
        node.zIndex = z;
        changed = true;
      }
    }
  }
  return changed;
}
