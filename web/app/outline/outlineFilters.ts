// What the outline shows of its rows: the type, storage and star filters, the text search and the current view.

import { assertNever } from "../../board/assertNever";
import { nodeWorldBounds } from "../../board/geometry";
import { candidatePaths } from "../../board/kinds/paths";
import { isNodeType, type BoardNode, type Marker, type NodeType, type Rect, type Viewport } from "../../board/types";
import { buildOutlineRows, type OutlineRow } from "./outlineTree";

/** The kinds the type menu offers, in its order; code blocks are not among them. */
export const OUTLINE_FILTER_KINDS: readonly NodeType[] = [
  "frame",
  "kanbanBoard",
  "kanbanGroup",
  "kanbanCard",
  "sticky",
  "text",
  "shape",
  "image",
  "video",
  "pdf",
  "fileLink",
  "connector",
  "drawing",
  "web",
  "nestedBoard",
  "agentRun",
];

export interface OutlineTypeFilter {
  include: ReadonlySet<string>;
  exclude: ReadonlySet<string>;
}

export type StorageFilter = "all" | "embedded" | "external";
export type StorageClass = Exclude<StorageFilter, "all">;

export interface OutlineFilters {
  types: OutlineTypeFilter;
  storage: StorageFilter;
  starredOnly: boolean;
  viewOnly: boolean;
  search: string;
}

export interface ViewSize {
  w: number;
  h: number;
}

export const NO_OUTLINE_FILTERS: OutlineFilters = {
  types: { include: new Set(), exclude: new Set() },
  storage: "all",
  starredOnly: false,
  viewOnly: false,
  search: "",
};

export function typeFilterActive(f: OutlineTypeFilter): boolean {
  return f.include.size > 0 || f.exclude.size > 0;
}

export function typePasses(f: OutlineTypeFilter, kind: string): boolean {
  return !f.exclude.has(kind) && (f.include.size === 0 || f.include.has(kind));
}

/** A left click in the type menu: include or un-include the kind. */
export function toggleIncluded(f: OutlineTypeFilter, kind: string): OutlineTypeFilter {
  const include = new Set(f.include);
  const exclude = new Set(f.exclude);
  if (!include.delete(kind)) include.add(kind);
  exclude.delete(kind);
  return { include, exclude };
}

/** A right click in the type menu: exclude or un-exclude the kind. */
export function toggleExcluded(f: OutlineTypeFilter, kind: string): OutlineTypeFilter {
  const include = new Set(f.include);
  const exclude = new Set(f.exclude);
  if (!exclude.delete(kind)) exclude.add(kind);
  include.delete(kind);
  return { include, exclude };
}

export function storageClass(node: BoardNode): StorageClass {
  const p = node.props ?? {};
  if (!isNodeType(node.type)) return "embedded";
  switch (node.type) {
    case "fileLink":
    case "nestedBoard":
      return "external";
    case "video":
    case "pdf":
      return candidatePaths(p.srcPath, p.srcPaths).length > 0 ? "external" : "embedded";
    case "web":
      return p.mode === "remote" ? "external" : "embedded";
    case "sticky":
    case "shape":
    case "text":
    case "code":
    case "frame":
    case "image":
    case "connector":
    case "drawing":
    case "kanbanBoard":
    case "kanbanGroup":
    case "kanbanCard":
    case "agentRun":
      return "embedded";
    default:
      return assertNever(node.type, "node kind");
  }
}

/** The node and group ids the board's markers star. */
export interface StarredIds {
  nodes: ReadonlySet<string>;
  groups: ReadonlySet<string>;
}

export function starredIds(markers: readonly Marker[]): StarredIds {
  const nodes = new Set<string>();
  const groups = new Set<string>();
  for (const m of markers) {
    if (typeof m.nodeId === "string") nodes.add(m.nodeId);
    if (typeof m.groupId === "string") groups.add(m.groupId);
  }
  return { nodes, groups };
}

const SEARCH_PROPS = ["text", "title", "summary", "label", "name", "href", "url"] as const;

export function nodeSearchText(node: BoardNode): string {
  const p = node.props ?? {};
  return SEARCH_PROPS.map((k) => p[k])
    .filter((v): v is string => typeof v === "string")
    .join(" ");
}

/** The group word is the same in both languages, so "组2" finds the second group whatever the language. */
export function rowSearchText(row: OutlineRow, byId: ReadonlyMap<string, BoardNode>): string {
  if (row.node) return nodeSearchText(row.node);
  const members = rowMembers(row, byId).map(nodeSearchText);
  return [`组${row.groupNo ?? ""}`, ...members].join(" ");
}

export function rowMembers(row: OutlineRow, byId: ReadonlyMap<string, BoardNode>): BoardNode[] {
  if (row.node) return [row.node];
  return (row.memberIds ?? []).map((id) => byId.get(id)).filter((n): n is BoardNode => n !== undefined);
}

export function rowStarred(row: OutlineRow, byId: ReadonlyMap<string, BoardNode>, stars: StarredIds): boolean {
  if (row.groupId !== undefined && stars.groups.has(row.groupId)) return true;
  return rowMembers(row, byId).some((n) => stars.nodes.has(n.id));
}

/** The board rectangle the canvas shows; a zoom that is not positive counts as 1. */
export function viewWorldRect(viewport: Viewport, size: ViewSize): Rect {
  const zoom = viewport.zoom > 0 ? viewport.zoom : 1;
  return { x: -viewport.x / zoom, y: -viewport.y / zoom, w: size.w / zoom, h: size.h / zoom };
}

function overlaps(a: Rect, b: Rect): boolean {
  return a.x < b.x + b.w && a.x + a.w > b.x && a.y < b.y + b.h && a.y + a.h > b.y;
}

export function outlineFiltered(f: OutlineFilters): boolean {
  return typeFilterActive(f.types) || f.storage !== "all" || f.search.trim() !== "" || f.starredOnly;
}

export interface OutlineInput {
  nodes: readonly BoardNode[];
  markers: readonly Marker[];
  collapsed: ReadonlySet<string>;
  filters: OutlineFilters;
  viewport: Viewport;
  viewSize: ViewSize;
}

export interface OutlineView {
  /** The tree as it stands with the collapsed folders, before any filter. */
  all: OutlineRow[];
  shown: OutlineRow[];
}

const NOTHING_COLLAPSED: ReadonlySet<string> = new Set();

export function outlineView(input: OutlineInput): OutlineView {
  const { nodes, filters } = input;
  const all = buildOutlineRows(nodes, input.collapsed);
  const byId = new Map(nodes.map((n) => [n.id, n]));
  let shown = all;
  if (outlineFiltered(filters)) {
    const stars = starredIds(input.markers);
    const needle = filters.search.trim().toLowerCase();
    const nodePasses = (n: BoardNode) =>
      typePasses(filters.types, n.type) && (filters.storage === "all" || storageClass(n) === filters.storage);
    shown = buildOutlineRows(nodes, NOTHING_COLLAPSED)
      .filter((row) => rowMembers(row, byId).some(nodePasses))
      .filter((row) => !filters.starredOnly || rowStarred(row, byId, stars))
      .filter((row) => needle === "" || rowSearchText(row, byId).toLowerCase().includes(needle))
      .map((row) => ({ ...row, depth: 0, folder: false, collapsed: false }));
  }
  if (filters.viewOnly) {
    const view = viewWorldRect(input.viewport, input.viewSize);
    shown = shown.filter((row) => rowMembers(row, byId).some((n) => overlaps(nodeWorldBounds(n), view)));
  }
  return { all, shown };
}
