// The three places that ask about unsaved work: closing the window, leaving a board inside its tab, and closing a
// board tab. Plain state outside React (subscribe / getState), so the dialogs and the tests read the same thing.

import { boardNameFromPath } from "../../board/boardPaths";
import type { OpenedBoard } from "../../board/files";
import type { BoardTabs } from "../tabs/boardTabs";
import { sameTabPath, tabPath } from "../tabs/tabModel";
import type { BoardTab } from "../tabs/tabModel";
import type { SaveWithFeedback } from "./saveFeedback";

export type PendingNavigation =
  | { kind: "close"; path: string; /** The dirty tab the dialog asks about. */ tabId: string }
  | { kind: "open-path"; path: string }
  | { kind: "open-crumb"; path: string };

/** The close-tab dialog's question. */
export interface TabCloseQuestion {
  tabId: string;
  /** The tab's name; empty for a board never named. */
  label: string;
}

export interface UnsavedState {
  navigation: PendingNavigation | null;
  /** The dirty tab's name for the unsaved dialog; empty when it has none. */
  navigationLabel: string;
  tabClose: TabCloseQuestion | null;
}

/** What the flow needs of the document session. */
export interface UnsavedSession {
  opened(): OpenedBoard | null;
  isDirty(): Promise<boolean>;
  handleSave(): Promise<boolean>;
  handleSaveAs(): Promise<boolean>;
  doOpenPath(path: string, mode: "reset" | "crumb", options: { keepLock: boolean }): Promise<boolean>;
}

export interface UnsavedFlowDeps {
  session: UnsavedSession;
  tabs: BoardTabs;
  saveWithFeedback: SaveWithFeedback;
  /** Closes the window without a new close request. */
  destroyWindow(): void;
}

/** The open board's name as the dialogs show it; empty when it has none. */
export function openBoardLabel(opened: OpenedBoard | null): string {
  if (!opened) return "";
  return boardNameFromPath(opened.path) || opened.doc.meta.title || "";
}

/** A background tab's name as the dialogs show it; empty when it has none. */
export function backgroundTabLabel(tab: BoardTab): string {
  return boardNameFromPath(tabPath(tab)) || tab.snap?.opened.doc.meta.title || tab.title || "";
}

const NO_QUESTIONS: UnsavedState = { navigation: null, navigationLabel: "", tabClose: null };

export class UnsavedFlow {
  private state: UnsavedState = NO_QUESTIONS;
  private readonly listeners = new Set<() => void>();
  private resolveTabClose: ((close: boolean) => void) | null = null;
  private tabCloseSaving = false;
  private navigationSaving = false;
  /** Tabs the user chose not to save during the current window close. */
  private discardedForClose = new Set<string>();

  constructor(private readonly deps: UnsavedFlowDeps) {}

