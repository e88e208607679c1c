// The recently opened board files and workspace folders, kept in the web view's local storage so the start
// screen can offer them again. Every read is forgiving: a value that is missing or damaged reads as an empty
// list, and entries that lack a usable path are dropped.

import { migrateStorageKey, pageStorage } from "../settings/appSettings";
import { isLegacyBoardPath, lastPathComponent, normalizeBoardPath, samePath, toBoardExtension } from "./boardPaths";

export { samePath };

export const RECENT_FILES_KEY = "nookpane.recentFiles";
export const RECENT_WORKSPACES_KEY = "nookpane.recentWorkspaces.v1";
export const RECENT_FILES_LIMIT = 16;
export const RECENT_WORKSPACES_LIMIT = 10;

export interface RecentFile {
  path: string;
  title: string;
  openedAt: string;
}

export interface RecentWorkspace {
  path: string;
  name: string;
  openedAt: string;
  previewPath?: string;
  count?: number;
  boards?: string[];
  tabs?: string[];
  activePath?: string;
}


function readList(key: string): Record<string, unknown>[] {
  const store = pageStorage();
  if (!store) return [];
  try {
    migrateStorageKey(key, store);
    const value: unknown = JSON.parse(store.getItem(key) ?? "null");
    if (!Array.isArray(value)) return [];
    return value.filter(
      (e): e is Record<string, unknown> =>
        !!e && typeof e === "object" && typeof (e as Record<string, unknown>).path === "string" && (e as { path: string }).path !== "",
    );
  } catch {
    return [];
  }
}

function writeList(key: string, list: unknown[]): void {
  try {
    pageStorage()?.setItem(key, JSON.stringify(list));
  } catch {
    // A full or refused storage keeps the old list; nothing else depends on it.
  }
}

const text = (v: unknown, fallback = ""): string => (typeof v === "string" ? v : fallback);

export function loadRecentFiles(): RecentFile[] {
  const raw = readList(RECENT_FILES_KEY);
  let migrated = false;
  const list = raw.map((e) => {
    const stored = e.path as string;
    const path = toBoardExtension(stored);
    if (isLegacyBoardPath(stored)) migrated = true;
    return { path, title: text(e.title, lastPathComponent(path) || path), openedAt: text(e.openedAt) };
  });
  if (migrated) writeList(RECENT_FILES_KEY, list);
  return list;
}

/** Puts the board first in the list; a browser file ("blob:") or an empty path is not remembered. */
export function rememberRecentFile(path: string, title?: string, now: Date = new Date()): void {
  if (!path || path.startsWith("blob:")) return;
  const p = toBoardExtension(path);
  const entry: RecentFile = { path: p, title: title || lastPathComponent(p) || p, openedAt: now.toISOString() };
  const rest = loadRecentFiles().filter((e) => !samePath(e.path, p));
  writeList(RECENT_FILES_KEY, [entry, ...rest].slice(0, RECENT_FILES_LIMIT));
}

/** A renamed board keeps its place in the list under its new path; the old path leaves it. */
export function renameRecentFile(from: string, to: string, title: string, now: Date = new Date()): void {
  const list = loadRecentFiles();
  const at = list.findIndex((e) => samePath(e.path, toBoardExtension(from)));
  if (at < 0) return rememberRecentFile(to, title, now);
  const entry: RecentFile = { path: toBoardExtension(to), title, openedAt: now.toISOString() };
  const rest = list.filter((e, i) => i !== at && !samePath(e.path, entry.path));
  rest.splice(Math.min(at, rest.length), 0, entry);
  writeList(RECENT_FILES_KEY, rest.slice(0, RECENT_FILES_LIMIT));
}

export function removeRecentFile(path: string): void {
  const p = toBoardExtension(path);
  const list = loadRecentFiles();
  const kept = list.filter((e) => !samePath(e.path, p));
  if (kept.length !== list.length) writeList(RECENT_FILES_KEY, kept);
}

const stringList = (v: unknown): string[] | undefined =>
  Array.isArray(v) ? v.filter((s): s is string => typeof s === "string" && s !== "") : undefined;

export function loadRecentWorkspaces(): RecentWorkspace[] {
  return readList(RECENT_WORKSPACES_KEY)
    .slice(0, RECENT_WORKSPACES_LIMIT)
    .map((e) => {
      const path = e.path as string;
      const ws: RecentWorkspace = { path, name: text(e.name, lastPathComponent(normalizeBoardPath(path))), openedAt: text(e.openedAt) };
      if (typeof e.previewPath === "string" && e.previewPath) ws.previewPath = e.previewPath;
      if (typeof e.count === "number" && Number.isFinite(e.count) && e.count >= 0) ws.count = Math.floor(e.count);
      const boards = stringList(e.boards);
      if (boards) ws.boards = boards;
      const tabs = stringList(e.tabs);
      if (tabs) ws.tabs = tabs;
      if (typeof e.activePath === "string") ws.activePath = e.activePath;
      return ws;
    });
}

