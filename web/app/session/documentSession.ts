// The document session: the one open board of the window next to the editor, and everything that moves a board
// between the editor and the disk. React reaches it through `useDocumentSession` (useDocumentSession.ts); this
// module holds the logic so that it runs, and is tested, without React.
//
// Operations (each catches its error and shows it as the status; handleSave and handleSaveAs rethrow it so that a
// caller such as the unsaved-changes flow can stop):
// - doNew, doOpenPath(path, mode, {keepLock}), doOpenPicker, doHome, reloadFromDisk: bring a board into the editor
//   (or leave it). An open asks for the password of an encrypted board up to three times.
// - handleSave, handleSaveAs, handleExport: write the editor's board; Save As always asks for the target.
// - syncDocFromEditor, isDirty, ensureLazyAssets: the editor's board as a document, whether it differs from what
//   was last loaded or saved (panning and zooming never count), lazy assets fetched on demand.
// - snapshotTab, restoreTab, showStartTab, releaseTab: what the tabs keep of a background board and how it comes
//   back; one editor serves every tab.
// - restoreRecoveryEntry and the recovery tick: unsaved work kept in recovery snapshots. A restored snapshot stays
//   unsaved work (and on disk) until the board is saved or left.
// - applyRename, setHistoryEnabled, deleteHistorySnapshot, cleanupHistoryAssets, getHistorySnapshot,
//   setBoardPassword, removeBoardPassword: go through the file services that carry them, and report that they are
//   not available where a build lacks them.
// - checkDiskChange, onBoardSync, onWatchEvent: another program or instance changed the file: a clean board
//   reloads, a dirty one raises the disk-changed question. Events in the quiet time after our own load or save
//   are ignored.

import { type BoardEditor, deepCopy, prepareLoadedScene } from "../../board";
import { assetHashLines, lazyAssetHashLines } from "../../board/contentLines";
import { normalizeBoardPath, parentFolder, recoverySlotKey, samePath, titleFromPath } from "../../board/boardPaths";
import type { OpenedBoard, SaveOptions, SaveOutcome } from "../../board/files";
import { WrongPasswordError } from "../../board/encryption";
import { preloadFastSha256 } from "../../board/hash";
import type { BoardDoc } from "../../board/package";
import type { RecoveryListEntry, RecoverySnapshotInput } from "../../board/recovery";
import type { SceneLayout } from "../../board/recoveryPack";
import type { SceneBlockSink } from "../../board/recoveryPacker";
import type { Scene } from "../../board/types";
import { NodesDigestTracker, boardDigest, boardDigestOf, nodeDigest, nodesDigest, nodesDigestInSlices, nodesDigestReplacing } from "./boardDigest";
import type { BoardSyncMessage, BoardSyncPort } from "./boardSync";
import type { NavEntry, NavMode, Screen } from "./navigation";
import { SceneEntryCache } from "./sceneEntryCache";

export const QUIET_AFTER_LOAD_MS = 1200;
export const WATCH_DELAY_MS = 400;
export const RECOVERY_INTERVAL_MS = 25_000;
export const RECOVERY_ASSET_LIMIT_BYTES = 104_857_600;
/** How long one slice of a snapshot's scene text may hold the page before it lets a frame through. */
export const RECOVERY_SLICE_MS = 8;
/** Nodes whose text a snapshot writes in its final step, which does not yield; more are written in slices first. */
export const RECOVERY_FINAL_TEXTS = 1000;
export const PASSWORD_TRIES = 3;
/** A clean state no digest equals: the board reads dirty until it is saved. */
const UNKNOWN_CLEAN = "unknown";

/** What the session needs of the board files, the asset store and the texture cache (loaded after first paint). */
export interface SessionFiles {
  openBoard(path: string): Promise<OpenedBoard>;
  saveBoard(opened: OpenedBoard, doc: BoardDoc, options?: SaveOptions): Promise<SaveOutcome>;
  newUntitledBoard(): OpenedBoard;
  pickBoardFile(): Promise<string | null>;
  releaseBoardLock(path: string): Promise<void>;
  /** The content hash of the board on disk; undefined when there is no file. Throws when it cannot be read. */
  readDiskContentHash(path: string): Promise<string | undefined>;
  exportLooseFolder(doc: BoardDoc): Promise<boolean>;
  /** The view-independent content hash (lazy form for a lazy board): what a recovery snapshot records. */
  viewHash(doc: BoardDoc): string;
  isLazy(doc: BoardDoc): boolean;
  loadLazyAsset(doc: BoardDoc, id: string): Promise<Uint8Array | null>;
  /** True or false when known; null when the question itself failed. */
  exists(path: string): Promise<boolean | null>;
  /** Asset store of the window. */
  assetEntries(): { bytes: ReadonlyMap<string, Uint8Array>; ext: ReadonlyMap<string, string> };
  hydrateAssets(doc: BoardDoc): void;
  setAssetLoader(loader: ((id: string) => Promise<Uint8Array | null>) | null): void;
  storeAsset(id: string, bytes: Uint8Array, ext: string): void;
  dropTextures(ids: Iterable<string>): void;
  setBoardFolder(folder: string | null): void;
  addRelativeCandidatesInEditor(editor: BoardEditor, folder: string | null): void;
  /** Unlocks an encrypted board for this run; throws `WrongPasswordError` for a wrong password. */
  unlockBoard?(path: string, password: string): Promise<void>;
  /** The parts below arrive with their own file features; without them the operation reports so. */
  renameBoard?(opened: OpenedBoard, doc: BoardDoc, title: string): Promise<OpenedBoard>;
  renameRecentFile?(from: string, to: string, title: string): void;
  createBoardKey?(path: string, password: string): Promise<void>;
  forgetBoardKey?(path: string): void;
  historyWithout?(doc: BoardDoc, seq: number): BoardDoc;
  cleanupHistory?(doc: BoardDoc): { doc: BoardDoc; freedBytes: number };
  historyScene?(doc: BoardDoc, seq: number): Scene | null;
  recovery?: RecoveryStore;
  publishActiveBoard?(info: { path: string; title: string; instanceId: string }): void;
}

export type RecoveryEntry = RecoveryListEntry;

/** A board path from a snapshot that may be opened: absolute, no ".." step, no NUL. */
export function restorablePath(path: string): boolean {
  return path.startsWith("/") && !path.includes("\0") && !path.split("/").includes("..");
}

