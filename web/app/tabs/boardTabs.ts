// The window's board tabs. There is one editor and one document session: a tab that is left keeps a snapshot of
// its board, and a tab that is entered loads its snapshot back into the same editor. The list and the active id
// live here, outside React, so an operation that resumes after a wait acts on the current list rather than on the
// one of the render that started it; React reads them through `subscribe` / `getState`.

import type { OpenedBoard } from "../../board/files";
import {
  FIRST_TAB_ID,
  createTabIds,
  firstStartTab,
  isUnderFolder,
  movedOpenedBoard,
  restoredTabTitle,
  sameTabPath,
  snapshotAssetIds,
  snapshotTitle,
  startTab,
  tabPath,
} from "./tabModel";
import type { BoardTab, TabSnapshot } from "./tabModel";

/** What the tabs need of the document session. */
export interface TabSession {
  /** The board open in the session, or null. */
  opened(): OpenedBoard | null;
  screen(): "start" | "board";
  /** Shows the board screen with the board the session holds. */
  showBoard(): void;
  /** Shows the start screen; the board stays loaded in the session. */
  showStartTab(): void;
  isDirty(): Promise<boolean>;
  /** Copies the editor's board before its first wait, so a caller that does not wait still captures it. */
  snapshotTab(): Promise<TabSnapshot | null>;
  /** Loads a snapshot into the editor as a fresh document, without undo history. */
  restoreTab(snap: TabSnapshot): Promise<void>;
  /** Deletes the board's lock file and its recovery snapshot. */
  releaseTab(snap: TabSnapshot): Promise<void>;
  /** Opens a board file; false when it could not be opened (the session keeps what it held). */
  doOpenPath(path: string, options: { keepLock: boolean }): Promise<boolean>;
  /** The file dialog; null when nothing was chosen. */
  pickBoardFile(): Promise<string | null>;
}

/** The texture cache, with tab ids as owners. */
export interface TextureOwners {
  setOwnerAssets(owner: string, assetIds: Iterable<string>): void;
  setActiveOwner(owner: string | null): void;
  releaseOwner(owner: string): void;
  trim(owners: string[], keep: string | null, limit: number): void;
}

/** Where a workspace remembers its open tabs. */
export interface WorkspaceTabsStore {
  getWorkspaceTabs(folder: string): { paths: string[]; activePath: string | null };
  setWorkspaceTabs(folder: string, paths: string[], activePath: string | null): void;
  /** The workspace's boards, newest first. */
  getWorkspaceBoards(folder: string): string[];
  exists(path: string): Promise<boolean>;
}

export interface TabsState {
  tabs: readonly BoardTab[];
  activeId: string;
  /** The dirty mark of the active tab, kept current by the dirty poll. */
  activeDirty: boolean;
  /** True while a switch or an open runs: the auto-hiding chrome stays visible. */
  chromeHold: boolean;
}

/** An open that the unsaved-changes dialog must agree to first. */
export type OpenOver = (path: string) => void;

/** Runs an opener; false means it failed and the tab it was meant for goes back to what it was. */
export type Opener = () => Promise<boolean | void>;

export const LIVE_TEXTURE_TABS = 3;

export interface BoardTabsDeps {
  session: TabSession;
  textures: TextureOwners;
  /** Asks before an open would replace a dirty board in its own tab. */
  holdOpenPath: OpenOver;
  /** Runs an update inside a view transition; a plain call when there is none. */
  transition?: (update: () => Promise<void>) => Promise<void>;
  workspace?: WorkspaceTabsStore;
}

export class BoardTabs {
  private state: TabsState = { tabs: [firstStartTab()], activeId: FIRST_TAB_ID, activeDirty: false, chromeHold: false };
  private readonly listeners = new Set<() => void>();
  private readonly nextTabId = createTabIds();
  private busy = false;
  private restoring = false;

  constructor(private readonly deps: BoardTabsDeps) {}

  // ---- state ----

