// The window's tabs and its unsaved-work questions wired to the document session: the tab strip, the dialogs,
// the dirty poll, the window's close request and the explicit saves. App mounts it once and hands its pieces to
// the start screen and the board shell.

import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore } from "react";
import type { ReactNode } from "react";
import type { BoardEditor } from "../../board";
import { listen, isDesktopShell, WINDOW_CLOSE_REQUESTED } from "../../shell/bridge";
import { destroy } from "../../shell/window";
import { useDirtyPoll } from "../dirtyPoll";
import type { BoardNavigation } from "../session/navigation";
import type { DocumentSessionApi } from "../session/useDocumentSession";
import type { RecoveryEntry } from "../session/documentSession";
import type { SetToast } from "../Toast";
import { DiskChangedDialog, UnsavedDialog } from "../dialogs/BoardFileDialogs";
import { createSaveWithFeedback } from "../save/saveFeedback";
import type { SaveWithFeedback } from "../save/saveFeedback";
import { UnsavedFlow, openBoardLabel } from "../save/unsavedFlow";
import { BoardTabs } from "./boardTabs";
import type { TabSession } from "./boardTabs";
import { TabsBar } from "./TabsBar";
import { boardNameFromPath } from "../../board/boardPaths";
import { shownTabs } from "./tabModel";
import { cacheTextureOwners, subscribeTextureCache } from "./textureOwners";
import { storedWorkspaceTabs } from "./workspaceTabs";

export interface WindowTabsInputs {
  editor: BoardEditor;
  session: DocumentSessionApi;
  nav: Pick<BoardNavigation, "screen" | "screenRef" | "setScreen">;
  setToast: SetToast;
  t: (key: string, params?: Record<string, string | number>) => string;
  pickBoardFile: () => Promise<string | null>;
  /** Runs before a save: a preview of an older version must not be what gets written. */
  beforeSave?: () => void;
}

export interface WindowTabs {
  /** The tab operations themselves, for the workspace's openings. */
  boardTabs: BoardTabs;
  tabsBar: ReactNode;
  dialogs: ReactNode;
  chromeHold: boolean;
  onNew(): void;
  onOpen(): void;
  onOpenRecent(path: string): void;
  onRecover(entry: RecoveryEntry): void;
  onHome(): void;
  onSave(): Promise<boolean>;
  onSaveAs(): Promise<boolean>;
  /** Enters a nested board: a new tab while a board is shown, the trail one longer. */
  openNestedBoard(path: string): void;
  /** Goes back to an outer board of the trail, asking first about unsaved changes. */
  onBreadcrumbNavigate(path: string): void;
}

function assetIdsOf(session: DocumentSessionApi): string[] | null {
  const doc = session.opened?.doc;
  if (!doc) return null;
  return [...new Set([...doc.assets.keys(), ...(doc.assetIndex?.keys() ?? [])])];
}

