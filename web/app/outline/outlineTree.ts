// The outline's rows: the board's nodes as a tree that follows containers (frames, kanban boards and lists) and
// groups. Boards read from disk may be damaged, so every walk along parent links stops at an id it has met.

import type { BoardNode } from "../../board/types";

export const GROUP_ROW_PREFIX = "group:";

export interface OutlineRow {
  /** The node id, or "group:" and the group id. */
  id: string;
  node?: BoardNode;
  groupId?: string;
  /** Groups numbered from 1 in the order of their first member in the scene. */
  groupNo?: number;
  memberIds?: string[];
  depth: number;
  folder: boolean;
  collapsed: boolean;
}

export function groupRowId(groupId: string): string {
  return GROUP_ROW_PREFIX + groupId;
}

export function isGroupRow(row: OutlineRow): boolean {
  return row.groupId !== undefined;
}

function isContainer(node: BoardNode): boolean {
  return node.type === "frame" || node.type === "kanbanBoard" || node.type === "kanbanGroup";
}

function idList(value: unknown): string[] {
  return Array.isArray(value) ? value.filter((v): v is string => typeof v === "string") : [];
}

function groupOf(node: BoardNode): string | null {
  return typeof node.groupId === "string" && node.groupId !== "" ? node.groupId : null;
}

/** Child id → parent id, from `parentId` and the kanban boards' and lists' id lists; a later link wins. */
export function outlineParentLinks(nodes: readonly BoardNode[]): Map<string, string> {
  const ids = new Set(nodes.map((n) => n.id));
  const links = new Map<string, string>();
  const link = (child: string, parent: string) => {
    if (child !== parent && ids.has(child) && ids.has(parent)) links.set(child, parent);
  };
  for (const n of nodes) {
    if (typeof n.parentId === "string") link(n.id, n.parentId);
    if (n.type === "kanbanBoard") for (const g of idList(n.props?.groupIds)) link(g, n.id);
    if (n.type === "kanbanGroup") for (const c of idList(n.props?.cardIds)) link(c, n.id);
  }
  return links;
}

interface Group {
  id: string;
  order: number;
  members: BoardNode[];
  parent: string | null;
}

export function buildOutlineRows(nodes: readonly BoardNode[], collapsed: ReadonlySet<string>): OutlineRow[] {
  const order = new Map<string, number>();
  nodes.forEach((n, i) => order.set(n.id, i));
  const byId = new Map(nodes.map((n) => [n.id, n]));
  const links = outlineParentLinks(nodes);

  const groups = new Map<string, Group>();
  for (const n of nodes) {
    const gid = groupOf(n);
    if (gid === null) continue;
    let g = groups.get(gid);
    if (!g) groups.set(gid, (g = { id: gid, order: order.get(n.id) ?? 0, members: [], parent: null }));
    g.members.push(n);
  }
  const groupList = [...groups.values()].sort((a, b) => a.order - b.order);
  const groupNo = new Map(groupList.map((g, i) => [g.id, i + 1]));
  for (const g of groupList) {
    const parents = new Set<string>();
    for (const m of g.members) {
      const p = links.get(m.id);
      if (p !== undefined) parents.add(p);
    }
    if (parents.size === 1) {
      const [p] = parents;
      if (groupOf(byId.get(p)!) === null) g.parent = p;
    }
  }

  // The key a row hangs under: a group member under its group row, others under their parent.
  const parentKey = (key: string): string | null => {
    if (key.startsWith(GROUP_ROW_PREFIX) && groups.has(key.slice(GROUP_ROW_PREFIX.length))) {
      return groups.get(key.slice(GROUP_ROW_PREFIX.length))!.parent;
    }
    const node = byId.get(key);
    if (!node) return null;
    const gid = groupOf(node);
    return gid !== null ? groupRowId(gid) : (links.get(key) ?? null);
  };

  const children = new Map<string | null, string[]>();
  const keyOrder = new Map<string, number>();
  const allKeys: string[] = [];
  for (const n of nodes) {
    keyOrder.set(n.id, order.get(n.id)!);
    allKeys.push(n.id);
  }
  for (const g of groupList) {
    keyOrder.set(groupRowId(g.id), g.order);
    allKeys.push(groupRowId(g.id));
  }
  for (const key of allKeys) {
    const p = parentKey(key);
    const list = children.get(p) ?? [];
    list.push(key);
    children.set(p, list);
  }
  for (const list of children.values()) {
    list.sort((a, b) => keyOrder.get(a)! - keyOrder.get(b)! || (a < b ? -1 : a > b ? 1 : 0));
  }

  const rows: OutlineRow[] = [];
  const listed = new Set<string>();
  const emit = (key: string, depth: number) => {
    if (listed.has(key)) return;
    listed.add(key);
    const isGroup = key.startsWith(GROUP_ROW_PREFIX);
    const node = isGroup ? undefined : byId.get(key);
    const folder = isGroup || (node !== undefined && isContainer(node));
    const isCollapsed = folder && collapsed.has(key);
    if (isGroup) {
      const g = groups.get(key.slice(GROUP_ROW_PREFIX.length))!;
      rows.push({
        id: key,
        groupId: g.id,
        groupNo: groupNo.get(g.id),
        memberIds: g.members.map((m) => m.id),
        depth,
        folder,
        collapsed: isCollapsed,
      });
    } else {
      rows.push({ id: key, node, depth, folder, collapsed: isCollapsed });
    }
    if (folder && !isCollapsed) for (const c of children.get(key) ?? []) emit(c, depth + 1);
  };
  for (const key of children.get(null) ?? []) emit(key, 0);

  // Rows the walk from the top never reached: hidden when they hang below a listed row, else (a damaged
  // chain of parents) listed at the top level so nothing disappears.
  for (const key of allKeys) {
    if (listed.has(key)) continue;
    const node = byId.get(key);
    if (node && groupOf(node) !== null) continue;
    const seen = new Set([key]);
    let up = parentKey(key);
    let hidden = false;
    while (up !== null && !seen.has(up)) {
      if (listed.has(up)) {
        hidden = true;
        break;
      }
      seen.add(up);
      up = parentKey(up);
    }
    if (!hidden) emit(key, 0);
  }
  return rows;
}
