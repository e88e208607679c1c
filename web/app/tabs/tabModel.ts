// The records of the window's board tabs and the small facts derived from them. Plain data: the tab
// operations live in boardTabs.ts, the strip that shows them in TabsBar.tsx.

import { boardNameFromPath, lastPathComponent } from "../../board/boardPaths";
import { samePath } from "../../board/boardPaths";
import type { OpenedBoard } from "../../board/files";
import type { TabSnapshot } from "../session/documentSession";

export type { TabSnapshot };

export type TabKind = "start" | "board";

export interface BoardTab {
  /** "tab-start" for the first tab, "tab-N" for every later one; never reused. */
  id: string;
  kind: TabKind;
  /** Stored label; empty for start tabs. */
  title: string;
  /** Unsaved changes at the last snapshot. */
  dirty: boolean;
  snap: TabSnapshot | null;
  /** Board file of a tab restored from a workspace and not yet loaded. */
  path?: string;
  unloaded?: boolean;
}

/** What the strip draws for one tab. */
export interface ShownTab {
  id: string;
  kind: TabKind;
  title: string;
  dirty: boolean;
}

export const FIRST_TAB_ID = "tab-start";

export function firstStartTab(): BoardTab {
  return startTab(FIRST_TAB_ID);
}

export function startTab(id: string): BoardTab {
  return { id, kind: "start", title: "", dirty: false, snap: null };
}

/** Hands out "tab-1", "tab-2", … for the life of the page. */
export function createTabIds(): () => string {
  let next = 1;
  return () => `tab-${next++}`;
}

/**
 * Two tab paths name the same board file. Linux file systems tell case apart, so only the separator is
 * normalised; boards made on Windows still match their own links.
 */
export function sameTabPath(a: string | null | undefined, b: string | null | undefined): boolean {
  if (!a || !b) return false;
  return samePath(a, b);
}

/** Whether `path` lies inside `folder` (not the folder itself). */
export function isUnderFolder(path: string, folder: string): boolean {
  const base = folder.replace(/\\/g, "/").replace(/\/+$/, "");
  return base !== "" && path.replace(/\\/g, "/").startsWith(base + "/");
}

/** Asset ids a tab's textures belong to: the loaded ones and, for a lazy board, the indexed ones. */
export function snapshotAssetIds(snap: TabSnapshot): string[] {
  const ids = new Set(snap.opened.doc.assets.keys());
  for (const id of snap.opened.doc.assetIndex?.keys() ?? []) ids.add(id);
  return [...ids];
}

/** The board file a tab stands for: its snapshot's, else the one it was restored with. */
export function tabPath(tab: BoardTab): string {
  return tab.snap?.opened.path || tab.path || "";
}

/**
 * The open-board record of a board file that was moved on disk: a lazily opened board reads its assets from the
 * file, so the asset source moves with it.
 */
export function movedOpenedBoard(opened: OpenedBoard, path: string): OpenedBoard {
  const source = opened.doc.assetSource;
  return { ...opened, path, doc: source ? { ...opened.doc, assetSource: { ...source, path } } : opened.doc };
}

/** The stored title a snapshot gives its tab; null means "untitled" in the user's language. */
export function snapshotTitle(snap: TabSnapshot): string | null {
  return boardNameFromPath(snap.opened.path) || snap.opened.doc.meta.title || null;
}

/** Title of a tab restored from a workspace: its file name without the board extension. */
export function restoredTabTitle(path: string): string {
  const name = lastPathComponent(path.replace(/\\/g, "/")).replace(/\.nook$/i, "");
  return name || "Board";
}

export interface ShownTabInput {
  tabs: readonly BoardTab[];
  activeId: string;
  screen: "start" | "board";
  /** The open board's display title, or null. */
  activeTitle: string | null;
  activeDirty: boolean;
  texts: { startPage: string; untitled: string };
}

/** What the strip shows: the active tab follows the open board and the live dirty mark; others their record. */
export function shownTabs(input: ShownTabInput): ShownTab[] {
  const { tabs, activeId, screen, activeTitle, activeDirty, texts } = input;
  return tabs.map((tab) => {
    const active = tab.id === activeId;
    let title: string;
    if (tab.kind === "start" || (active && screen === "start")) title = texts.startPage;
    else if (active) title = activeTitle || texts.untitled;
    else title = tab.title || texts.untitled;
    return { id: tab.id, kind: tab.kind, title, dirty: active ? activeDirty : tab.dirty };
  });
}