  getState = (): UnsavedState => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => void this.listeners.delete(listener);
  };

  private set(next: Partial<UnsavedState>): void {
    this.state = { ...this.state, ...next };
    for (const listener of [...this.listeners]) listener();
  }

  private activeBoardDirty(): Promise<boolean> {
    const { session, tabs } = this.deps;
    if (!session.opened() || tabs.activeTab()?.kind !== "board") return Promise.resolve(false);
    return session.isDirty().catch(() => false);
  }

  private labelOf(tab: BoardTab): string {
    return tab.id === this.deps.tabs.activeId ? openBoardLabel(this.deps.session.opened()) : backgroundTabLabel(tab);
  }

  private hold(navigation: PendingNavigation, label: string): void {
    this.set({ navigation, navigationLabel: label });
  }

  private drop(): void {
    this.set({ navigation: null, navigationLabel: "" });
  }

  // ---- the window ----

  /**
   * The window was asked to close. Every board tab with unsaved work is asked about in turn, the active one
   * first; the window closes when none is left.
   */
  async requestWindowClose(): Promise<void> {
    if (this.state.navigation?.kind === "close") return;
    this.discardedForClose = new Set();
    await this.askNextBeforeClose();
  }

  private async nextDirtyTab(): Promise<BoardTab | null> {
    const { tabs } = this.deps;
    const active = tabs.activeTab();
    if (active && !this.discardedForClose.has(active.id) && (await this.activeBoardDirty())) return active;
    return tabs.tabs.find((tab) => tab.id !== tabs.activeId && tab.kind === "board" && tab.dirty && !this.discardedForClose.has(tab.id)) ?? null;
  }

  private async askNextBeforeClose(): Promise<void> {
    const tab = await this.nextDirtyTab();
    if (!tab) {
      this.drop();
      this.deps.destroyWindow();
      return;
    }
    this.hold({ kind: "close", path: tabPath(tab), tabId: tab.id }, this.labelOf(tab));
  }

  // ---- leaving a board in its tab ----

  /** Holds the navigation while the open board has unsaved changes; else runs it at once. */
  async navigateWithUnsavedCheck(navigation: Exclude<PendingNavigation, { kind: "close" }>): Promise<void> {
    if (await this.activeBoardDirty()) this.hold(navigation, openBoardLabel(this.deps.session.opened()));
    else await this.runPendingNavigation(navigation);
  }

  /** An open from the start page of a dirty board tab, held for the dialog. */
  holdOpenPath(path: string): void {
    this.hold({ kind: "open-path", path }, openBoardLabel(this.deps.session.opened()));
  }

  async runPendingNavigation(navigation: PendingNavigation): Promise<void> {
    this.drop();
    const { session, tabs } = this.deps;
    switch (navigation.kind) {
      case "close":
        this.discardedForClose.add(navigation.tabId);
        await this.askNextBeforeClose();
        return;
      case "open-path":
        await tabs.openInTab(() => session.doOpenPath(navigation.path, "reset", { keepLock: false }));
        return;
      case "open-crumb":
        await session.doOpenPath(navigation.path, "crumb", { keepLock: false });
        return;
    }
  }

  /** The unsaved dialog's buttons. */
  cancelNavigation(): void {
    this.drop();
  }

  discardNavigation(): Promise<void> {
    const navigation = this.state.navigation;
    return navigation ? this.runPendingNavigation(navigation) : Promise.resolve();
  }

  async saveNavigation(): Promise<void> {
    const navigation = this.state.navigation;
    if (!navigation || this.navigationSaving) return;
    this.navigationSaving = true;
    try {
      if (navigation.kind === "close" && navigation.tabId !== this.deps.tabs.activeId) {
        if (!(await this.switchForSave(navigation.tabId, navigation.path))) return;
      }
      if (!(await this.saveOpenBoard())) return;
      if (navigation.kind === "close") {
        this.drop();
        await this.askNextBeforeClose();
        return;
      }
      this.drop();
      await this.runPendingNavigation(navigation);
    } finally {
      this.navigationSaving = false;
    }
  }

  private saveOpenBoard(): Promise<boolean> {
    const { session, saveWithFeedback } = this.deps;
    const run = session.opened()?.path ? () => session.handleSave() : () => session.handleSaveAs();
    return saveWithFeedback(run);
  }

  /** Brings a tab's board into the editor for a save; false unless the board now open is the one noted. */
  private async switchForSave(tabId: string, notedPath: string): Promise<boolean> {
    const { tabs, session } = this.deps;
    if (!(await tabs.activateTab(tabId))) return false;
    if (tabs.activeId !== tabId) return false;
    const openPath = session.opened()?.path ?? "";
    return notedPath === "" ? openPath === "" : sameTabPath(openPath, notedPath);
  }

  // ---- closing a tab ----

  /** Asked by the tab strip before it animates a close: true closes, false keeps the tab. */
  async requestCloseTab(id: string): Promise<boolean> {
    const { tabs } = this.deps;
    const tab = tabs.find(id);
    if (!tab) return false;
    if (tab.kind === "start") return true;
    if (this.state.tabClose) return false;
    const dirty = tab.id === tabs.activeId ? await this.activeBoardDirty() : tab.dirty;
    if (!dirty) return true;
    if (this.state.tabClose) return false;
    return new Promise<boolean>((resolve) => {
      this.resolveTabClose = resolve;
      this.set({ tabClose: { tabId: id, label: this.labelOf(tab) } });
    });
  }

  private answerTabClose(close: boolean): void {
    const resolve = this.resolveTabClose;
    this.resolveTabClose = null;
    this.set({ tabClose: null });
    resolve?.(close);
  }

  cancelTabClose(): void {
    this.answerTabClose(false);
  }

  discardTabClose(): void {
    this.answerTabClose(true);
  }

  async saveTabClose(): Promise<void> {
    const question = this.state.tabClose;
    if (!question || this.tabCloseSaving) return;
    this.tabCloseSaving = true;
    const resolve = this.resolveTabClose;
    this.resolveTabClose = null;
    this.set({ tabClose: null });
    let answer = false;
    try {
      const { tabs, session } = this.deps;
      const tab = tabs.find(question.tabId);
      const noted = tab?.id === tabs.activeId ? (session.opened()?.path ?? "") : tab ? tabPath(tab) : "";
      if (tab && (await this.switchForSave(question.tabId, noted))) answer = await this.saveOpenBoard();
    } finally {
      this.tabCloseSaving = false;
      resolve?.(answer);
    }
  }
}
