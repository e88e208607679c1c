// Selection and keyboard rules of the outline, as functions of the rows and the selection.

import type { BoardNode } from "../../board/types";
import { groupRowId, type OutlineRow } from "./outlineTree";

/** What one Escape does while the panel is mounted, in the order the panel tries them. */
export type OutlineEscape = "clearSearch" | "closeTypeMenu" | "closeStorageMenu" | "closePanel";

export function outlineEscape(s: {
  searchFocused: boolean;
  searchText: string;
  typeMenuOpen: boolean;
  storageMenuOpen: boolean;
}): OutlineEscape {
  if (s.searchFocused && s.searchText !== "") return "clearSearch";
  if (s.typeMenuOpen) return "closeTypeMenu";
  if (s.storageMenuOpen) return "closeStorageMenu";
  return "closePanel";
}

function rowNodeIds(row: OutlineRow): string[] {
  return row.node ? [row.node.id] : (row.memberIds ?? []);
}

/** A group row counts as selected when it has members and all of them are selected. */
export function rowSelected(row: OutlineRow, selected: ReadonlySet<string>): boolean {
  const ids = rowNodeIds(row);
  return ids.length > 0 && ids.every((id) => selected.has(id));
}

/** A click on a group row; with Ctrl it adds the members, or removes them when all are selected. */
export function groupClickSelection(selected: readonly string[], members: readonly string[], ctrl: boolean): string[] {
  if (!ctrl) return [...members];
  const set = new Set(selected);
  if (members.length > 0 && members.every((id) => set.has(id))) return selected.filter((id) => !members.includes(id));
  return [...selected, ...members.filter((id) => !set.has(id))];
}

/** A Ctrl-click on a node row. */
export function toggledSelection(selected: readonly string[], id: string): string[] {
  return selected.includes(id) ? selected.filter((s) => s !== id) : [...selected, id];
}

/** A Shift-click: the shown rows from the anchor (or the clicked row) to the clicked one, groups giving their members. */
export function rangeSelection(rows: readonly OutlineRow[], anchorId: string | null, clickedId: string): string[] {
  const to = rows.findIndex((r) => r.id === clickedId);
  if (to < 0) return [];
  const at = anchorId === null ? -1 : rows.findIndex((r) => r.id === anchorId);
  const from = at < 0 ? to : at;
  const out: string[] = [];
  for (let i = Math.min(from, to); i <= Math.max(from, to); i++) {
    for (const id of rowNodeIds(rows[i])) if (!out.includes(id)) out.push(id);
  }
  return out;
}

/**
 * The row keys to expand so a node's row shows: its ancestors along `parentId`, a kanban card's list and that
 * list's board, and its group row. Stops at a missing or repeated id.
 */
export function revealKeys(byId: ReadonlyMap<string, BoardNode>, id: string): string[] {
  const keys: string[] = [];
  const seen = new Set<string>([id]);
  const add = (key: unknown): key is string => {
    if (typeof key !== "string" || seen.has(key) || !byId.has(key)) return false;
    seen.add(key);
    keys.push(key);
    return true;
  };
  const node = byId.get(id);
  if (!node) return keys;
  if (typeof node.groupId === "string" && node.groupId !== "") keys.push(groupRowId(node.groupId));
  if (node.type === "kanbanCard") {
    const list = node.props?.parentId;
    if (add(list)) add(byId.get(list)?.props?.parentId);
  }
  let up = byId.get(id)?.parentId;
  while (add(up)) up = byId.get(up)?.parentId;
  return keys;
}

/**
 * The row an arrow key moves to: next to the focused row while it is the selected one (a group row stands for
 * its members, so starting from its first member would skip that member going down and never leave the group
 * going up), else next to the first selected node's row, or else the focused row; Down from nowhere takes the
 * first row. Null when there is nothing to move to.
 */
export function arrowTargetRow(
  rows: readonly OutlineRow[],
  selectedIds: readonly string[],
  focusedRowId: string | null,
  dir: "up" | "down",
): OutlineRow | null {
  const focused = focusedRowId === null ? -1 : rows.findIndex((r) => r.id === focusedRowId);
  const selected = new Set(selectedIds);
  const focusIsSelection =
    focused >= 0 && rowSelected(rows[focused], selected) && rowNodeIds(rows[focused]).length === selected.size;
  let at = focusIsSelection ? focused : selectedIds.length > 0 ? rows.findIndex((r) => r.node?.id === selectedIds[0]) : -1;
  if (at < 0) at = focused;
  if (at < 0) return dir === "down" ? (rows[0] ?? null) : null;
  return rows[at + (dir === "down" ? 1 : -1)] ?? null;
}

/**
 * The shown row to keep in view for a selection: the selected node's row, of several the topmost (then leftmost)
 * node's; failing that the first row that is or holds a selected node. -1 when none is shown.
 */
export function rowToKeepInView(
  rows: readonly OutlineRow[],
  selectedIds: readonly string[],
  byId: ReadonlyMap<string, BoardNode>,
): number {
  if (selectedIds.length === 0) return -1;
  const place = (id: string) => {
    const n = byId.get(id);
    return n ? [0, n.y, n.x] : [1, 0, 0];
  };
  const cmp = (a: number[], b: number[]) => a[0] - b[0] || a[1] - b[1] || a[2] - b[2];
  let target = selectedIds[0];
  for (const id of selectedIds.slice(1)) if (cmp(place(id), place(target)) < 0) target = id;
  const own = rows.findIndex((r) => r.node?.id === target);
  if (own >= 0) return own;
  const selected = new Set(selectedIds);
  return rows.findIndex((r) => rowNodeIds(r).some((id) => selected.has(id)));
}