export function useWindowTabs(inputs: WindowTabsInputs): WindowTabs {
  const latest = useRef(inputs);
  latest.current = inputs;

  const [{ tabs, flow, saveWithFeedback }] = useState(() => {
    const current = () => latest.current.session;
    const reportSave = createSaveWithFeedback({ setToast: (m, o) => latest.current.setToast(m, o), t: (key) => latest.current.t(key) });
    // A saved board drops its dirty mark at once; the poll would only notice at the next edit.
    const saveWithFeedback: SaveWithFeedback = async (run) => {
      const saved = await reportSave(run);
      if (saved) current().isDirty().then((dirty) => boardTabs.setActiveDirty(dirty), () => undefined);
      return saved;
    };
    const port: TabSession = {
      opened: () => current().openedRef.current,
      screen: () => latest.current.nav.screenRef.current,
      showBoard: () => latest.current.nav.setScreen("board"),
      showStartTab: () => current().showStartTab(),
      isDirty: () => current().isDirty(),
      snapshotTab: () => current().snapshotTab(),
      restoreTab: (snap) => current().restoreTab(snap),
      releaseTab: (snap) => current().releaseTab(snap),
      doOpenPath: (path, options) => current().doOpenPath(path, "reset", options),
      pickBoardFile: () => latest.current.pickBoardFile(),
    };
    let flowRef: UnsavedFlow | null = null;
    const boardTabs = new BoardTabs({
      session: port,
      textures: cacheTextureOwners,
      holdOpenPath: (path) => flowRef?.holdOpenPath(path),
      workspace: storedWorkspaceTabs,
      // No view transition for new boards: while one runs, WebKitGTK sends pointer input to the page's root, so
      // the first clicks on a fresh board were lost.
    });
    const beforeSave = () => latest.current.beforeSave?.();
    flowRef = new UnsavedFlow({
      tabs: boardTabs,
      saveWithFeedback,
      session: {
        opened: () => current().openedRef.current,
        isDirty: () => current().isDirty(),
        handleSave: () => (beforeSave(), current().handleSave()),
        handleSaveAs: () => (beforeSave(), current().handleSaveAs()),
        doOpenPath: (path, mode, options) => current().doOpenPath(path, mode, options),
      },
      destroyWindow: () => {
        destroy().catch(() => window.close());
      },
    });
    return { tabs: boardTabs, flow: flowRef, saveWithFeedback };
  });

  const tabsState = useSyncExternalStore(tabs.subscribe, tabs.getState, tabs.getState);
  const questions = useSyncExternalStore(flow.subscribe, flow.getState, flow.getState);
  const { session, nav, editor, t } = inputs;
  const screen = nav.screen;
  const opened = session.opened;

  // The dirty mark of the active tab follows the board on screen.
  useDirtyPoll(screen === "board" && opened !== null, {
    editor,
    isDirty: () => latest.current.session.isDirty(),
    onDirty: (dirty) => tabs.setActiveDirty(dirty),
  });

  // The active tab keeps the textures of the board on screen; at most three tabs keep theirs.
  useEffect(() => {
    tabs.syncTextures(screen === "board" ? assetIdsOf(session) : null);
  }, [tabs, screen, opened]); // eslint-disable-line react-hooks/exhaustive-deps
  useEffect(() => subscribeTextureCache(() => tabs.trimTextures()), [tabs]);

  // The active board tab is named after the board on screen, and after the file while it opens.
  const displayTitle = openBoardLabel(opened);
  useEffect(() => {
    if (screen === "board" && displayTitle) tabs.setActiveTitle(displayTitle);
  }, [tabs, screen, displayTitle]);
  const openingTitle = session.opening ? (boardNameFromPath(session.opening) ?? "") : "";
  useEffect(() => {
    if (openingTitle) tabs.setActiveTitle(openingTitle);
  }, [tabs, openingTitle]);

  // Closing the window: the shell hands the request to the page, which closes it once nothing unsaved is left.
  // A plain browser gets its own leave-page question every time.
  useEffect(() => {
    if (!isDesktopShell()) {
      const onBeforeUnload = (event: BeforeUnloadEvent) => {
        event.preventDefault();
        event.returnValue = "";
      };
      window.addEventListener("beforeunload", onBeforeUnload);
      return () => window.removeEventListener("beforeunload", onBeforeUnload);
    }
    let live = true;
    let unlisten: (() => void) | null = null;
    listen(WINDOW_CLOSE_REQUESTED, () => {
      if (live) void flow.requestWindowClose();
    }).then(
      (stop) => {
        if (live) unlisten = stop;
        else stop();
      },
      (error: unknown) => console.warn("closeRequested listen failed:", error),
    );
    return () => {
      live = false;
      unlisten?.();
    };
  }, [flow]);

  const onSave = useCallback(() => {
    latest.current.beforeSave?.();
    return saveWithFeedback(() => latest.current.session.handleSave());
  }, [saveWithFeedback]);
  const onSaveAs = useCallback(() => {
    latest.current.beforeSave?.();
    return saveWithFeedback(() => latest.current.session.handleSaveAs());
  }, [saveWithFeedback]);

  const shown = useMemo(
    () =>
      shownTabs({
        tabs: tabsState.tabs,
        activeId: tabsState.activeId,
        screen,
        activeTitle: openingTitle || displayTitle || null,
        activeDirty: tabsState.activeDirty,
        texts: { startPage: t("tabs.startPage"), untitled: t("tabs.untitled") },
      }),
    [tabsState, screen, openingTitle, displayTitle, t],
  );

  const tabsBar = (
    <TabsBar
      tabs={shown}
      activeId={tabsState.activeId}
      onActivate={(id) => void tabs.activateTab(id)}
      onRequestClose={(id) => flow.requestCloseTab(id)}
      onClose={(id) => void tabs.closeTab(id)}
      onNewTab={() => void tabs.newStartTab()}
    />
  );

  let dialogs: ReactNode = null;
  if (questions.navigation) {
    dialogs = (
      <UnsavedDialog
        fileLabel={questions.navigationLabel}
        onCancel={() => flow.cancelNavigation()}
        onDiscard={() => void flow.discardNavigation()}
        onSave={() => void flow.saveNavigation()}
      />
    );
  } else if (questions.tabClose) {
    const file = questions.tabClose.label || t("dialog.untitled");
    dialogs = (
      <UnsavedDialog
        fileLabel={questions.tabClose.label}
        title={t("dialog.closeTab.title")}
        body={t("dialog.closeTab.body", { file })}
        onCancel={() => flow.cancelTabClose()}
        onDiscard={() => flow.discardTabClose()}
        onSave={() => void flow.saveTabClose()}
      />
    );
  } else if (session.diskChanged) {
    dialogs = (
      <DiskChangedDialog
        fileLabel={displayTitle}
        onKeep={() => latest.current.session.setDiskChanged(false)}
        onReload={() => {
          latest.current.session.setDiskChanged(false);
          void latest.current.session.reloadFromDisk();
        }}
        onSaveAs={() => {
          latest.current.session.setDiskChanged(false);
          void onSaveAs();
        }}
      />
    );
  }

  return {
    boardTabs: tabs,
    tabsBar,
    dialogs,
    chromeHold: tabsState.chromeHold,
    onNew: () => void tabs.openInTab(() => latest.current.session.doNew({ keepLock: true }), { transition: true }),
    onOpen: () => void tabs.openBoardPicker(),
    onOpenRecent: (path) => void tabs.openRecentBoard(path),
    onRecover: (entry) => void tabs.openRecovery(() => latest.current.session.restoreRecoveryEntry(entry)),
    onHome: () => tabs.goHome(),
    onSave,
    onSaveAs,
    openNestedBoard: (path) => void tabs.openInTab(() => latest.current.session.doOpenPath(path, "push", { keepLock: true })),
    onBreadcrumbNavigate: (path) => void flow.navigateWithUnsavedCheck({ kind: "open-crumb", path }),
  };
}
