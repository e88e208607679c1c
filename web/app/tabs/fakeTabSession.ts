// A document session in memory for the tab and save-flow tests: one "editor" holding a text as its content, files
// as a map of path to text, a clean hash per loaded board, and a log of what was asked of it.

import type { OpenedBoard } from "../../board/files";
import type { TabSession, TextureOwners, WorkspaceTabsStore } from "./boardTabs";
import type { TabSnapshot } from "./tabModel";

interface Loaded {
  path: string;
  content: string;
  clean: string;
  assets: string[];
}

export function fakeOpened(path: string, content: string, assets: string[] = []): OpenedBoard {
  return {
    path,
    kind: "nookpane",
    doc: {
      meta: { title: content },
      scene: { content },
      assets: new Map(assets.map((id) => [id, new Uint8Array(1)])),
      assetExt: new Map(),
    },
    baselineHash: "",
    baselineUpdatedAt: "",
    readOnly: false,
    encrypted: false,
  } as unknown as OpenedBoard;
}

const contentOf = (opened: OpenedBoard) => (opened.doc.scene as unknown as { content: string }).content;

export class FakeTabSession implements TabSession {
  files = new Map<string, { content: string; assets?: string[] }>();
  loaded: Loaded | null = null;
  shown: "start" | "board" = "start";
  log: string[] = [];
  /** Opens wait for this when set, so a test can start a second one meanwhile. */
  gate: Promise<void> | null = null;
  saveResult: () => Promise<boolean> = async () => true;

  /** What the user does in the editor. */
  edit(content: string): void {
    this.loaded!.content = content;
  }

  opened(): OpenedBoard | null {
    const l = this.loaded;
    return l ? fakeOpened(l.path, l.content, l.assets) : null;
  }
  screen() {
    return this.shown;
  }
  showBoard() {
    this.shown = "board";
  }
  showStartTab() {
    this.shown = "start";
  }
  async isDirty() {
    return !!this.loaded && this.loaded.content !== this.loaded.clean;
  }
  snapshotTab(): Promise<TabSnapshot | null> {
    const l = this.loaded;
    // Copied before the first wait, as the real session does.
    const snap = l ? { opened: fakeOpened(l.path, l.content, l.assets), dirty: l.content !== l.clean, cleanHash: l.clean } : null;
    return Promise.resolve().then(() => snap);
  }
  async restoreTab(snap: TabSnapshot) {
    this.log.push(`restore ${snap.opened.path}`);
    // A clean tab's board is its own clean state, as in the real session.
    const content = contentOf(snap.opened);
    this.loaded = { path: snap.opened.path, content, clean: snap.dirty ? (snap.cleanHash ?? "") : content, assets: [...snap.opened.doc.assets.keys()] };
    this.shown = "board";
  }
  async releaseTab(snap: TabSnapshot) {
    this.log.push(`release ${snap.opened.path}`);
  }
  async doOpenPath(path: string, options: { keepLock: boolean }) {
    this.log.push(`open ${path}${options.keepLock ? " keep" : ""}`);
    if (this.gate) await this.gate;
    const file = this.files.get(path);
    if (!file) return false;
    this.loaded = { path, content: file.content, clean: file.content, assets: file.assets ?? [] };
    this.shown = "board";
    return true;
  }
  async newBoard() {
    this.log.push("new");
    if (this.gate) await this.gate;
    this.loaded = { path: "", content: "", clean: "", assets: [] };
    this.shown = "board";
  }
  async pickBoardFile() {
    return null;
  }
  async handleSave() {
    this.log.push(`save ${this.loaded?.path ?? ""}`);
    const ok = await this.saveResult();
    if (ok && this.loaded) {
      this.loaded.clean = this.loaded.content;
      this.files.set(this.loaded.path, { content: this.loaded.content });
    }
    return ok;
  }
  async handleSaveAs() {
    this.log.push("saveAs");
    return this.saveResult();
  }
}

/** Texture owners as sets; `trim` only records what it was asked, the cache's own tests cover the rule. */
export class FakeTextures implements TextureOwners {
  owners = new Map<string, Set<string>>();
  active: string | null = null;
  trims: { owners: string[]; keep: string | null; limit: number }[] = [];
  setOwnerAssets(owner: string, ids: Iterable<string>) {
    this.owners.set(owner, new Set(ids));
  }
  setActiveOwner(owner: string | null) {
    this.active = owner;
  }
  releaseOwner(owner: string) {
    this.owners.delete(owner);
  }
  trim(owners: string[], keep: string | null, limit: number) {
    this.trims.push({ owners, keep, limit });
  }
}

/** A workspace's remembered tabs and boards in memory; a path exists when the session has a file for it. */
export class MemoryWorkspaceStore implements WorkspaceTabsStore {
  tabs = new Map<string, { paths: string[]; activePath: string | null }>();
  boards = new Map<string, string[]>();
  constructor(private readonly session: FakeTabSession) {}
  getWorkspaceTabs(folder: string) {
    return this.tabs.get(folder) ?? { paths: [], activePath: null };
  }
  setWorkspaceTabs(folder: string, paths: string[], activePath: string | null) {
    this.tabs.set(folder, { paths, activePath });
  }
  getWorkspaceBoards(folder: string) {
    return this.boards.get(folder) ?? [];
  }
  async exists(path: string) {
    return this.session.files.has(path);
  }
}
