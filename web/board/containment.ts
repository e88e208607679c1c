import { kanbanPart } from "./kinds/registry";
import type { BoardNode } from "./types";

const MAX_CONTAINER_STEPS = 16;

function str(v: unknown): string | null {
  return typeof v === "string" && v !== "" ? v : null;
}

/** What containment reads of a node. */
export interface ContainedNode {
  type: string;
  parentId?: string | null;
  props?: unknown;
}

/**
 * The id of what holds this node: a card's list, else the frame (or, for ink, any node) in
 * `parentId`, else a list's board. Kanban membership lives in props, not in `parentId`.
 */
export function containerOf(node: ContainedNode): string | null {
  const listedIn = kanbanPart(node.type)?.listedIn ?? null;
  const listed = () => (listedIn && node.props && typeof node.props === "object" ? str((node.props as { parentId?: unknown }).parentId) : null);
  return (listedIn === "first" ? listed() : null) ?? str(node.parentId) ?? (listedIn === "last" ? listed() : null);
}

/**
 * The chain of containers above a node, nearest first. A damaged file may hold cycles, so the
 * walk stops after 16 steps or at the first id seen before (the node itself included).
 */
export function containerChain(nodes: readonly BoardNode[], id: string, byId?: Map<string, BoardNode>): string[] {
  const map = byId ?? new Map(nodes.map((n) => [n.id, n] as const));
  const seen = new Set<string>([id]);
  const out: string[] = [];
  let cur = map.get(id);
  for (let step = 0; cur && step < MAX_CONTAINER_STEPS; step++) {
    const up = containerOf(cur);
    if (!up || seen.has(up)) break;
    seen.add(up);
    out.push(up);
    cur = map.get(up);
  }
  return out;
}

/**
 * Every node whose `parentId` chain leads to `id`, depth-first, each once, the node itself
 * excluded — so a cycle of parent references ends the walk instead of looping.
 */
export function descendantsOf(nodes: readonly BoardNode[], id: string): BoardNode[] {
  const children = new Map<string, BoardNode[]>();
  for (const n of nodes) {
    const p = str(n.parentId);
    if (!p) continue;
    let list = children.get(p);
    if (!list) children.set(p, (list = []));
    list.push(n);
  }
  const out: BoardNode[] = [];
  const seen = new Set<string>([id]);
  // Depth-first pre-order; siblings pushed in reverse so they come out in array order.
  const stack: BoardNode[] = [...(children.get(id) ?? [])].reverse();
  while (stack.length) {
    const cur = stack.pop()!;
    if (seen.has(cur.id)) continue;
    seen.add(cur.id);
    out.push(cur);
    const kids = children.get(cur.id) ?? [];
    for (let i = kids.length - 1; i >= 0; i--) if (!seen.has(kids[i].id)) stack.push(kids[i]);
  }
  return out;
}