export interface RecoveryStore {
  write(snapshot: RecoverySnapshotInput): Promise<boolean>;
  read(key: string): Promise<{ meta: RecoveryEntry; doc: BoardDoc } | null>;
  remove(slot: string): Promise<void>;
  /** Discards a snapshot by its stem, for one whose slot this page can no longer reach. */
  removeEntry(key: string): Promise<void>;
  /** The stem a slot's snapshot is kept under. */
  stem(slot: string): string;
  /** Where a snapshot's scene text goes, in blocks written ahead of it; `write` is given their layout. */
  blocks: SceneBlockSink;
}

export interface PasswordRequest {
  fileLabel: string;
  path: string;
  error: string | null;
}

export interface SessionNav {
  setScreen(screen: Screen): void;
  screen(): Screen;
  applyNavEntry(entry: NavEntry, mode: NavMode): void;
  clearNav(): void;
}

export interface DocumentSessionDeps {
  editor: BoardEditor;
  files(): Promise<SessionFiles>;
  nav: SessionNav;
  setStatus(text: string): void;
  /** The message catalogue in the user's language. */
  t(key: string, params?: Record<string, string | number>): string;
  remember(path: string, title: string): void;
  forget(path: string): void;
  refreshRecent(): void;
  requestPassword?(request: PasswordRequest): Promise<string | null>;
  onOpening?(path: string | null): void;
  /** Runs before the editor's board is saved or replaced (a history preview returns to the latest version). */
  beforeLeave?(): void;
  sync: BoardSyncPort;
  instanceId: string;
  now?(): number;
}

export interface TabSnapshot {
  opened: OpenedBoard;
  dirty: boolean;
  /** The clean state's digest; null for a clean tab whose digest was not known yet (the board kept is clean). */
  cleanHash: string | null;
}

export interface SessionState {
  opened: OpenedBoard | null;
  diskChanged: boolean;
  historyBasedOn: number | null;
  /** The path being opened, while an open runs. */
  opening: string | null;
}

export interface OpenOptions {
  keepLock?: boolean;
}

export { WrongPasswordError };

/** The error's text form, its kind and message ("Error: …"), as the status line shows errors. */
export function errorText(err: unknown): string {
  if (err instanceof Error) return `${err.name}: ${err.message}`;
  return String(err);
}

const errorMessage = (err: unknown) => (err instanceof Error ? err.message : String(err));

function isPasswordRequired(err: unknown): boolean {
  return !!err && typeof err === "object" && (err as { code?: unknown }).code === "E_PASSWORD_REQUIRED";
}

function isWrongPassword(err: unknown): boolean {
  return !!err && typeof err === "object" && (err as { code?: unknown }).code === "E_BAD_PASSWORD";
}

export { recoverySlotKey };

/**
 * True when a watch event of the folder concerns the board: any event of a folder board, an event without paths,
 * or one naming the file, something inside it, or a file beside it whose name starts with the file's name and a
 * dot (its lock file, its temporary save file).
 */
export function watchEventConcernsBoard(paths: readonly string[], boardPath: string, kind: OpenedBoard["kind"]): boolean {
  if (kind === "dir" || paths.length === 0) return true;
  const board = normalizeBoardPath(boardPath);
  return paths.some((raw) => {
    const p = normalizeBoardPath(raw);
    return p === board || p.startsWith(board + "/") || p.startsWith(board + ".");
  });
}

function boardTitle(opened: OpenedBoard): string {
  return titleFromPath(opened.path) ?? (opened.doc.meta.title || "Untitled");
}

function fileName(path: string): string {
  return titleFromPath(path) ? path.split(/[\\/]/).pop()! : path;
}

/**
 * Lets the next frame through before the work goes on. A page that is not shown draws no frames (and asks for none:
 * it may be hidden because the program is closing), so there it only lets other tasks run.
 */
function nextFrame(): Promise<void> {
  return new Promise<void>((resolve) => {
    const after = () => setTimeout(resolve, 0);
    if (typeof document === "undefined" || document.visibilityState === "hidden" || typeof requestAnimationFrame !== "function") {
      after();
      return;
    }
    // A frame that never comes (the window shut meanwhile) holds nothing up for long.
    const fallback = setTimeout(resolve, 100);
    requestAnimationFrame(() => {
      clearTimeout(fallback);
      after();
    });
  });
}

/** Lets the tasks waiting run, a frame among them when one is due, before the work goes on. */
function nextTask(): Promise<void> {
  return new Promise<void>((resolve) => setTimeout(resolve, 0));
}

function assetBytesInMemory(doc: Pick<BoardDoc, "assets">): number {
  let total = 0;
  for (const bytes of doc.assets.values()) total += bytes.length;
  return total;
}

export type DocumentSession = ReturnType<typeof createDocumentSession>;

