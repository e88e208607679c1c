// What an outline row says: its icon, type label, preview and status mark, and the message the empty list shows.

import { assertNever } from "../../board/assertNever";
import { isNodeType, type BoardNode, type NodeType } from "../../board/types";
import { outlineFiltered, type OutlineFilters } from "./outlineFilters";
import type { OutlineRow } from "./outlineTree";

export const GROUP_ROW_ICON = "▣";

export function kindIcon(type: NodeType): string {
  switch (type) {
    case "frame": return "▭";
    case "kanbanBoard": return "▤";
    case "kanbanGroup": return "☰";
    case "kanbanCard": return "▢";
    case "sticky": return "▣";
    case "text": return "T";
    case "code": return "{}";
    case "shape": return "◇";
    case "image": return "▧";
    case "video": return "▶";
    case "pdf": return "P";
    case "fileLink": return "↗";
    case "connector": return "⌁";
    case "drawing": return "✎";
    case "web": return "◉";
    case "nestedBoard": return "⧉";
    case "agentRun": return "✦";
    default: return assertNever(type, "node type");
  }
}

export function rowIcon(row: OutlineRow): string {
  if (!row.node) return GROUP_ROW_ICON;
  return isNodeType(row.node.type) ? kindIcon(row.node.type) : "•";
}

/** A message key, and for group rows the number to put directly after its text. */
export function rowTypeLabel(row: OutlineRow): { key: string; suffix?: string } {
  if (!row.node) return { key: "outline.group", suffix: String(row.groupNo ?? "") };
  return { key: `outline.type.${row.node.type}` };
}

function squash(v: unknown): string {
  return typeof v === "string" ? v.replace(/\s+/g, " ").trim() : "";
}

function firstText(props: Record<string, unknown>, keys: readonly string[]): string {
  for (const k of keys) if (typeof props[k] === "string" && props[k] !== "") return props[k] as string;
  return "";
}

const MEDIA_NAME_KEYS = ["name", "title", "href", "url"] as const;

/** The node's preview text, white space squashed; empty when there is nothing to show. */
export function nodePreview(node: BoardNode): string {
  const p = node.props ?? {};
  if (!isNodeType(node.type)) return "";
  switch (node.type) {
    case "sticky":
    case "text":
    case "shape":
      return squash(p.text);
    case "code":
      return squash(p.text) || squash(typeof p.language === "string" ? p.language.toUpperCase() : "");
    case "frame":
    case "kanbanBoard":
    case "kanbanGroup":
      return squash(p.title);
    case "kanbanCard":
      return squash(p.summary);
    case "connector":
      return squash(p.label);
    case "drawing":
      return p.kind === "highlighter" ? "highlighter" : "pen";
    case "image":
    case "video":
    case "fileLink":
    case "pdf":
    case "web":
    case "nestedBoard":
    case "agentRun":
      return squash(firstText(p, MEDIA_NAME_KEYS));
    default:
      return assertNever(node.type, "node type");
  }
}

export interface RowStatus {
  locked: boolean;
  starred: boolean;
}

/** The status mark's title (a message key), or null when the row is neither starred nor locked. */
export function statusTitle(s: RowStatus): string | null {
  if (s.starred && s.locked) return "outline.starLocked";
  if (s.starred) return "outline.starred";
  if (s.locked) return "outline.locked";
  return null;
}

/** A group row is locked when it has members and all are. */
export function rowLocked(row: OutlineRow, members: readonly BoardNode[]): boolean {
  if (row.node) return row.node.locked === true;
  return members.length > 0 && members.every((n) => n.locked === true);
}

/** The message for a list that shows nothing, or null when it shows rows. */
export function emptyMessage(allCount: number, shownCount: number, f: OutlineFilters): string | null {
  if (allCount === 0) return "outline.empty";
  if (shownCount > 0) return null;
  if (f.search.trim() !== "") return "outline.searchEmpty";
  if (outlineFiltered(f)) return "outline.filterEmpty";
  return "outline.viewportEmpty";
}

/** The tab's count: shown / all while anything filters the list, else the shown count. */
export function outlineCount(allCount: number, shownCount: number, f: OutlineFilters): string {
  return outlineFiltered(f) || f.viewOnly ? `${shownCount} / ${allCount}` : String(shownCount);
}