export function removeRecentWorkspace(path: string): void {
  const list = loadRecentWorkspaces();
  const kept = list.filter((e) => !samePath(e.path, path));
  if (kept.length !== list.length) writeList(RECENT_WORKSPACES_KEY, kept);
}

export const WORKSPACE_BOARDS_LIMIT = 30;

const withoutTrailingSeparators = (path: string) => path.replace(/[\\/]+$/, "") || path;

function findWorkspace(list: RecentWorkspace[], path: string): RecentWorkspace | undefined {
  return list.find((e) => samePath(e.path, path));
}

/**
 * Puts the folder first in the list of recent workspaces. A folder already listed keeps its remembered tabs, and
 * its boards unless new ones are given.
 */
export function addRecentWorkspace(
  path: string,
  extras: { previewPath?: string; count?: number; boards?: string[] } = {},
  now: Date = new Date(),
): void {
  const p = withoutTrailingSeparators(path.trim());
  if (!p) return;
  const list = loadRecentWorkspaces();
  const old = findWorkspace(list, p);
  const entry: RecentWorkspace = { path: p, name: lastPathComponent(p) || p, openedAt: now.toISOString() };
  if (extras.previewPath) entry.previewPath = extras.previewPath;
  if (extras.count !== undefined) entry.count = extras.count;
  const boards = extras.boards ?? (old?.boards?.length ? old.boards : undefined);
  if (boards) entry.boards = boards.slice(0, WORKSPACE_BOARDS_LIMIT);
  if (old?.tabs) entry.tabs = old.tabs;
  if (old?.activePath !== undefined) entry.activePath = old.activePath;
  const rest = list.filter((e) => !samePath(e.path, p));
  writeList(RECENT_WORKSPACES_KEY, [entry, ...rest].slice(0, RECENT_WORKSPACES_LIMIT));
}

/** Records the newest board and the board count of a listed workspace after a scan. */
export function updateRecentWorkspacePreview(path: string, preview: { previewPath?: string; count?: number }): void {
  const list = loadRecentWorkspaces();
  const entry = findWorkspace(list, path);
  if (!entry) return;
  if (preview.previewPath !== undefined) entry.previewPath = preview.previewPath;
  if (preview.count !== undefined) entry.count = preview.count;
  writeList(RECENT_WORKSPACES_KEY, list);
}

/** The boards opened from the workspace, newest first. */
export function workspaceBoards(path: string): string[] {
  return findWorkspace(loadRecentWorkspaces(), path)?.boards ?? [];
}

/** Puts a board first among the workspace's opened boards, listing the workspace when it is not yet. */
export function addWorkspaceBoard(workspacePath: string, boardPath: string): void {
  if (!workspacePath || !boardPath) return;
  const list = loadRecentWorkspaces();
  const entry = findWorkspace(list, workspacePath);
  if (!entry) return addRecentWorkspace(workspacePath, { boards: [boardPath] });
  entry.boards = [boardPath, ...(entry.boards ?? []).filter((b) => !samePath(b, boardPath))].slice(0, WORKSPACE_BOARDS_LIMIT);
  writeList(RECENT_WORKSPACES_KEY, list);
}

/** The tabs last open in the workspace and the active one. */
export function workspaceTabs(path: string): { tabs: string[]; activePath?: string } {
  const entry = findWorkspace(loadRecentWorkspaces(), path);
  const result: { tabs: string[]; activePath?: string } = { tabs: entry?.tabs ?? [] };
  if (entry?.activePath) result.activePath = entry.activePath;
  return result;
}

/** Remembers the workspace's tabs on its listed entry; an unlisted workspace remembers nothing. */
export function setWorkspaceTabs(path: string, tabs: string[], activePath?: string | null): void {
  const list = loadRecentWorkspaces();
  const entry = findWorkspace(list, path);
  if (!entry) return;
  entry.tabs = tabs.filter((t) => typeof t === "string" && t !== "");
  if (activePath) entry.activePath = activePath;
  else delete entry.activePath;
  writeList(RECENT_WORKSPACES_KEY, list);
}

/** A board file of the workspace was renamed: its place among the opened boards and the tabs keeps the new path. */
export function moveWorkspaceBoard(workspacePath: string, from: string, to: string): void {
  const list = loadRecentWorkspaces();
  const entry = findWorkspace(list, workspacePath);
  if (!entry) return;
  const move = (paths: string[] | undefined) => {
    if (!paths) return paths;
    const moved = paths.map((p) => (samePath(p, from) ? to : p));
    return moved.filter((p, i) => moved.findIndex((q) => samePath(q, p)) === i);
  };
  entry.boards = move(entry.boards);
  entry.tabs = move(entry.tabs);
  if (entry.activePath && samePath(entry.activePath, from)) entry.activePath = to;
  writeList(RECENT_WORKSPACES_KEY, list);
}