export function createDocumentSession(deps: DocumentSessionDeps) {
  const { editor } = deps;
  const now = () => (deps.now ? deps.now() : Date.now());
  const t = (key: string, params?: Record<string, string | number>) => deps.t(key, params);

  let state: SessionState = { opened: null, diskChanged: false, historyBasedOn: null, opening: null };
  const listeners = new Set<() => void>();
  /** The digest of the board's clean state; null for a board without one (compared with its file's hash). */
  let cleanHash: string | null = null;
  /**
   * A clean state that is the board as the last load left it: the tracker's walk begun at the load digests its
   * nodes, a slice at a time between frames, as a walk in one task held the page for seconds after opening a
   * large board. The rest of its digest is read at the load.
   */
  let cleanFromWalk: { walk: number; finish: (nodes: string) => string } | null = null;
  /**
   * The document whose content the clean state stands for: the one the last load took, or the last one saved;
   * null when it stands for another board (the file of restored work, a dirty tab's saved board).
   */
  let cleanDoc: BoardDoc | null = null;
  /** The last load, and whether the board reads dirty while nothing changed since and its nodes are not walked yet. */
  let loaded: { walk: number; serial: number; rev: number; doc: BoardDoc; assets: number; dirty: boolean } | null = null;
  let lastSavedHash: string | null = null;
  let quietUntil = 0;
  let loadGeneration = 0;
  let checking = false;
  let lastRecoveryHash: string | null = null;
  let recovering = false;
  let filesModule: SessionFiles | null = null;
  let nodesTracker: NodesDigestTracker | null = null;
  // Digests a recovery snapshot's scene text told are taken as they are (see `recoveryTick`).
  const tracker = () => (nodesTracker ??= new NodesDigestTracker(editor, (node) => sceneEntries?.digestOf(node) ?? nodeDigest(node)));
  let sceneEntries: SceneEntryCache | null = null;
  /** The nodes' digest of scenes copied from the editor, so that a saved copy is digested without a walk. */
  const copiedScenes = new WeakMap<Scene, string>();
  /**
   * The scene the last load was given, kept equal to what the editor took (see `loadOpenedBoard`): while the
   * editor's scene has not changed since, it stands for a copy of it. No one changes it.
   */
  let sceneAsLoaded: { serial: number; sceneRev: number; scene: Scene } | null = null;

  const files = async () => {
    // Digesting a board's nodes one by one is several times faster with it: it is in place before a board opens.
    if (!filesModule) void preloadFastSha256();
    return (filesModule ??= await deps.files());
  };

  function setState(patch: Partial<SessionState>): void {
    state = { ...state, ...patch };
    for (const listener of [...listeners]) listener();
  }

  function setStatus(text: string): void {
    deps.setStatus(text);
  }

  /** The editor's board as a document of `opened`; `copy` false shares the editor's records (for reading at once). */
  function docFromEditor(f: SessionFiles, opened: OpenedBoard, copy = true): BoardDoc {
    const store = f.assetEntries();
    const assets = new Map(opened.doc.assets);
    const assetExt = new Map(opened.doc.assetExt);
    for (const [id, bytes] of store.bytes) {
      assets.set(id, bytes);
      assetExt.set(id, store.ext.get(id) ?? opened.doc.assetExt.get(id) ?? ".png");
    }
    const scene = editor.getScene();
    const meta = editor.getMeta();
    if (!copy) return { ...opened.doc, scene, meta, assets, assetExt };
    const kept = sceneAsLoaded;
    // Copying a large board's scene holds the page for most of a second; right after a load it is not needed.
    const unchanged = kept !== null && kept.serial === editor.loadSerial && kept.sceneRev === editor.sceneRev;
    const copied = unchanged ? kept.scene : deepCopy(scene);
    const digest = tracker().peek();
    if (digest !== null) copiedScenes.set(copied, digest);
    return { ...opened.doc, scene: copied, meta: deepCopy(meta), assets, assetExt };
  }

  function syncDocFromEditorWith(f: SessionFiles, opened: OpenedBoard): OpenedBoard {
    return { ...opened, doc: docFromEditor(f, opened) };
  }

  /** A document's digest (boardDigest.ts), what tells a board from its clean state, from its nodes' digest. */
  function digestWith(f: SessionFiles, doc: BoardDoc, nodes: string): string {
    return boardDigest(doc.meta, doc.scene, nodes, assetLines(f, doc));
  }

  function assetLines(f: SessionFiles, doc: BoardDoc): string[] {
    return f.isLazy(doc) ? lazyAssetHashLines(doc) : assetHashLines(doc);
  }

  /**
   * `from`: the scene written, when `doc` is what the save made of it: links given paths relative to a new folder
   * are new records in a new scene, and only they are digested again.
   */
  function docDigest(f: SessionFiles, doc: BoardDoc, from?: Scene): string {
    const written = from && copiedScenes.get(from);
    const nodes = copiedScenes.get(doc.scene) ?? (written && nodesDigestReplacing(written, from!.nodes, doc.scene.nodes));
    return digestWith(f, doc, nodes ?? nodesDigest(doc.scene.nodes));
  }

  function setClean(hash: string | null, doc: BoardDoc | null = null): void {
    cleanHash = hash;
    cleanFromWalk = null;
    cleanDoc = doc;
  }

  /** The clean state's digest (see `cleanHash`); undefined while it waits for the walk after a load. */
  function clean(): string | null | undefined {
    const pending = cleanFromWalk;
    if (pending) {
      const nodes = tracker().foundBy(pending.walk);
      if (nodes === undefined) return undefined;
      // A node was changed before the walk reached it, so the board as loaded is not known: it reads dirty until
      // saved.
      cleanHash = nodes === null ? UNKNOWN_CLEAN : pending.finish(nodes);
      cleanFromWalk = null;
      // The walk began on the editor's copy of that scene as loaded: a save of it later needs no walk of its own.
      if (nodes !== null && cleanDoc && sceneAsLoaded?.scene === cleanDoc.scene) copiedScenes.set(cleanDoc.scene, nodes);
    }
    return cleanHash;
  }

  /**
   * Begins the walk of the nodes the editor just loaded (between frames, so that its end finds the page's answers
   * ready) and notes what the board reads meanwhile. `dirty` false with `asLoaded` makes the board as loaded its
   * clean state.
   */
  function walkLoaded(f: SessionFiles, opened: OpenedBoard, dirty: boolean, asLoaded: boolean): void {
    const digests = tracker();
    const walk = digests.restart();
    loaded = { walk, serial: editor.loadSerial, rev: editor.docRev, doc: opened.doc, assets: storedAssets(f, opened.doc), dirty };
    if (asLoaded) {
      const doc = docFromEditor(f, opened, false);
      cleanHash = null;
      cleanDoc = opened.doc;
      cleanFromWalk = { walk, finish: boardDigestOf(doc.meta, doc.scene, assetLines(f, doc)) };
    }
    void (async () => {
      // A slice per task rather than per frame: frames come slowly while a large board is first drawn, and a change
      // made before the walk ends leaves the board as loaded unknown.
      while (digests.foundBy(walk) === undefined && !digests.advance(RECOVERY_SLICE_MS)) await nextTask();
      if (cleanFromWalk?.walk === walk) clean();
    })();
  }

  /**
   * Whether the board differs from its clean state while the walk after its load goes, told without its digest:
   * as the load left it while nothing changed since, dirty otherwise (a change undone meanwhile reads dirty until
   * the walk ends). Null once the digests answer.
   */
  function dirtyWhileWalking(f: SessionFiles, opened: OpenedBoard): boolean | null {
    const l = loaded;
    if (!l || tracker().foundBy(l.walk) !== undefined) return null;
    const unchanged = editor.loadSerial === l.serial && editor.docRev === l.rev && opened.doc === l.doc && storedAssets(f, l.doc) === l.assets;
    return unchanged ? l.dirty : true;
  }

  /**
   * The assets in the window's store that count in the board's digest apart from its file's: a lazy board's assets
   * fetched from its file count by their entry in its index, fetched or not.
   */
  function storedAssets(f: SessionFiles, doc: BoardDoc): number {
    const stored = f.assetEntries().bytes;
    const index = f.isLazy(doc) ? doc.assetIndex : undefined;
    if (!index) return stored.size;
    let count = 0;
    for (const id of stored.keys()) if (!index.has(id)) count++;
    return count;
  }

  /**
   * Ends the walk after a load before a save, a slice per frame: its copy is then digested from the walk's digests
   * (without them the copy was walked again), where the rest of the walk in one task held the page for up to a
   * second on a large board. False when the board was left or another one loaded meanwhile: the save asked for
   * is not to be made of what the editor holds now.
   */
  async function endWalk(opened: OpenedBoard): Promise<boolean> {
    const serial = editor.loadSerial;
    while (!tracker().advance(RECOVERY_SLICE_MS)) {
      await nextFrame();
      if (state.opened !== opened || editor.loadSerial !== serial) return false;
    }
    clean();
    return true;
  }

  /**
   * The digest of the editor's board, kept until the board or its assets change: the dirty poll, the recovery
   * tick and tab switches ask it again and again for a board that did not change.
   */
  let digestMemo: { serial: number; rev: number; opened: OpenedBoard; assets: number; digest: string } | null = null;
  function editorDigest(f: SessionFiles, opened: OpenedBoard): string {
    const key = { serial: editor.loadSerial, rev: editor.docRev, opened, assets: f.assetEntries().bytes.size };
    const m = digestMemo;
    if (m && m.serial === key.serial && m.rev === key.rev && m.opened === key.opened && m.assets === key.assets) return m.digest;
    // The walk may end here: the clean state it waits for is taken before a later walk could replace it.
    clean();
    // The tracker answers for the editor's nodes; the rest is read at once, so it needs no copy.
    const digest = digestWith(f, docFromEditor(f, opened, false), tracker().current());
    digestMemo = { ...key, digest };
    return digest;
  }

  async function releaseLock(path: string | undefined): Promise<void> {
    if (!path) return;
    try {
      await (await files()).releaseBoardLock(path);
    } catch (err) {
      console.warn("Release lock failed:", err);
    }
  }

  async function deleteRecovery(path: string | undefined): Promise<void> {
    const store = filesModule?.recovery;
    if (!store || path === undefined) return;
    try {
      await store.remove(recoverySlotKey(path, deps.instanceId));
    } catch (err) {
      console.warn("recovery: delete failed", err);
    }
    lastRecoveryHash = null;
  }

  function publish(f: SessionFiles, opened: OpenedBoard): void {
    if (!opened.path) return;
    const title = boardTitle(opened);
    deps.remember(opened.path, title);
    f.publishActiveBoard?.({ path: opened.path, title, instanceId: deps.instanceId });
  }

  function postSync(message: BoardSyncMessage): void {
    deps.sync.post(message);
  }

  interface LoadOverrides {
    baselineHash?: string;
    cleanHash?: string | null;
  }

  function loadOpenedBoard(f: SessionFiles, opened: OpenedBoard, status: string, mode: NavMode = "reset", overrides: LoadOverrides = {}): void {
    const generation = ++loadGeneration;
    const doc = opened.doc;
    if (f.isLazy(doc)) {
      f.setAssetLoader(async (id) => {
        const bytes = await f.loadLazyAsset(doc, id);
        if (generation !== loadGeneration || !bytes || bytes.length === 0) return null;
        f.storeAsset(id, bytes, doc.assetExt.get(id) ?? "");
        return bytes;
      });
    } else {
      f.setAssetLoader(null);
    }
    f.hydrateAssets(doc);
    f.setBoardFolder(opened.path ? (opened.kind === "dir" ? opened.path : parentFolder(opened.path)) : null);
    // The document's scene goes through the load's own changes first, so that it stays equal to the editor's copy
    // until the board is edited (a tab snapshot then needs no copy of its own).
    if (prepareLoadedScene(doc.scene)) copiedScenes.delete(doc.scene);
    const rev = editor.sceneRev;
    editor.load(deepCopy(doc.scene), deepCopy(doc.meta), { animate: doc.scene.nodes.length > 0, prepared: true });
    // A change made while the load was announced is not in the document's scene: then it stands for nothing.
    sceneAsLoaded = editor.sceneRev === rev + 1 ? { serial: editor.loadSerial, sceneRev: editor.sceneRev, scene: doc.scene } : null;

    const board: OpenedBoard = overrides.baselineHash !== undefined ? { ...opened, baselineHash: overrides.baselineHash } : opened;
    // A clean state given is another board's (the file of restored work, a dirty tab's saved board): until the
    // walk ends, this one reads dirty.
    if (overrides.cleanHash !== undefined) setClean(overrides.cleanHash);
    walkLoaded(f, board, overrides.cleanHash !== undefined, overrides.cleanHash === undefined);
    lastRecoveryHash = null;
    setState({ opened: board, diskChanged: false, ...(samePath(board.path, state.opened?.path ?? "\0") ? {} : { historyBasedOn: null }) });
    deps.nav.setScreen("board");
    setStatus(status);
    quietUntil = now() + QUIET_AFTER_LOAD_MS;

    if (board.path) {
      lastSavedHash = board.baselineHash;
      publish(f, board);
      postSync({ type: "opened", path: normalizeBoardPath(board.path), instanceId: deps.instanceId });
      deps.nav.applyNavEntry({ path: board.path, title: boardTitle(board) }, mode);
    } else {
      lastSavedHash = null;
      deps.nav.clearNav();
    }
  }

  /** Opens with up to three password prompts for an encrypted board. */
  async function openWithPassword(f: SessionFiles, path: string): Promise<OpenedBoard> {
    try {
      return await f.openBoard(path);
    } catch (err) {
      if (!isPasswordRequired(err)) throw err;
    }
    let error: string | null = null;
    for (let attempt = 0; attempt < PASSWORD_TRIES; attempt++) {
      const password = deps.requestPassword
        ? await deps.requestPassword({ fileLabel: fileName(path), path, error })
        : null;
      if (!password) throw new UnlockCancelled(t("status.unlockCancelled"));
      if (!f.unlockBoard) throw new Error(t("status.notAvailable", { what: "unlock" }));
      try {
        await f.unlockBoard(path, password);
        return await f.openBoard(path);
      } catch (err) {
        if (!isWrongPassword(err)) throw err;
        error = t("status.wrongPassword");
      }
    }
    throw new WrongPasswordError(t("status.wrongPassword"));
  }

  /**
   * A failed open drops the board from the recent files only when its file is gone; a cancelled unlock, a wrong
   * password or a passing read error keeps it, so the user can try again.
   */
  async function forgetIfGone(f: SessionFiles | null, path: string, err: unknown): Promise<void> {
    if (err instanceof UnlockCancelled || isWrongPassword(err) || !f) return;
    if ((await f.exists(path).catch(() => null)) === false) deps.forget(path);
  }

  async function doOpenPath(path: string, mode: NavMode = "reset", options: OpenOptions = {}): Promise<boolean> {
    if (state.opening !== null) return false;
    deps.beforeLeave?.();
    deps.onOpening?.(path);
    setState({ opening: path });
    deps.nav.setScreen("board");
    let f: SessionFiles | null = null;
    try {
      f = await files();
      if (!options.keepLock) await releaseLock(state.opened?.path);
      const opened = await openWithPassword(f, path);
      loadOpenedBoard(f, opened, t("status.opened", { name: fileName(opened.path) }), mode);
      return true;
    } catch (err) {
      setStatus(err instanceof UnlockCancelled || isWrongPassword(err) ? errorMessage(err) : t("status.openFailed", { reason: errorMessage(err) }));
      await forgetIfGone(f, path, err);
      // Nothing was open before: there is no board to go back to.
      if (!state.opened) deps.nav.setScreen("start");
      return false;
    } finally {
      setState({ opening: null });
      deps.onOpening?.(null);
      deps.refreshRecent();
    }
  }

  async function doOpenPicker(): Promise<boolean> {
    let path: string | null;
    try {
      path = await (await files()).pickBoardFile();
    } catch (err) {
      setStatus(t("status.openFailed", { reason: errorMessage(err) }));
      return false;
    }
    return path ? doOpenPath(path, "reset") : false;
  }

  async function doNew(options: OpenOptions = {}): Promise<void> {
    try {
      const f = await files();
      deps.beforeLeave?.();
      if (!options.keepLock) {
        await releaseLock(state.opened?.path);
        if (state.opened) await deleteRecovery(state.opened.path);
      }
      setState({ diskChanged: false });
      loadOpenedBoard(f, f.newUntitledBoard(), t("status.newBoard"), "reset");
    } catch (err) {
      setStatus(errorText(err));
    }
  }

  async function doHome(): Promise<void> {
    deps.beforeLeave?.();
    const previous = state.opened;
    await releaseLock(previous?.path);
    filesModule?.setBoardFolder(null);
    if (previous) await deleteRecovery(previous.path);
    setClean(null);
    lastSavedHash = null;
    setState({ opened: null, diskChanged: false });
    deps.nav.clearNav();
    deps.nav.setScreen("start");
    setStatus(t("app.ready"));
    deps.refreshRecent();
  }

  async function reloadFromDisk(): Promise<void> {
    const current = state.opened;
    if (!current?.path) return;
    try {
      const f = await files();
      const opened = await f.openBoard(current.path);
      f.dropTextures(current.doc.assets.keys());
      loadOpenedBoard(f, opened, t("status.reloaded", { name: fileName(opened.path) }), "crumb");
    } catch (err) {
      setStatus(errorText(err));
    }
  }

  /** Shows whatever the editor holds as a new, unsaved board (boards generated straight into the editor). */
  async function showEditorBoard(): Promise<void> {
    const f = await files();
    setClean(null);
    lastSavedHash = null;
    setState({ opened: f.newUntitledBoard(), diskChanged: false, historyBasedOn: null });
    deps.nav.clearNav();
    deps.nav.setScreen("board");
  }

  function syncDocFromEditor(opened: OpenedBoard | null = state.opened): OpenedBoard | null {
    if (!opened || !filesModule) return opened;
    return syncDocFromEditorWith(filesModule, opened);
  }

  async function isDirty(): Promise<boolean> {
    const opened = state.opened;
    if (!opened) return false;
    const f = await files();
    if (state.opened !== opened) return false;
    const known = clean();
    if (known !== null) {
      const early = dirtyWhileWalking(f, opened);
      if (early !== null || known === undefined) return early ?? true;
      return editorDigest(f, opened) !== known;
    }
    // Without a clean state the board is compared with the file's own hash of the one it was opened as: another
    // number of nodes differs from it without a hash of the whole board (a board loaded straight into the editor).
    if (!f.isLazy(opened.doc) && editor.getScene().nodes.length !== opened.doc.scene.nodes.length) return true;
    return f.viewHash(docFromEditor(f, opened, false)) !== opened.baselineHash;
  }

  async function checkDiskChange(diskHash?: string): Promise<void> {
    const opened = state.opened;
    if (!opened?.path || deps.nav.screen() !== "board" || checking) return;
    // The quiet time hides the file events of our own load or save. Another instance's "saved" message names the
    // content it wrote, compared below: dropping it there would leave this board stale for good.
    if (!diskHash && now() < quietUntil) return;
    checking = true;
    try {
      const f = await files();
      let hash = diskHash || undefined;
      if (!hash) {
        try {
          hash = await f.readDiskContentHash(opened.path);
        } catch (err) {
          // A file that cannot be read or hashed is not "unchanged": say so instead of staying silent.
          setStatus(t("status.diskCheckFailed", { reason: errorMessage(err) }));
          return;
        }
      }
      if (state.opened !== opened) return;
      if (!hash || hash === opened.baselineHash || hash === lastSavedHash) return;
      if (await isDirty()) setState({ diskChanged: true });
      else await reloadFromDisk();
    } finally {
      checking = false;
    }
  }

  function onBoardSync(message: BoardSyncMessage): void {
    const opened = state.opened;
    if (message.type !== "saved" || message.instanceId === deps.instanceId || !opened?.path) return;
    if (normalizeBoardPath(message.path) !== normalizeBoardPath(opened.path)) return;
    void checkDiskChange(message.contentHash);
  }

  function onWatchEvent(paths: readonly string[]): void {
    const opened = state.opened;
    if (!opened?.path) return;
    if (watchEventConcernsBoard(paths, opened.path, opened.kind)) void checkDiskChange();
  }

  /** After a save: the editor follows the saved file's folder and name. */
  function adoptSavedPlace(f: SessionFiles, saved: OpenedBoard): void {
    const folder = saved.kind === "dir" ? saved.path : parentFolder(saved.path);
    f.setBoardFolder(folder || null);
    f.addRelativeCandidatesInEditor(editor, folder || null);
    const title = titleFromPath(saved.path);
    if (title && title !== editor.getMeta().title) editor.setMeta({ title });
  }

  /** Whether two documents digest alike for certain: the same records of meta, scene and assets, read alike. */
  function sameContent(f: SessionFiles, a: BoardDoc, b: BoardDoc): boolean {
    return a.scene === b.scene && a.meta === b.meta && a.assets === b.assets && a.assetExt === b.assetExt &&
      a.assetIndex === b.assetIndex && f.isLazy(a) === f.isLazy(b);
  }

  /** `written`: the document handed to the save (see `docDigest`). */
  function keepSaved(f: SessionFiles, saved: OpenedBoard, written: BoardDoc, patch: Partial<SessionState> = {}): void {
    // A file written again with the content the clean state stands for (a password set or removed, a history
    // version deleted) leaves that state as it is, waiting for the walk after the load if it still goes: a digest
    // of the file's nodes here held the page for as long as that whole walk. One whose walk could not tell the
    // board as loaded is digested, so that undoing back to the file reads clean.
    const known = clean();
    if (cleanDoc && sameContent(f, cleanDoc, saved.doc) && known !== UNKNOWN_CLEAN) {
      if (loaded?.doc === cleanDoc) loaded = { ...loaded, doc: saved.doc };
      cleanDoc = saved.doc;
    } else if (known === undefined && cleanFromWalk && cleanDoc?.scene === saved.doc.scene && sceneAsLoaded?.scene === cleanDoc.scene) {
      // Written with the scene the editor took at the load, whose nodes the walk since digests (history turned on
      // or off): the rest is read now.
      const { meta, scene } = saved.doc;
      cleanFromWalk = { walk: cleanFromWalk.walk, finish: boardDigestOf(meta, scene, assetLines(f, saved.doc)) };
      cleanDoc = saved.doc;
    } else {
      setClean(docDigest(f, saved.doc, written.scene), saved.doc);
    }
    lastSavedHash = saved.baselineHash;
    lastRecoveryHash = null;
    quietUntil = now() + QUIET_AFTER_LOAD_MS;
    setState({ opened: saved, diskChanged: false, ...patch });
  }

  /**
   * A save or save-as reached the disk: the editor follows the file, the recovery snapshots of both places go,
   * other instances hear of it and the board trail names it.
   */
  async function afterSaved(
    f: SessionFiles,
    before: OpenedBoard,
    written: BoardDoc,
    saved: OpenedBoard,
    patch: Partial<SessionState>,
    status: string,
  ): Promise<void> {
    adoptSavedPlace(f, saved);
    keepSaved(f, saved, written, patch);
    if (!samePath(before.path, saved.path)) await deleteRecovery(before.path);
    await deleteRecovery(saved.path);
    setStatus(status);
    postSync({ type: "saved", path: normalizeBoardPath(saved.path), contentHash: saved.baselineHash, instanceId: deps.instanceId });
    publish(f, saved);
    if (saved.path) deps.nav.applyNavEntry({ path: saved.path, title: boardTitle(saved) }, "replace-tail");
  }

  async function handleSave(): Promise<boolean> {
    const current = state.opened;
    if (!current) return false;
    try {
      const f = await files();
      deps.beforeLeave?.();
      if (!(await endWalk(current))) return false;
      const synced = syncDocFromEditorWith(f, current);
      const known = clean();
      if (known != null ? docDigest(f, synced.doc) === known : f.viewHash(synced.doc) === current.baselineHash) {
        setStatus(t("status.noChanges"));
        return true;
      }
      // The copy is the session's own: the scene's entry is written between frames.
      const outcome = await f.saveBoard(synced, synced.doc, { historyBasedOn: state.historyBasedOn, pause: nextFrame });
      if (outcome.conflictPath !== undefined) {
        setStatus(t("status.conflictSaved", { name: fileName(outcome.conflictPath) }));
        return true;
      }
      const saved = outcome.opened;
      await afterSaved(f, current, synced.doc, saved, { historyBasedOn: null },
        outcome.historyCapped ? t("status.historyCapped") : t("status.saved", { name: fileName(saved.path) }));
      return true;
    } catch (err) {
      setStatus(errorText(err));
      throw err;
    }
  }

  async function handleSaveAs(): Promise<boolean> {
    const current = state.opened;
    if (!current) return false;
    try {
      const f = await files();
      deps.beforeLeave?.();
      if (!(await endWalk(current))) return false;
      const synced = syncDocFromEditorWith(f, current);
      // No path makes the save ask for the target; the result is always a package file.
      const copy: OpenedBoard = { ...synced, path: "", kind: "nookpane" };
      const outcome = await f.saveBoard(copy, synced.doc, { skipHistoryAppend: !synced.doc.meta.historyEnabled, pause: nextFrame });
      const saved = outcome.opened;
      await afterSaved(f, current, synced.doc, saved, {}, t("status.savedAs", { name: fileName(saved.path) }));
      return true;
    } catch (err) {
      setStatus(errorText(err));
      throw err;
    }
  }

  async function handleExport(): Promise<void> {
    const current = state.opened;
    if (!current) return;
    try {
      const f = await files();
      const synced = syncDocFromEditorWith(f, current);
      if (await f.exportLooseFolder(synced.doc)) setStatus(t("status.exported"));
    } catch (err) {
      setStatus(errorText(err));
    }
  }

  async function ensureLazyAssets(ids?: Iterable<string>): Promise<void> {
    const opened = state.opened;
    if (!opened) return;
    const f = await files();
    const doc = opened.doc;
    if (!f.isLazy(doc) || !doc.assetIndex) return;
    for (const id of ids ?? [...doc.assetIndex.keys()]) {
      if (!doc.assetIndex.has(id) || doc.assets.has(id)) continue;
      try {
        const bytes = await f.loadLazyAsset(doc, id);
        if (bytes && bytes.length > 0) f.storeAsset(id, bytes, doc.assetExt.get(id) ?? "");
      } catch {
        // A fetch that fails leaves the asset where it is: in the file.
      }
    }
  }

  // ---- tabs ----

  /** Copies the editor's board before its first wait (when the file services are there), so a caller that does
   * not wait still captures the board it left. */
  async function snapshotTab(): Promise<TabSnapshot | null> {
    const opened = state.opened;
    if (!opened) return null;
    const f = filesModule ?? (await files());
    const serial = editor.loadSerial;
    const synced = syncDocFromEditorWith(f, opened);
    // While the walk after the load goes, what the board reads meanwhile needs no digest (a change in that time
    // without a clean digest known ends the walk here at once).
    const known = clean();
    const early = known === null ? null : dirtyWhileWalking(f, opened);
    if (early === false || (early === true && typeof known === "string")) return { opened: synced, dirty: early, cleanHash: known ?? null };
    // The copy was taken in this same step, so the editor's digest is the copy's.
    const hash = editorDigest(f, opened);
    if (clean() === null && serial === editor.loadSerial && state.opened === opened) setClean(hash);
    const kept = clean() ?? hash;
    return { opened: synced, dirty: hash !== kept, cleanHash: kept };
  }

  async function restoreTab(snapshot: TabSnapshot): Promise<void> {
    const f = await files();
    const title = boardTitle(snapshot.opened);
    const status = snapshot.dirty ? t("status.switchedUnsaved", { title }) : t("status.switched", { title });
    loadOpenedBoard(f, snapshot.opened, status, "reset", {
      baselineHash: snapshot.opened.baselineHash,
      // A clean tab's board is its own clean state; a dirty one keeps the digest it had.
      ...(snapshot.dirty ? { cleanHash: snapshot.cleanHash ?? UNKNOWN_CLEAN } : {}),
    });
  }

  function showStartTab(): void {
    setState({ diskChanged: false });
    deps.nav.setScreen("start");
  }

  async function releaseTab(snapshot: TabSnapshot | null): Promise<void> {
    if (!snapshot?.opened.path) return;
    await files();
    await releaseLock(snapshot.opened.path);
    await deleteRecovery(snapshot.opened.path);
  }

  // ---- recovery ----

  /** Brings a snapshot's work back as unsaved work; false when it could not be read. */
  async function restoreRecoveryEntry(entry: RecoveryEntry): Promise<boolean> {
    try {
      const f = await files();
      const snapshot = f.recovery ? await f.recovery.read(entry.key) : null;
      if (!snapshot) {
        setStatus(t("status.recoveryGone"));
        return false;
      }
      deps.beforeLeave?.();
      let base: OpenedBoard | null = null;
      // The path comes from a file on disk: only a plain absolute path is opened, anything else restores the
      // work as a new board.
      const path = snapshot.meta.path;
      if (typeof path === "string" && restorablePath(path)) base = await f.openBoard(path).catch(() => null);
      // The restored work is unsaved: the clean state stays the file's (or nothing for a board without one), so
      // the board reads as dirty and its snapshot stays until the user saves or leaves it.
      if (base) {
        // The file's nodes digested between frames: a walk in one task held the page for seconds on a large board.
        const fileHash = digestWith(f, base.doc, await nodesDigestInSlices(base.doc.scene, RECOVERY_SLICE_MS, nextFrame));
        loadOpenedBoard(f, { ...base, doc: snapshot.doc }, t("status.recovered", { name: fileName(base.path) }), "reset", {
          baselineHash: base.baselineHash,
          cleanHash: fileHash,
        });
      } else {
        const untitled: OpenedBoard = { ...f.newUntitledBoard(), doc: snapshot.doc, baselineHash: "", baselineUpdatedAt: "" };
        loadOpenedBoard(f, untitled, t("status.recoveredUntitled"), "reset", { baselineHash: "", cleanHash: "" });
        // This page keeps the work under its own slot from now on; the old one could never be saved or left,
        // so it would be offered again forever. The work is written to the new slot before the old one goes.
        const store = f.recovery!;
        if (store.stem(recoverySlotKey("", deps.instanceId)) !== entry.key) {
          lastRecoveryHash = null;
          await recoveryTick();
          if (lastRecoveryHash !== null) await store.removeEntry(entry.key);
        }
      }
      return true;
    } catch (err) {
      setStatus(errorText(err));
      return false;
    }
  }

  /**
   * One recovery pass: writes a snapshot when the board differs from its clean state and from the last one. The
   * scene's text is written a slice at a time between frames (what changes meanwhile is written again); the
   * snapshot is then taken of the board as it is in one synchronous step, and packed and written off the page's
   * thread. A snapshot whose board was saved, left or replaced meanwhile is dropped.
   */
  async function recoveryTick(): Promise<void> {
    const opened = state.opened;
    if (recovering || !opened) return;
    const f = filesModule;
    if (!f?.recovery || opened.encrypted || f.isLazy(opened.doc)) return;
    const recovery = f.recovery;
    recovering = true;
    let started = false;
    try {
      const serial = editor.loadSerial;
      const gone = () => state.opened !== opened || editor.loadSerial !== serial;
      /** The hash to write under, or null when there is nothing to write. */
      const due = (): string | null => {
        if (assetBytesInMemory(docFromEditor(f, opened, false)) > RECOVERY_ASSET_LIMIT_BYTES) return null;
        const hash = editorDigest(f, opened);
        // The walk has ended above, so the clean state is known.
        const known = clean();
        if (hash === known) lastRecoveryHash = null;
        return hash === known || hash === lastRecoveryHash ? null : hash;
      };
      const digests = tracker();
      const texts = (sceneEntries ??= new SceneEntryCache(editor, recovery.blocks));
      // A node's digest is that of its canonical JSON, the text a snapshot writes of it. When every node is still
      // to be digested, their text is written first and each digested from it, instead of made twice: on a large
      // board the texts of its numbers alone were tens of megabytes more for the page's engine to collect.
      if (!digests.ready && assetBytesInMemory(docFromEditor(f, opened, false)) <= RECOVERY_ASSET_LIMIT_BYTES) {
        texts.keepDigests(true);
        while (!texts.fill(RECOVERY_SLICE_MS)) {
          await nextFrame();
          if (gone()) return;
        }
      }
      // After a load the board's digest walks every node: between frames here, not in one task of seconds.
      while (!digests.advance(RECOVERY_SLICE_MS)) {
        await nextFrame();
        if (gone()) return;
      }
      texts.keepDigests(false);
      if (due() === null) return;
      performance.mark?.("recovery-write-start");
      started = true;
      let sceneLayout: SceneLayout | null = null;
      for (let allowed = RECOVERY_FINAL_TEXTS; ; allowed *= 2) {
        while (!texts.fill(RECOVERY_SLICE_MS)) {
          await nextFrame();
          if (gone()) return;
        }
        sceneLayout = texts.entry(allowed);
        if (sceneLayout) break;
        await nextFrame();
        if (gone()) return;
      }
      // Nothing yields between the scene's entry above and the copy of the rest here: one state of the board.
      const hash = due();
      if (hash === null) return;
      const { scene: _scene, ...live } = docFromEditor(f, opened, false);
      const meta = deepCopy(live.meta);
      const written = await recovery.write({
        slot: recoverySlotKey(opened.path, deps.instanceId),
        path: opened.path,
        title: meta.title || titleFromPath(opened.path) || "Untitled",
        doc: { ...live, meta, sceneLayout },
        baseHash: opened.baselineHash,
        aliveCheck: new Date(now()).toISOString(),
        wanted: () => !gone(),
      });
      if (!gone()) lastRecoveryHash = written ? hash : null;
    } catch (err) {
      lastRecoveryHash = null;
      console.warn("recovery snapshot failed:", err);
    } finally {
      sceneEntries?.keepDigests(false);
      if (started) performance.mark?.("recovery-write-end");
      recovering = false;
    }
  }

  // ---- rename, history, password ----

  function unavailable(what: string): Error {
    return new Error(t("status.notAvailable", { what }));
  }

  async function applyRename(title: string): Promise<void> {
    const current = state.opened;
    if (!current) return;
    try {
      const f = await files();
      if (!f.renameBoard) throw unavailable("rename");
      if (!(await endWalk(current))) return;
      const synced = syncDocFromEditorWith(f, current);
      const renamed = await f.renameBoard(synced, synced.doc, title);
      const pathChanged = !samePath(renamed.path, current.path);
      if (pathChanged) await deleteRecovery(current.path);
      await deleteRecovery(renamed.path);
      editor.load(deepCopy(renamed.doc.scene), deepCopy(renamed.doc.meta));
      // The file now holds the renamed board: it is the clean state.
      keepSaved(f, renamed, synced.doc);
      walkLoaded(f, renamed, false, false);
      const shown = renamed.doc.meta.title || title;
      if (renamed.path) {
        if (pathChanged) {
          f.renameRecentFile?.(current.path, renamed.path, shown);
          postSync({ type: "opened", path: normalizeBoardPath(renamed.path), instanceId: deps.instanceId });
        } else {
          deps.remember(renamed.path, shown);
        }
        deps.refreshRecent();
        deps.nav.applyNavEntry({ path: renamed.path, title: shown }, "replace-tail");
      }
      setStatus(pathChanged ? t("status.renamed", { name: fileName(renamed.path) }) : t("status.titleUpdated", { title: shown }));
    } catch (err) {
      setStatus(errorText(err));
    }
  }

  /**
   * The open board's file was renamed on disk by someone else than the session (the workspace panel): the session
   * follows it with its edits. The lazy asset loader holds the document itself, so its source moves in place.
   * False when the board on screen is another one.
   */
  function followMovedFile(from: string, to: string): boolean {
    const opened = state.opened;
    if (!opened?.path || !samePath(opened.path, from)) return false;
    const source = opened.doc.assetSource;
    if (source) opened.doc.assetSource = { ...source, path: to };
    setState({ opened: { ...opened, path: to } });
    deps.nav.applyNavEntry({ path: to, title: titleFromPath(to) ?? fileName(to) }, "replace-tail");
    postSync({ type: "opened", path: normalizeBoardPath(to), instanceId: deps.instanceId });
    return true;
  }

  /** Saves a document of the open board without a history base and keeps the result as the clean state. */
  async function saveStep(doc: BoardDoc, skipHistoryAppend = true, encrypted?: boolean): Promise<OpenedBoard> {
    const current = state.opened!;
    const f = await files();
    const board = encrypted === undefined ? current : { ...current, encrypted };
    const outcome = await f.saveBoard(board, doc, { historyBasedOn: null, skipHistoryAppend });
    if (outcome.conflictPath !== undefined) throw new Error(t("status.conflictSaved", { name: fileName(outcome.conflictPath) }));
    keepSaved(f, outcome.opened, doc);
    return outcome.opened;
  }

  async function setHistoryEnabled(on: boolean): Promise<void> {
    const current = state.opened;
    if (!current) return;
    try {
      const f = await files();
      editor.setMeta({ historyEnabled: on });
      await saveStep(syncDocFromEditorWith(f, current).doc, !on);
      setStatus(on ? t("status.historyOn") : t("status.historyOff"));
    } catch (err) {
      setStatus(errorText(err));
    }
  }

  async function deleteHistorySnapshot(seq: number): Promise<void> {
    const current = state.opened;
    if (!current) return;
    try {
      const f = await files();
      if (!f.historyWithout) throw unavailable("history");
      await saveStep(f.historyWithout(current.doc, seq));
      setStatus(t("status.historyDeleted", { seq }));
    } catch (err) {
      setStatus(errorText(err));
    }
  }

  async function cleanupHistoryAssets(): Promise<number> {
    const current = state.opened;
    if (!current?.doc.history) return 0;
    try {
      const f = await files();
      if (!f.cleanupHistory) throw unavailable("history");
      const { doc, freedBytes } = f.cleanupHistory(current.doc);
      await saveStep(doc);
      return freedBytes;
    } catch (err) {
      setStatus(errorText(err));
      return 0;
    }
  }

  function getHistorySnapshot(seq: number): Scene | null {
    const opened = state.opened;
    return opened && filesModule?.historyScene ? filesModule.historyScene(opened.doc, seq) : null;
  }

  function setHistoryBasedOn(seq: number | null): void {
    setState({ historyBasedOn: seq });
  }

  /** Seals the board's file with a new password; answers whether it was written. */
  async function setBoardPassword(password: string): Promise<boolean> {
    const current = state.opened;
    if (!current?.path) return false;
    let f: SessionFiles | null = null;
    try {
      f = await files();
      if (!f.createBoardKey) throw unavailable("encryption");
      await f.createBoardKey(current.path, password);
      await saveStep(current.doc, true, true);
      setStatus(t("status.encryptedSaved"));
      return true;
    } catch (err) {
      // The file was not sealed: the new key must not linger for the path.
      if (!current.encrypted) f?.forgetBoardKey?.(current.path);
      setStatus(errorText(err));
      return false;
    }
  }

  /** Writes the board's file as a plain package again; answers whether it was written. */
  async function removeBoardPassword(): Promise<boolean> {
    const current = state.opened;
    if (!current?.path || !current.encrypted) return false;
    try {
      const f = await files();
      if (!f.forgetBoardKey) throw unavailable("encryption");
      await saveStep(current.doc, true, false);
      f.forgetBoardKey(current.path);
      setStatus(t("status.passwordRemoved"));
      return true;
    } catch (err) {
      setStatus(errorText(err));
      return false;
    }
  }

  return {
    getState: () => state,
    subscribe(listener: () => void): () => void {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    setOpened(opened: OpenedBoard | null) {
      setState({ opened });
    },
    setDiskChanged(diskChanged: boolean) {
      setState({ diskChanged });
    },
    syncDocFromEditor,
    isDirty,
    ensureLazyAssets,
    reloadFromDisk,
    doHome,
    doNew,
    doOpenPath,
    doOpenPicker,
    showEditorBoard,
    snapshotTab,
    restoreTab,
    showStartTab,
    releaseTab,
    restoreRecoveryEntry,
    handleSave,
    handleSaveAs,
    handleExport,
    applyRename,
    followMovedFile,
    setHistoryEnabled,
    deleteHistorySnapshot,
    cleanupHistoryAssets,
    getHistorySnapshot,
    setHistoryBasedOn,
    setBoardPassword,
    removeBoardPassword,
    checkDiskChange,
    onBoardSync,
    onWatchEvent,
    recoveryTick,
    /** Releases the open board's lock as the page goes away. */
    dispose() {
      void releaseLock(state.opened?.path);
      nodesTracker?.dispose();
      nodesTracker = null;
      sceneEntries?.dispose();
      sceneEntries = null;
    },
  };
}

class UnlockCancelled extends Error {
  constructor(message: string) {
    super(message);
    this.name = "UnlockCancelled";
  }
}
