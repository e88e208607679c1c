// What the window does with a workspace folder: opening one (from the dialog, the recent list or a drop),
// creating and renaming board files in it, and opening several of its boards at once. Every failure ends in a
// toast; nothing is thrown to the caller.

import { isUnderFolder } from "../tabs/tabModel";
import type { BoardTabs } from "../tabs/boardTabs";
import type { WorkspaceTabsKeeper } from "../tabs/workspaceTabs";
import { createWorkspaceBoard, fileStem, readRenameAnswer, renameBoardFile } from "./workspaceFiles";
import type { WorkspaceFileAccess } from "./workspaceFiles";
import { lastPathComponent } from "../../board/boardPaths";
import { folderName } from "../../board/workspace";

type Translate = (key: string, params?: Record<string, string | number>) => string;

/** The part of the workspace hook these actions use, read afresh on every call. */
export interface WorkspaceFolder {
  dir: string;
  error: string | null;
  pick(): Promise<string | null>;
  openDir(folder: string): Promise<boolean>;
  refresh(): void | Promise<void>;
  clear(): void;
}

export interface WorkspaceModeDeps {
  workspace(): WorkspaceFolder;
  /** Settles once what the workspace last reported (its error) can be read from `workspace()`. */
  settled(): Promise<void>;
  tabs: Pick<BoardTabs, "openManyInTab">;
  keeper: Pick<WorkspaceTabsKeeper, "opened" | "stopAutomatic">;
  files(): Promise<WorkspaceFileAccess>;
  /** The browser's prompt: the answer, or null when cancelled. */
  prompt(message: string, value: string): string | null;
  toast(message: string, tone?: "error"): void;
  t: Translate;
  /** Reads the recent workspaces again. */
  refreshRecentWorkspaces(): void;
  /** A board file of the folder now lives at `to`: tabs, the open board and the stored lists follow it. */
  boardMoved(from: string, to: string): void;
  addWorkspaceBoard(folder: string, path: string): void;
}

const reasonOf = (err: unknown) => (err instanceof Error ? err.message : String(err));

export function createWorkspaceMode(deps: WorkspaceModeDeps) {
  const { t } = deps;

  /** Opens `folder`, or the one the folder dialog gives, as the workspace; a new folder brings its tabs back. */
  async function openWorkspace(folder?: string): Promise<void> {
    deps.keeper.stopAutomatic();
    const ws = deps.workspace();
    const previous = ws.dir;
    let opened: string | null;
    try {
      if (folder === undefined) {
        opened = await ws.pick();
      } else {
        opened = (await ws.openDir(folder)) ? folder : null;
        if (opened === null) {
          await deps.settled();
          deps.toast(t("workspace.openFailed", { reason: deps.workspace().error ?? "" }), "error");
          return;
        }
      }
    } catch (err) {
      deps.toast(t("workspace.openFailed", { reason: reasonOf(err) }), "error");
      return;
    }
    if (opened === null) return;
    await deps.keeper.opened(previous, opened);
    deps.refreshRecentWorkspaces();
  }

  /**
   * A folder dropped on the workspace panel. It opens like any other workspace, remembered tabs included: left
   * alone, the tabs open now would be remembered over them.
   */
  async function openDroppedWorkspace(folder: string): Promise<boolean> {
    deps.keeper.stopAutomatic();
    const previous = deps.workspace().dir;
    let ok = false;
    try {
      ok = await deps.workspace().openDir(folder);
    } catch {
      ok = false;
    }
    if (!ok) {
      deps.toast(t("workspace.dropFileOnly"), "error");
      return false;
    }
    deps.toast(t("workspace.dropOpened", { name: folderName(folder) || folder }));
    await deps.keeper.opened(previous, folder);
    deps.refreshRecentWorkspaces();
    return true;
  }

  /** Writes a new empty board into the folder; it is not opened. */
  async function newWorkspaceBoard(): Promise<void> {
    const ws = deps.workspace();
    if (!ws.dir) return;
    try {
      const path = await createWorkspaceBoard(ws.dir, await deps.files());
      await ws.refresh();
      deps.toast(t("workspace.newCreated", { name: lastPathComponent(path) }));
    } catch (err) {
      deps.toast(t("workspace.openFailed", { reason: reasonOf(err) }), "error");
    }
  }

  /** Asks for a new file name and renames the board file beside itself. */
  async function renameWorkspaceBoard(path: string): Promise<void> {
    const stem = fileStem(path);
    const answer = readRenameAnswer(deps.prompt(t("workspace.renamePrompt"), stem), stem);
    if (answer.kind === "none") return;
    if (answer.kind === "invalid") {
      deps.toast(t("workspace.renameFailed", { reason: "invalid name" }), "error");
      return;
    }
    try {
      const to = await renameBoardFile(path, answer.stem, await deps.files());
      deps.boardMoved(path, to);
      await deps.workspace().refresh();
      deps.toast(t("status.renamed", { name: lastPathComponent(to) }));
    } catch (err) {
      deps.toast(t("workspace.renameFailed", { reason: reasonOf(err) }), "error");
    }
  }

  /**
   * Opens the boards one after another in one tab, the last staying open; each counts as opened from the
   * workspace. `newTab` keeps the board on screen in its own tab.
   */
  async function openMany(paths: readonly string[], newTab: boolean): Promise<void> {
    if (paths.length === 0) return;
    await deps.tabs.openManyInTab(paths, { newTab });
    const dir = deps.workspace().dir;
    if (!dir) return;
    for (const path of paths) if (isUnderFolder(path, dir)) deps.addWorkspaceBoard(dir, path);
    deps.refreshRecentWorkspaces();
  }

  return { openWorkspace, openDroppedWorkspace, newWorkspaceBoard, renameWorkspaceBoard, openMany };
}

export type WorkspaceMode = ReturnType<typeof createWorkspaceMode>;
