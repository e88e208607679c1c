// A connector drawn with line jumps hops over the connectors that cross it, so its picture depends on theirs: its
// signature names its hops, and when another connector changes, the jumping connectors it was near when they
// were signed, or is near now, are signed again. Pure: the index search is passed in.

import { applyLineJumps, nodeConnectorPath } from "../board/connectorPath";
import type { BoardNode, Bounds } from "../board/types";
import { nodeBox } from "./spatial/bounds";

export type NodeSearch = (box: Bounds) => Iterable<BoardNode>;

const isConnector = (node: BoardNode | null | undefined): node is BoardNode => !!node && node.type === "connector";

export function jumpsLines(node: BoardNode | null | undefined): boolean {
  return isConnector(node) && node.props?.lineJump === true;
}

export function createLineJumps() {
  /** Jumping connector → the connectors near it when it was last signed. */
  const nearWhenSigned = new Map<string, Set<string>>();

  return {
    /** The path a jumping connector is drawn along, hops included, for its signature; "" for other nodes. */
    key(node: BoardNode, search: NodeSearch): string {
      if (!jumpsLines(node)) {
        nearWhenSigned.delete(node.id);
        return "";
      }
      const ids = new Set<string>();
      const paths: ReturnType<typeof nodeConnectorPath>[] = [];
      for (const other of search(nodeBox(node))) {
        if (!isConnector(other) || other.id === node.id) continue;
        ids.add(other.id);
        paths.push(nodeConnectorPath(other));
      }
      nearWhenSigned.set(node.id, ids);
      if (paths.length === 0) return "-";
      return applyLineJumps(nodeConnectorPath(node), paths)
        .map((p) => `${p.x.toFixed(2)},${p.y.toFixed(2)}`)
        .join(" ");
    },

    /** Jumping connectors, other than the changed nodes, whose hops may have changed with them. */
    neighbours(changed: Iterable<string>, current: (id: string) => BoardNode | null | undefined, search: NodeSearch): string[] {
      const changedIds = new Set(changed);
      const out = new Set<string>();
      for (const [jumper, near] of nearWhenSigned) {
        if (changedIds.has(jumper)) continue;
        for (const id of near) if (changedIds.has(id)) {
          out.add(jumper);
          break;
        }
      }
      for (const id of changedIds) {
        const node = current(id);
        if (!isConnector(node)) continue;
        for (const other of search(nodeBox(node))) if (!changedIds.has(other.id) && jumpsLines(other)) out.add(other.id);
      }
      return [...out];
    },

    reset(): void {
      nearWhenSigned.clear();
    },
  };
}
