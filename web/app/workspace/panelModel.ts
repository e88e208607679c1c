// What the workspace panel shows of its entries, apart from React: the search filter, the size and time line of
// a row, the row menu's place in the window, and the selection that follows the entries.

import type { WorkspaceEntry } from "../../board/workspace";

const KIB = 1024;
const MIB = 1024 * 1024;

/** Entries whose name or path inside the folder holds the search text (trimmed, any case). */
export function filterEntries(entries: readonly WorkspaceEntry[], query: string): WorkspaceEntry[] {
  const q = query.trim().toLowerCase();
  if (!q) return entries.slice();
  return entries.filter((e) => e.name.toLowerCase().includes(q) || e.rel.toLowerCase().includes(q));
}

export function formatEntrySize(bytes: number): string {
  if (!(bytes > 0)) return "";
  if (bytes >= MIB) return `${(bytes / MIB).toFixed(1)} MB`;
  if (bytes >= KIB) return `${Math.round(bytes / KIB)} KB`;
  return `${Math.round(bytes)} B`;
}

const two = (n: number) => String(n).padStart(2, "0");

/** Local "MM-DD HH:mm"; empty for an unknown time. */
export function formatEntryTime(ms: number): string {
  if (!(ms > 0)) return "";
  const d = new Date(ms);
  return `${two(d.getMonth() + 1)}-${two(d.getDate())} ${two(d.getHours())}:${two(d.getMinutes())}`;
}

export function entryDetail(entry: Pick<WorkspaceEntry, "size" | "modifiedMs">): string {
  return [formatEntrySize(entry.size), formatEntryTime(entry.modifiedMs)].filter(Boolean).join(" · ");
}

export const ROW_MENU_WIDTH = 210;
export const ROW_MENU_HEIGHT = 100;
const MENU_MARGIN = 8;

/** The row menu at the pointer, kept inside the window. */
export function rowMenuPosition(x: number, y: number, windowWidth: number, windowHeight: number): { x: number; y: number } {
  const clamp = (v: number, max: number) => Math.max(MENU_MARGIN, Math.min(v, max));
  return { x: clamp(x, windowWidth - ROW_MENU_WIDTH), y: clamp(y, windowHeight - ROW_MENU_HEIGHT) };
}

/** A click picks only the row; with Ctrl, Cmd or Shift it toggles the row within the selection. */
export function clickSelection(selected: readonly string[], path: string, toggle: boolean): string[] {
  if (!toggle) return [path];
  return selected.includes(path) ? selected.filter((p) => p !== path) : [...selected, path];
}

/** The selection without paths that are no longer among the entries; the same list when nothing left. */
export function keepListed(selected: readonly string[], entries: readonly WorkspaceEntry[]): readonly string[] {
  const listed = new Set(entries.map((e) => e.path));
  const kept = selected.filter((p) => listed.has(p));
  return kept.length === selected.length ? selected : kept;
}