  getState = (): TabsState => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => void this.listeners.delete(listener);
  };

  get tabs(): readonly BoardTab[] {
    return this.state.tabs;
  }

  get activeId(): string {
    return this.state.activeId;
  }

  get isRestoring(): boolean {
    return this.restoring;
  }

  activeTab(): BoardTab | undefined {
    return this.find(this.state.activeId);
  }

  find(id: string): BoardTab | undefined {
    return this.state.tabs.find((tab) => tab.id === id);
  }

  private set(next: Partial<TabsState>): void {
    this.state = { ...this.state, ...next };
    for (const listener of [...this.listeners]) listener();
  }

  private setTabs(update: (tabs: readonly BoardTab[]) => readonly BoardTab[]): void {
    this.set({ tabs: update(this.state.tabs) });
  }

  private patchTab(id: string, patch: Partial<BoardTab>): void {
    this.setTabs((tabs) => tabs.map((tab) => (tab.id === id ? { ...tab, ...patch } : tab)));
  }

  setActiveDirty(dirty: boolean): void {
    if (this.state.activeDirty !== dirty) this.set({ activeDirty: dirty });
  }

  private setBusy(busy: boolean): void {
    this.busy = busy;
    this.set({ chromeHold: busy });
  }

  /** The open board's display title becomes the stored title of the active board tab. */
  setActiveTitle(title: string): void {
    const tab = this.activeTab();
    if (title && tab?.kind === "board" && tab.title !== title) this.patchTab(tab.id, { title });
  }

  /** The home case: a board tab whose start page shows. */
  private atHome(): boolean {
    return this.activeTab()?.kind === "board" && this.deps.session.screen() === "start";
  }

  // ---- textures ----

  /** Keeps the open board's textures with the active tab and lets at most three tabs hold textures. */
  syncTextures(openAssetIds: Iterable<string> | null): void {
    const { textures, session } = this.deps;
    if (openAssetIds === null || session.screen() !== "board") {
      textures.setActiveOwner(null);
      return;
    }
    textures.setOwnerAssets(this.state.activeId, openAssetIds);
    textures.setActiveOwner(this.state.activeId);
    this.trimTextures();
  }

  trimTextures(): void {
    this.deps.textures.trim(
      this.state.tabs.map((tab) => tab.id),
      this.state.activeId,
      LIVE_TEXTURE_TABS,
    );
  }

  private enterTexturesOf(tab: BoardTab): void {
    const { textures } = this.deps;
    if (tab.snap) textures.setOwnerAssets(tab.id, snapshotAssetIds(tab.snap));
    textures.setActiveOwner(tab.id);
  }

  // ---- operations ----

  /** Stores the active board tab's board in its record. The copy is taken before the first wait. */
  async snapshotActiveTab(): Promise<TabSnapshot | null> {
    const tab = this.activeTab();
    if (!tab || tab.kind !== "board") return null;
    const snap = await this.deps.session.snapshotTab();
    if (!snap) return null;
    if (!this.find(tab.id)) return snap;
    this.patchTab(tab.id, { snap, dirty: snap.dirty, title: snapshotTitle(snap) ?? "", path: undefined, unloaded: undefined });
    this.deps.textures.setOwnerAssets(tab.id, snapshotAssetIds(snap));
    if (this.state.activeId === tab.id) {
      this.deps.textures.setActiveOwner(tab.id);
      this.setActiveDirty(snap.dirty);
    }
    return snap;
  }

  async activateTab(id: string): Promise<boolean> {
    const { session, textures } = this.deps;
    if (id === this.state.activeId) {
      const tab = this.activeTab();
      if (tab?.kind === "board" && session.screen() === "start") {
        session.showBoard();
        textures.setActiveOwner(id);
      }
      return true;
    }
    const target = this.find(id);
    if (this.busy || !target) return false;
    this.setBusy(true);
    try {
      // Awaited: the outgoing board must be copied out of the editor before the incoming one replaces it.
      await this.snapshotActiveTab();
      this.set({ activeId: id });
      if (target.kind === "start") {
        textures.setActiveOwner(null);
        session.showStartTab();
        this.setActiveDirty(false);
        return true;
      }
      session.showBoard();
      textures.setActiveOwner(id);
      this.setActiveDirty(target.dirty);
      return await this.loadTab(target);
    } catch (error) {
      console.warn("[nookpane] switching tabs failed", error);
      return false;
    } finally {
      this.setBusy(false);
    }
  }

  /** Brings a board tab's board into the editor; the caller has made it active. */
  private async loadTab(tab: BoardTab): Promise<boolean> {
    const { session, textures } = this.deps;
    const open = session.opened();
    if (tab.snap && sameTabPath(open?.path, tab.snap.opened.path)) return true;
    if (tab.snap) {
      textures.setOwnerAssets(tab.id, snapshotAssetIds(tab.snap));
      await session.restoreTab(tab.snap);
      return true;
    }
    if (tab.path) {
      const ok = await session.doOpenPath(tab.path, { keepLock: true });
      if (ok) await this.snapshotActiveTab();
      return ok;
    }
    return false;
  }

  async openInTab(opener: Opener, options: { newTab?: boolean; transition?: boolean } = {}): Promise<boolean> {
    if (this.busy) return false;
    const { session, textures } = this.deps;
    this.setBusy(true);
    const run = async (): Promise<boolean> => {
      const reuse = !options.newTab && (this.activeTab()?.kind === "start" || session.screen() === "start");
      const previousId = this.state.activeId;
      const previous = this.activeTab();
      let targetId: string;
      if (reuse && previous) {
        targetId = previous.id;
        this.patchTab(targetId, { kind: "board", title: "", dirty: false });
      } else {
        await this.snapshotActiveTab();
        targetId = this.nextTabId();
        this.setTabs((tabs) => [...tabs, { id: targetId, kind: "board", title: "", dirty: false, snap: null }]);
        this.set({ activeId: targetId });
      }
      textures.setActiveOwner(targetId);
      session.showBoard();
      const ok = (await opener()) !== false;
      if (!ok) {
        this.rollBackOpen(targetId, previousId, reuse ? previous : undefined);
        return false;
      }
      await this.snapshotActiveTab();
      return true;
    };
    try {
      if (options.transition && this.deps.transition) {
        let result = false;
        await this.deps.transition(async () => {
          result = await run();
        });
        return result;
      }
      return await run();
    } catch (error) {
      console.warn("[nookpane] opening in a tab failed", error);
      return false;
    } finally {
      this.setBusy(false);
    }
  }

  /**
   * A failed open leaves the session with what it held before: the tab made for it goes away, a reused tab gets
   * its record back, so no tab ever pairs one board's file with another board's content.
   */
  private rollBackOpen(targetId: string, previousId: string, reused: BoardTab | undefined): void {
    const { session, textures } = this.deps;
    if (reused) {
      this.setTabs((tabs) => tabs.map((tab) => (tab.id === targetId ? reused : tab)));
      textures.setActiveOwner(null);
      session.showStartTab();
      this.setActiveDirty(false);
      return;
    }
    this.setTabs((tabs) => tabs.filter((tab) => tab.id !== targetId));
    textures.releaseOwner(targetId);
    this.set({ activeId: previousId });
    const back = this.find(previousId);
    if (back?.kind === "board") {
      textures.setActiveOwner(previousId);
      this.setActiveDirty(back.dirty);
    } else {
      textures.setActiveOwner(null);
      session.showStartTab();
      this.setActiveDirty(false);
    }
  }

  openInNewTab(path: string): Promise<boolean> {
    return this.openInTab(() => this.deps.session.doOpenPath(path, { keepLock: true }), { newTab: true });
  }

  /**
   * Opens boards one after another into one tab, each replacing the one before; the last that opens stays. Every
   * one of them is thereby opened once, so each becomes a recent board. A board with unsaved changes behind the
   * start page keeps its tab: the boards get a new one.
   */
  async openManyInTab(paths: readonly string[], options: { newTab?: boolean } = {}): Promise<boolean> {
    if (paths.length === 0) return false;
    const newTab = options.newTab || (this.atHome() && (await this.deps.session.isDirty().catch(() => false)));
    return this.openInTab(async () => {
      let any = false;
      for (const path of paths) {
        if (await this.deps.session.doOpenPath(path, { keepLock: true })) any = true;
      }
      return any;
    }, { newTab });
  }

  private tabHolding(path: string): BoardTab | undefined {
    return this.state.tabs.find((tab) => tab.kind === "board" && sameTabPath(tabPath(tab), path));
  }

  openOrSwitchToTab(path: string): Promise<boolean> {
    const holder = this.tabHolding(path);
    return holder ? this.activateTab(holder.id) : this.openInNewTab(path);
  }

  async openRecentBoard(path: string): Promise<boolean> {
    const { session } = this.deps;
    const home = this.atHome();
    const active = this.activeTab();
    if (home && active && (sameTabPath(tabPath(active), path) || sameTabPath(session.opened()?.path, path))) {
      return this.activateTab(active.id);
    }
    const holder = this.tabHolding(path);
    if (holder) return this.activateTab(holder.id);
    if (home && (await session.isDirty().catch(() => false))) {
      this.deps.holdOpenPath(path);
      return false;
    }
    return this.openInTab(() => session.doOpenPath(path, { keepLock: !home }));
  }

  /** Restored work gets a tab of its own when a board sits behind the start screen, so that board is kept. */
  openRecovery(restore: () => Promise<boolean>): Promise<boolean> {
    return this.openInTab(restore, { newTab: this.atHome() });
  }

  async openBoardPicker(): Promise<boolean> {
    const home = this.atHome();
    const path = await this.deps.session.pickBoardFile();
    if (!path) return false;
    return this.openInTab(() => this.deps.session.doOpenPath(path, { keepLock: !home }));
  }

  goHome(): void {
    if (this.activeTab()) this.deps.session.showStartTab();
  }

  async newStartTab(): Promise<void> {
    await this.snapshotActiveTab();
    const id = this.nextTabId();
    this.setTabs((tabs) => [...tabs, startTab(id)]);
    this.set({ activeId: id });
    this.deps.textures.setActiveOwner(null);
    this.deps.session.showStartTab();
    this.setActiveDirty(false);
  }

  /** Runs once the strip's close question was answered yes and its closing animation ended. */
  async closeTab(id: string): Promise<void> {
    const { session, textures } = this.deps;
    const index = this.state.tabs.findIndex((tab) => tab.id === id);
    if (index < 0) return;
    const closing = this.state.tabs[index];
    const wasActive = closing.id === this.state.activeId;
    if (closing.kind === "board") {
      const snap = wasActive && session.opened() ? await session.snapshotTab() : closing.snap;
      this.setTabs((tabs) => tabs.filter((tab) => tab.id !== id));
      if (snap) await session.releaseTab(snap).catch((error: unknown) => console.warn("[nookpane] releasing a tab failed", error));
    } else {
      this.setTabs((tabs) => tabs.filter((tab) => tab.id !== id));
    }

    if (this.state.tabs.length === 0) {
      textures.releaseOwner(id);
      textures.setActiveOwner(null);
      const fresh = startTab(this.nextTabId());
      this.set({ tabs: [fresh], activeId: fresh.id });
      session.showStartTab();
      this.setActiveDirty(false);
      return;
    }
    if (!wasActive || this.state.activeId !== id) {
      if (closing.kind === "board") textures.releaseOwner(id);
      return;
    }
    const next = this.state.tabs[Math.min(index, this.state.tabs.length - 1)];
    this.set({ activeId: next.id });
    if (next.kind === "start") {
      textures.setActiveOwner(null);
      session.showStartTab();
      this.setActiveDirty(false);
    } else {
      this.enterTexturesOf(next);
      session.showBoard();
      this.setActiveDirty(next.dirty);
      try {
        await this.loadTab(next);
      } catch (error) {
        console.warn("[nookpane] opening the next tab failed", error);
      }
    }
    textures.releaseOwner(id);
  }

  // ---- workspaces ----

  /** A board file was renamed on disk: every tab that stands for it follows it, loaded or not. */
  renameBoardPath(from: string, to: string): void {
    const title = restoredTabTitle(to);
    this.setTabs((tabs) =>
      tabs.map((tab) => {
        if (tab.kind !== "board") return tab;
        if (tab.snap && sameTabPath(tab.snap.opened.path, from)) {
          return { ...tab, title, snap: { ...tab.snap, opened: movedOpenedBoard(tab.snap.opened, to) } };
        }
        if (!tab.snap && sameTabPath(tab.path, from)) return { ...tab, title, path: to };
        return tab;
      }),
    );
  }

  /** The board tabs under `folder` and the active one, as the workspace remembers them. */
  workspacePaths(folder: string): { paths: string[]; activePath: string | null } {
    const paths = this.state.tabs
      .filter((tab) => tab.kind === "board")
      .map(tabPath)
      .filter((path) => path && isUnderFolder(path, folder));
    const active = this.activeTab();
    const activePath = active?.kind === "board" ? tabPath(active) : "";
    return { paths, activePath: activePath && isUnderFolder(activePath, folder) ? activePath : null };
  }

  /** Remembers the workspace's tabs; nothing while a restore runs. */
  rememberWorkspaceTabs(folder: string): void {
    if (this.restoring || !this.deps.workspace) return;
    const { paths, activePath } = this.workspacePaths(folder);
    this.deps.workspace.setWorkspaceTabs(folder, paths, activePath);
  }

  /**
   * Opens a workspace's remembered tabs (else its boards), each unloaded until activated. Board tabs open until
   * then leave the list unless they hold unsaved changes: those stay, since nothing else holds that work. The
   * ones that leave give up their lock files.
   */
  async restoreWorkspaceTabs(folder: string): Promise<void> {
    const store = this.deps.workspace;
    if (!store) return;
    const remembered = store.getWorkspaceTabs(folder);
    const boards = [...store.getWorkspaceBoards(folder)].reverse();
    const listed = (remembered.paths.length >= boards.length ? remembered.paths : boards).filter((p) => isUnderFolder(p, folder));
    if (listed.length === 0) return;
    const existing: string[] = [];
    for (const path of listed) {
      if (await store.exists(path).catch(() => false)) existing.push(path);
    }
    if (existing.length === 0) return;

    this.restoring = true;
    try {
      await this.snapshotActiveTab();
      const kept = this.state.tabs.filter((tab) => tab.kind === "start" || tab.dirty);
      const leaving = this.state.tabs.filter((tab) => tab.kind === "board" && !tab.dirty);
      const fresh: BoardTab[] = existing
        .filter((path) => !kept.some((tab) => tab.kind === "board" && sameTabPath(tabPath(tab), path)))
        .map((path) => ({
          id: this.nextTabId(),
          kind: "board",
          title: restoredTabTitle(path),
          dirty: false,
          snap: null,
          path,
          unloaded: true,
        }));
      const targetPath =
        remembered.activePath && existing.some((p) => sameTabPath(p, remembered.activePath)) ? remembered.activePath : existing[existing.length - 1];
      this.setTabs(() => [...kept, ...fresh]);
      for (const tab of leaving) this.deps.textures.releaseOwner(tab.id);
      const target = [...kept, ...fresh].find((tab) => tab.kind === "board" && sameTabPath(tabPath(tab), targetPath)) ?? fresh[fresh.length - 1];
      if (target) await this.activateTab(target.id);
      // Released only once another board is in the editor: the session may still be showing one of them.
      const open = this.deps.session.opened()?.path;
      for (const tab of leaving) {
        if (!tab.snap || sameTabPath(open, tab.snap.opened.path)) continue;
        await this.deps.session.releaseTab(tab.snap).catch((error: unknown) => console.warn("[nookpane] releasing a tab failed", error));
      }
    } finally {
      this.restoring = false;
    }
    store.setWorkspaceTabs(folder, existing, remembered.activePath);
  }
}
