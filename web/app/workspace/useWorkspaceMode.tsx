// The workspace as the window offers it: the start screen's recent workspaces and workspace view, the manager
// panel over the start screen, the board shell's side panel, and the bookkeeping that goes with them (the
// folder's recently opened boards, its remembered tabs). App mounts it once and hands its pieces down.

import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import {
  addWorkspaceBoard,
  loadRecentWorkspaces,
  moveWorkspaceBoard,
  removeRecentWorkspace,
  renameRecentFile,
  workspaceBoards,
} from "../../board/recent";
import type { RecentWorkspace } from "../../board/recent";
import { folderName } from "../../board/workspace";
import { loadBoardFiles } from "../lateParts";
import type { DocumentSessionApi } from "../session/useDocumentSession";
import type { WorkspaceMode as StartWorkspaceMode } from "../StartScreen";
import type { BoardTabs } from "../tabs/boardTabs";
import { isUnderFolder, restoredTabTitle } from "../tabs/tabModel";
import { WorkspaceTabsKeeper } from "../tabs/workspaceTabs";
import type { SetToast } from "../Toast";
import type { Workspace } from "./useWorkspace";
import type { WorkspacePanelProps } from "./WorkspacePanel";
import type { WorkspaceFileAccess } from "./workspaceFiles";
import { createWorkspaceMode } from "./workspaceMode";

type Translate = (key: string, params?: Record<string, string | number>) => string;

export interface WorkspaceModeInputs {
  workspace: Workspace;
  tabs: BoardTabs;
  session: Pick<DocumentSessionApi, "opened" | "followMovedFile">;
  screen: "start" | "board";
  /** Workspaces need the desktop program; elsewhere nothing of them is offered. */
  available: boolean;
  setToast: SetToast;
  t: Translate;
}

/** What the workspace panel shows and does wherever it is mounted; the mount adds its own tab strip props. */
export type WorkspacePanelHookup = Omit<WorkspacePanelProps, "open" | "contentCount" | "showContent" | "onSelectTab" | "initialSelected">;

async function shellFileAccess(): Promise<WorkspaceFileAccess> {
  await loadBoardFiles();
  const [{ desktopHost }, pkg] = await Promise.all([import("../../board/fileHost"), import("../../board/package")]);
  const host = desktopHost();
  return {
    exists: (path) => host.exists(path),
    writeNewFile: (path, bytes) => host.writeFile(path, bytes, { createNew: true }),
    renameNoReplace: (from, to) => host.rename(from, to, { noReplace: true }),
    newBoardBytes: async () => pkg.buildPackageZip(pkg.createBoardDoc("Untitled")),
  };
}

/** What is kept beside a board or by its path follows a renamed board file: its recovery snapshot and lock file. */
async function moveBoardLeftovers(from: string, to: string): Promise<void> {
  await loadBoardFiles();
  const [{ moveBoardLock }, { moveRecoverySnapshot }] = await Promise.all([import("../../board/fileHost"), import("../../board/recovery")]);
  await Promise.all([moveBoardLock(from, to), moveRecoverySnapshot(from, to)]);
}

/** An encrypted board's key is remembered by its path; a moved board keeps its key. */
async function carryBoardKey(from: string, to: string): Promise<void> {
  const encryption = await import("../../board/encryption");
  const key = encryption.boardKeyFor(from);
  if (key === null) return;
  encryption.rememberBoardKey(to, key);
  encryption.forgetBoardKey(from);
}

