// When a workspace's tabs are remembered and when they come back. The tab list is remembered whenever it or the
// folder changes; the folder stored from the last run restores its tabs once, a moment after start-up, and a
// folder the user opens restores them at once. Until a folder's restore has read what was remembered, nothing
// is written over it: the start tab alone would otherwise replace the list it is about to restore.

import { samePath } from "../../board/boardPaths";
import { setWorkspaceTabs, workspaceBoards, workspaceTabs } from "../../board/recent";
import { loadSessionFiles } from "../session/sessionFiles";
import type { BoardTabs, WorkspaceTabsStore } from "./boardTabs";

export const AUTO_RESTORE_DELAY_MS = 2000;

type Tabs = Pick<BoardTabs, "subscribe" | "getState" | "rememberWorkspaceTabs" | "restoreWorkspaceTabs">;

export interface WorkspaceTabsKeeperDeps {
  tabs: Tabs;
  /** Runs `run` after `ms`; answers the function that cancels it. */
  schedule?: (run: () => void, ms: number) => () => void;
}

const timer = (run: () => void, ms: number) => {
  const id = setTimeout(run, ms);
  return () => clearTimeout(id);
};

/** The remembered tabs and boards of the recent-workspace list; a file that cannot be found counts as gone. */
export const storedWorkspaceTabs: WorkspaceTabsStore = {
  getWorkspaceTabs: (folder) => {
    const remembered = workspaceTabs(folder);
    return { paths: remembered.tabs, activePath: remembered.activePath ?? null };
  },
  setWorkspaceTabs: (folder, paths, activePath) => setWorkspaceTabs(folder, paths, activePath),
  getWorkspaceBoards: (folder) => workspaceBoards(folder),
  exists: (path) => loadSessionFiles().then((files) => files.exists(path)).then((found) => found === true),
};

function sameFolder(a: string, b: string): boolean {
  return a !== "" && b !== "" && samePath(a, b);
}

export class WorkspaceTabsKeeper {
  private folder = "";
  /** The folder whose restore has not read its remembered tabs yet. */
  private held: string | null = null;
  /** The one automatic restore has been scheduled, or the user opened a workspace first. */
  private autoDecided = false;
  private cancelAuto: () => void = () => {};
  private autoPending = false;
  private seen: { tabs: unknown; activeId: string } = { tabs: null, activeId: "" };

  constructor(private readonly deps: WorkspaceTabsKeeperDeps) {}

  /**
   * Follows the tab list from now on; answers the function that stops. A restore still waiting for its moment
   * is called off with it and scheduled again when the folder is given anew.
   */
  attach(): () => void {
    const { tabs } = this.deps;
    const state = tabs.getState();
    this.seen = { tabs: state.tabs, activeId: state.activeId };
    const unsubscribe = tabs.subscribe(() => {
      const next = tabs.getState();
      if (next.tabs === this.seen.tabs && next.activeId === this.seen.activeId) return;
      this.seen = { tabs: next.tabs, activeId: next.activeId };
      this.remember();
    });
    return () => {
      unsubscribe();
      if (!this.autoPending) return;
      this.cancelAuto();
      this.autoPending = false;
      this.autoDecided = false;
      this.held = null;
      this.folder = "";
    };
  }

  /** The workspace folder as it is now ("" for none); the first one known restores its tabs a moment later. */
  setFolder(folder: string): void {
    if (folder === this.folder || sameFolder(folder, this.folder)) return;
    this.folder = folder;
    if (!folder) return;
    if (!this.autoDecided) {
      this.autoDecided = true;
      this.held = folder;
      this.autoPending = true;
      const schedule = this.deps.schedule ?? timer;
      this.cancelAuto = schedule(() => {
        this.autoPending = false;
        void this.restore(folder, true);
      }, AUTO_RESTORE_DELAY_MS);
      return;
    }
    this.remember();
  }

  /** The user is opening a workspace: no automatic restore is scheduled from now on. */
  stopAutomatic(): void {
    this.autoDecided = true;
  }

  /**
   * The user opened `folder` as the workspace, `previous` being the one before. No automatic restore is
   * scheduled from now on; a folder other than the previous one brings its tabs back at once.
   */
  opened(previous: string, folder: string): Promise<void> {
    this.autoDecided = true;
    // The hook reports the new folder a render later; what happens to the tabs meanwhile is this folder's.
    this.folder = folder;
    if (sameFolder(previous, folder)) return Promise.resolve();
    return this.restore(folder, false);
  }

  private async restore(folder: string, automatic: boolean): Promise<void> {
    // The automatic restore belongs to the folder of the last run: once another one is open it has nothing to do.
    if (automatic && !sameFolder(folder, this.folder)) {
      if (this.held === folder) this.held = null;
      return;
    }
    this.held = folder;
    try {
      await this.deps.tabs.restoreWorkspaceTabs(folder);
    } finally {
      if (this.held === folder) this.held = null;
      this.remember();
    }
  }

  private remember(): void {
    const folder = this.folder;
    if (!folder || (this.held !== null && sameFolder(this.held, folder))) return;
    this.deps.tabs.rememberWorkspaceTabs(folder);
  }
}