export function useWorkspaceMode(inputs: WorkspaceModeInputs) {
  const latest = useRef(inputs);
  latest.current = inputs;
  const { workspace, tabs, screen, available } = inputs;
  const dir = available ? workspace.dir : "";

  const [recentWorkspaces, setRecentWorkspaces] = useState<RecentWorkspace[]>(loadRecentWorkspaces);
  const refreshRecentWorkspaces = useCallback(() => setRecentWorkspaces(loadRecentWorkspaces()), []);
  const [managerOpen, setManagerOpen] = useState(false);

  // The hook's state reaches `latest` only with the next render: a failure's reason is read after it.
  const commitWaiters = useRef<(() => void)[]>([]);
  useEffect(() => {
    for (const resolve of commitWaiters.current.splice(0)) resolve();
  });
  const settled = useCallback(
    () =>
      new Promise<void>((resolve) => {
        commitWaiters.current.push(resolve);
        // A failure that changed no state renders nothing; its reason is then already readable.
        setTimeout(resolve, 50);
      }),
    [],
  );

  const [keeper] = useState(() => new WorkspaceTabsKeeper({ tabs }));
  useEffect(() => keeper.attach(), [keeper]);
  useEffect(() => keeper.setFolder(dir), [keeper, dir]);

  const [mode] = useState(() =>
    createWorkspaceMode({
      workspace: () => latest.current.workspace,
      settled,
      tabs,
      keeper,
      files: shellFileAccess,
      prompt: (message, value) => window.prompt(message, value),
      toast: (message, tone) => latest.current.setToast(message, tone ? { tone } : undefined),
      t: (key, params) => latest.current.t(key, params),
      refreshRecentWorkspaces,
      addWorkspaceBoard,
      boardMoved: (from, to) => {
        const { session } = latest.current;
        tabs.renameBoardPath(from, to);
        session.followMovedFile(from, to);
        renameRecentFile(from, to, restoredTabTitle(to));
        const folder = latest.current.workspace.dir;
        if (folder) moveWorkspaceBoard(folder, from, to);
        void carryBoardKey(from, to).catch((error: unknown) => console.warn("[nookpane] moving a board's key failed", error));
        void moveBoardLeftovers(from, to).catch((error: unknown) => console.warn("[nookpane] moving a board's recovery and lock failed", error));
        refreshRecentWorkspaces();
      },
    }),
  );

  // The board on screen counts as opened from the workspace when it lies in the folder.
  const openPath = inputs.session.opened?.path ?? "";
  useEffect(() => {
    if (!dir || !openPath || !isUnderFolder(openPath, dir)) return;
    addWorkspaceBoard(dir, openPath);
    refreshRecentWorkspaces();
  }, [dir, openPath, refreshRecentWorkspaces]);

  // The start screen shows the recent workspaces as the scans and openings left them.
  const entryCount = workspace.entries.length;
  useEffect(() => {
    if (screen === "start") refreshRecentWorkspaces();
  }, [screen, dir, entryCount, refreshRecentWorkspaces]);

  const openOrSwitch = useCallback((path: string) => void tabs.openOrSwitchToTab(path), [tabs]);
  const openInNewTab = useCallback((path: string) => void tabs.openInNewTab(path), [tabs]);

  const workspaceMode = useMemo<StartWorkspaceMode | undefined>(
    () =>
      dir
        ? {
            dir,
            name: folderName(dir) || dir,
            entries: workspace.entries,
            boards: workspaceBoards(dir),
            onOpen: openOrSwitch,
            onNewBoard: () => void mode.newWorkspaceBoard(),
            onRefresh: () => latest.current.workspace.refresh(),
            onExit: () => {
              setManagerOpen(false);
              latest.current.workspace.clear();
            },
            onManage: () => setManagerOpen(true),
          }
        : undefined,
    // `recentWorkspaces` stands for the folder's boards list, which is re-read with it.
    [dir, workspace.entries, recentWorkspaces, mode, openOrSwitch], // eslint-disable-line react-hooks/exhaustive-deps
  );

  const panel: WorkspacePanelHookup = {
    dir,
    entries: workspace.entries,
    loading: workspace.loading,
    error: workspace.error,
    onPickDir: () => void mode.openWorkspace(),
    onRefresh: () => latest.current.workspace.refresh(),
    onDropDir: (path) => void mode.openDroppedWorkspace(path),
    onOpen: openOrSwitch,
    onOpenInNewTab: openInNewTab,
    onNewBoard: () => void mode.newWorkspaceBoard(),
    onRename: (path) => void mode.renameWorkspaceBoard(path),
    onOpenMany: (paths) => void mode.openMany(paths, true),
    onExportSelected: (paths, options) => {
      const { setToast, t } = latest.current;
      void import("./exportBoardFiles")
        .then(({ exportBoardFiles }) => exportBoardFiles(paths, options, { setToast, t, within: dir }))
        .catch((err: unknown) => setToast(t("workspace.exportFailed", { reason: err instanceof Error ? err.message : String(err) }), { tone: "error" }));
    },
    requestThumb: (entry) => latest.current.workspace.thumb(entry),
  };

  /** The panel over the start screen: a board opened from it closes it. */
  const closeManager = () => setManagerOpen(false);
  const managerPanel: WorkspacePanelHookup | null =
    available && managerOpen && screen === "start"
      ? {
          ...panel,
          onOpen: (path) => {
            closeManager();
            openOrSwitch(path);
          },
          onOpenInNewTab: (path) => {
            closeManager();
            openInNewTab(path);
          },
          onOpenMany: (paths) => {
            if (paths.length === 0) return;
            closeManager();
            void mode.openMany(paths, false);
          },
        }
      : null;

  return {
    /** The start screen's workspace props; none outside the desktop program. */
    startScreen: available
      ? {
          recentWorkspaces,
          onOpenWorkspace: () => void mode.openWorkspace(),
          onOpenRecentWorkspace: (folder: string) => void mode.openWorkspace(folder),
          onRemoveRecentWorkspace: (folder: string) => {
            removeRecentWorkspace(folder);
            refreshRecentWorkspaces();
          },
          workspaceMode,
        }
      : {},
    managerPanel,
    closeManager,
    /** The board shell's side panel; none outside the desktop program. */
    boardPanel: available ? panel : undefined,
  };
}
