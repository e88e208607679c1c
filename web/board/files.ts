// Opening a path into an OpenedBoard and saving an edited document back: lazily through the host's index for
// large boards, incrementally through the host's save when only a few assets changed, whole otherwise, with a
// conflict copy when another program changed the file since it was read.

import {
  conflictCopyPath,
  isBoardFilePath,
  isLegacyBoardPath,
  joinPath,
  parentFolder,
  sanitizeBoardTitle,
  titleFromPath,
} from "./boardPaths";
import {
  CONTAINER_HEADER_BYTES,
  boardKeyFor,
  decryptBoard,
  encryptForPath,
  isEncryptedContainer,
  PasswordRequiredError,
  rememberBoardKey,
  unlockContainer,
} from "./encryption";
import { assetEntryName, parseAssetEntryName } from "./entryNames";
import {
  boardFileHooks,
  boardZipAsset,
  boardZipIndex,
  boardZipSave,
  desktopHost,
  isDesktop,
  migrateLegacyBoardPath,
  pickFolder,
  pickSavePath,
  readFileHead,
  readLocalFile,
  releaseBoardLock,
  writeLocalFile,
  writeFileNoReplace,
  type BoardIndex,
  type BoardSaveAsset,
  type FileStat,
} from "./fileHost";
import { readFolderEntries, writeFolderEntries } from "./folderBoard";
import { claimFreeName } from "./freeName";
import { appendHistorySnapshot } from "./historyBundle";
import { canonicalJson, crc32, joinedBytes } from "./hash";
import {
  CONTENT_HASH_PLACEHOLDER,
  SCENE_ENTRY,
  boardContentHash,
  buildPackageZip,
  carriedEntries,
  createBoardDoc,
  isLazyDoc,
  lazyBoardContentHash,
  manifestContentHash,
  packageEntries,
  readPackageEntries,
  readPackageZip,
  rehashBoard,
  withNeutralViewport,
  zipPackage,
  type BoardDoc,
  type BoardManifest,
  type DamagedAsset,
  type LazyAssetInfo,
} from "./package";
import { type Pause, deflatedParts, sceneEntryParts } from "./sceneEntry";
import type { BoardMeta, Scene } from "./types";
import type { DamagedEntry } from "./zipEntries";

// The file dialog and lock release travel with the rest of the board-file code, which loads after the first paint,
// and so do the board actions that rewrite a board file: rename, password and version history.
export { pickBoardFile, releaseBoardLock } from "./fileHost";
export { renameBoard } from "./rename";
export { createBoardKey, forgetBoardKey } from "./encryption";
export { docWithCleanHistory, docWithoutHistorySnapshot, historySnapshotScene } from "./historyBundle";

export const LAZY_OPEN_THRESHOLD = 32 * 1024 * 1024;
export const UNZIP_WORKER_TIMEOUT_MS = 120_000;
export const STAGING_FOLDER_PREFIX = "nookpane-save-";

export interface OpenedBoard {
  path: string;
  kind: "nookpane" | "dir";
  doc: BoardDoc;
  baselineHash: string;
  baselineUpdatedAt: string;
  baselineMtime?: number;
  baselineSize?: number;
  readOnly: boolean;
  encrypted: boolean;
}

export interface LoadedBoardFile {
  doc: BoardDoc;
  kind: "nookpane" | "dir";
  encrypted: boolean;
}

async function statOrNull(path: string): Promise<FileStat | null> {
  try {
    return await desktopHost().stat(path);
  } catch {
    return null;
  }
}

function lazyDocFromIndex(index: BoardIndex, path: string): BoardDoc {
  const assetExt = new Map<string, string>();
  const assetIndex = new Map<string, LazyAssetInfo>();
  for (const a of index.assets) {
    if (assetIndex.has(a.id)) continue; // the first entry of an id counts, as in every reader
    assetExt.set(a.id, a.ext);
    assetIndex.set(a.id, { ext: a.ext, size: a.size, crc: a.crc });
  }
  return {
    manifest: JSON.parse(index.manifest) as BoardManifest,
    meta: JSON.parse(index.meta) as BoardMeta,
    scene: JSON.parse(index.scene) as Scene,
    assets: new Map(),
    assetExt,
    history: null,
    assetIndex,
    assetSource: { path },
  };
}

export async function loadBoardFile(path: string): Promise<LoadedBoardFile> {
  const isPackage = path.startsWith("blob:") || isBoardFilePath(path) || isLegacyBoardPath(path);
  if (!isPackage) {
    if (!isDesktop()) throw new Error("Cannot open directory in browser mode");
    return { doc: readPackageEntries(await readFolderEntries(path)), kind: "dir", encrypted: false };
  }
  if (isDesktop() && !path.startsWith("blob:")) {
    const st = await statOrNull(path);
    // The container's header tells an encrypted board without reading the file whole, however large it is.
    const head = st && st.size >= CONTAINER_HEADER_BYTES ? await readFileHead(path, CONTAINER_HEADER_BYTES) : null;
    if (head && isEncryptedContainer(head) && boardKeyFor(path) === null) throw new PasswordRequiredError(path);
    if (st && st.size >= LAZY_OPEN_THRESHOLD && !(head && isEncryptedContainer(head))) {
      try {
        const index = await boardZipIndex(path);
        if (!index.has_history) return { doc: lazyDocFromIndex(index, path), kind: "nookpane", encrypted: false };
      } catch {
        // Encrypted or unreadable through the index: read it whole below, which reports the real error.
      }
    }
  }
  let bytes = await readLocalFile(path);
  let encrypted = false;
  if (isEncryptedContainer(bytes)) {
    const key = boardKeyFor(path);
    if (key === null) throw new PasswordRequiredError(path);
    bytes = await decryptBoard(bytes, key);
    encrypted = true;
  }
  return { doc: await unzipInWorker(bytes), kind: "nookpane", encrypted };
}

// ---- unzip worker ----

export interface UnzipWorkerLike {
  postMessage(message: unknown, transfer: Transferable[]): void;
  terminate(): void;
  onmessage: ((event: MessageEvent) => void) | null;
  onerror: ((event: ErrorEvent) => void) | null;
}

export interface UnzipOptions {
  createWorker?: () => UnzipWorkerLike;
  timeoutMs?: number;
}

let unzipRequestCounter = 0;

function defaultWorker(): UnzipWorkerLike | null {
  if (typeof Worker === "undefined") return null;
  return new Worker(new URL("../workers/unzip.worker.ts", import.meta.url), { type: "module" });
}

interface WorkerUnzipped {
  entries: Array<[string, Uint8Array | null]>;
  damaged: Array<[string, DamagedEntry]>;
}

function unzipEntriesInWorker(worker: UnzipWorkerLike, bytes: Uint8Array, timeoutMs: number) {
  return new Promise<WorkerUnzipped>((resolve, reject) => {
    const id = ++unzipRequestCounter;
    const finish = (fn: () => void) => {
      clearTimeout(timer);
      worker.terminate();
      fn();
    };
    const timer = setTimeout(() => finish(() => reject(new Error("unpack timeout"))), timeoutMs);
    worker.onmessage = (event) => {
      const data = event.data as { id?: number; error?: string } & Partial<WorkerUnzipped>;
      if (data?.id !== id) return;
      finish(() => {
        if (data.error || !data.entries) reject(new Error(data.error || "unpack failed"));
        else resolve({ entries: data.entries, damaged: data.damaged ?? [] });
      });
    };
    worker.onerror = (event) => finish(() => reject(new Error(event.message || "worker error")));
    // The worker gets a copy, so the bytes are still here for the fallback.
    const copy = bytes.slice();
    worker.postMessage({ id, bytes: copy }, [copy.buffer]);
  });
}

/** Unzips off the page's thread; any failure there (time-out included) unzips again here. */
export async function unzipInWorker(bytes: Uint8Array, options: UnzipOptions = {}): Promise<BoardDoc> {
  let worker: UnzipWorkerLike | null = null;
  try {
    worker = options.createWorker ? options.createWorker() : defaultWorker();
  } catch {
    worker = null;
  }
  if (!worker) return readPackageZip(bytes);
  try {
    const { entries, damaged } = await unzipEntriesInWorker(worker, bytes, options.timeoutMs ?? UNZIP_WORKER_TIMEOUT_MS);
    return readPackageEntries(entries, damaged);
  } catch {
    return readPackageZip(bytes);
  }
}

// ---- opening ----

export async function openBoard(path: string): Promise<OpenedBoard> {
  const p = await migrateLegacyBoardPath(path);
  const loaded = await loadBoardFile(p);
  const stored = loaded.doc.manifest.contentHash;
  const lazy = isLazyDoc(loaded.doc);
  // The file's own hash stands for the content it was read as; hashing the content of a large board holds the page
  // for a second, so it is done only for a file without one.
  const doc = lazy || stored ? loaded.doc : rehashBoard(loaded.doc);
  const st = isDesktop() && !p.startsWith("blob:") ? await statOrNull(p) : null;
  const mtime = st?.mtime ?? undefined;
  const size = st?.size;
  if (lazy && doc.assetSource) doc.assetSource = { ...doc.assetSource, mtime, size };
  const ownHash = stored || (lazy ? lazyBoardContentHash(doc) : doc.manifest.contentHash);
  const damaged = [...(doc.damagedAssets?.values() ?? [])].map((d) => d.name);
  if (damaged.length > 0) boardFileHooks().onAssetsDamaged?.(damaged);
  return {
    path: p,
    kind: loaded.kind,
    doc,
    baselineHash: ownHash,
    baselineUpdatedAt: doc.manifest.updatedAt,
    baselineMtime: mtime,
    baselineSize: size,
    readOnly: false,
    encrypted: loaded.encrypted,
  };
}

/**
 * Checks the password against the board file and remembers its key for the path, so the next open of the path
 * reads it. A wrong password throws `WrongPasswordError`.
 */
export async function unlockBoard(path: string, password: string): Promise<void> {
  await unlockContainer(path, await readLocalFile(path), password);
}

/**
 * The content hash of the board file on disk; undefined when there is no such file. A file that is there but
 * cannot be read or hashed throws, so that a caller never takes it for an unchanged one.
 */
export async function readDiskContentHash(path: string): Promise<string | undefined> {
  if (!path || path.startsWith("blob:")) return undefined;
  const p = await migrateLegacyBoardPath(path);
  if (isDesktop() && !(await desktopHost().exists(p))) return undefined;
  const { doc } = await loadBoardFile(p);
  const stored = doc.manifest.contentHash;
  if (isLazyDoc(doc)) return stored || undefined;
  return stored || rehashBoard(doc).manifest.contentHash;
}

/** The hash that decides whether a board differs from its clean state: panning and zooming never count. */
export function viewIndependentHash(doc: BoardDoc): string {
  const neutral = withNeutralViewport(doc);
  return isLazyDoc(doc) ? lazyBoardContentHash(neutral) : boardContentHash(neutral);
}

export { isLazyDoc };

export function newUntitledBoard(): OpenedBoard {
  const doc = rehashBoard(createBoardDoc("Untitled"));
  return {
    path: "",
    kind: "nookpane",
    doc,
    baselineHash: doc.manifest.contentHash,
    baselineUpdatedAt: doc.manifest.updatedAt,
    readOnly: false,
    encrypted: false,
  };
}

/** The entry name of a live asset of a document: its current extension, else the index's. */
function liveEntryName(doc: BoardDoc, id: string): string {
  return assetEntryName(id, doc.assetExt.get(id) ?? doc.assetIndex?.get(id)?.ext ?? "");
}

/**
 * Records asset entries found damaged in the document (in place) and tells the user about the ones not known
 * before, so each is told once.
 */
function noteDamagedAssets(doc: BoardDoc, found: Array<{ id: string } & DamagedAsset>): void {
  const known = (doc.damagedAssets ??= new Map());
  const fresh: string[] = [];
  for (const { id, ...damage } of found) {
    if (!known.has(id)) fresh.push(damage.name);
    known.set(id, { ...known.get(id), ...damage });
  }
  if (fresh.length > 0) boardFileHooks().onAssetsDamaged?.(fresh);
}

// The host's step text for an entry whose content cannot be read (as against a missing file or entry).
const UNREADABLE_ASSET_STEP = "read asset ";

/**
 * Fetches one asset of a lazy board into the document (in place) and answers its bytes. An asset whose bytes
 * do not match the index's CRC is kept and reported as damaged, as the whole read does; one that cannot be read
 * at all is reported and answers null. Other failures (the file or the entry is gone) are thrown.
 */
export async function loadLazyAsset(doc: BoardDoc, id: string): Promise<Uint8Array | null> {
  if (!isLazyDoc(doc)) return doc.assets.get(id) ?? null;
  const info = doc.assetIndex.get(id);
  const ext = doc.assetExt.get(id) ?? info?.ext ?? "";
  const name = assetEntryName(id, info ? info.ext : ext);
  let bytes: Uint8Array | null;
  try {
    bytes = await boardZipAsset(doc.assetSource.path, name);
  } catch (err) {
    if (!String(err instanceof Error ? err.message : err).startsWith(UNREADABLE_ASSET_STEP)) throw err;
    noteDamagedAssets(doc, [{ id, name }]);
    return null;
  }
  // An asset the host could not hand over as bytes would be lost by the whole save that needs this.
  if (!bytes) throw new Error(`Cannot read asset ${id}${ext} from ${doc.assetSource.path}`);
  const contentCrc = crc32(bytes);
  if (info && contentCrc !== info.crc) noteDamagedAssets(doc, [{ id, name, contentCrc }]);
  doc.assets.set(id, bytes);
  boardFileHooks().onAssetLoaded?.(id, bytes, ext);
  return bytes;
}

/** Fetches every indexed asset that is not loaded yet into the document (in place). */
export async function loadLazyAssets(doc: BoardDoc): Promise<void> {
  if (!isLazyDoc(doc)) return;
  for (const id of doc.assetIndex.keys()) {
    if (!doc.assets.has(id)) await loadLazyAsset(doc, id);
  }
}

// ---- saving ----

export interface SaveOptions {
  skipHistoryAppend?: boolean;
  historyBasedOn?: number | null;
  /** Awaited between slices of the scene's writing (see sceneEntry.ts); without it the scene is written at once. */
  pause?: Pause;
}

export type SaveOutcome =
  | { opened: OpenedBoard; historyCapped: boolean; conflictPath?: undefined }
  | { opened: OpenedBoard; conflictPath: string; historyCapped?: undefined };

/** The document with its title following the file name it is saved under. */
export function withTitleFromPath(doc: BoardDoc, target: string): BoardDoc {
  const title = titleFromPath(target);
  if (!title || title === doc.meta.title) return doc;
  return { ...doc, meta: { ...doc.meta, title } };
}

function withRelativeCandidates(doc: BoardDoc, folder: string): BoardDoc {
  const add = boardFileHooks().addRelativeCandidates;
  if (!add || !folder) return doc;
  const scene = add(doc.scene, folder);
  return scene === doc.scene ? doc : { ...doc, scene };
}

async function changedOnDisk(opened: OpenedBoard, path: string): Promise<boolean> {
  const st = await statOrNull(path);
  if (!st) return true;
  return (st.mtime ?? 0) !== opened.baselineMtime || st.size !== opened.baselineSize;
}

async function incrementalSave(
  opened: OpenedBoard,
  doc: BoardDoc & { assetIndex: Map<string, LazyAssetInfo> },
  source: string,
  target: string,
  folder: string,
): Promise<SaveOutcome> {
  const h = desktopHost();
  const now = new Date().toISOString();
  const prepared = withRelativeCandidates(withTitleFromPath(doc, target), folder);
  const manifest = { ...prepared.manifest, updatedAt: now, contentHash: CONTENT_HASH_PLACEHOLDER };
  const staging = joinPath(await h.tempDir(), STAGING_FOLDER_PREFIX + globalThis.crypto.randomUUID());
  try {
    await h.mkdir(staging, true);
    const staged: BoardSaveAsset[] = [];
    // Live assets are those of the index and those loaded; an index entry of the file being saved from that is
    // not the entry of a live asset (deleted, or its extension changed) is removed.
    const live = new Set([...doc.assetIndex.keys(), ...prepared.assets.keys()]);
    const liveNames = new Set([...live].map((id) => liveEntryName(prepared, id)));
    const removed = new Set<string>();
    for (const index of [opened.doc.assetIndex, doc.assetIndex]) {
      for (const [id, info] of index ?? []) {
        const name = assetEntryName(id, info.ext);
        if (!liveNames.has(name)) removed.add(name);
      }
    }
    for (const id of live) {
      const info = doc.assetIndex.get(id);
      const name = liveEntryName(prepared, id);
      const oldName = info ? assetEntryName(id, info.ext) : null;
      // A renamed asset is written under its new name, so its bytes are needed even if nothing loaded them.
      const bytes = prepared.assets.get(id) ?? (oldName && oldName !== name ? await loadLazyAsset(doc, id) : null);
      if (!bytes) {
        // Nothing to write it from: the entry stays as it is rather than being lost.
        if (oldName) removed.delete(oldName);
        continue;
      }
      const crc = crc32(bytes);
      if (info && oldName === name) {
        // New bytes of the same length are a change too: compare the CRC as well as the size. A damaged entry
        // whose bytes are still the ones read is left to the host, which carries it over as stored.
        if (info.size === bytes.length && info.crc === crc) continue;
        if (doc.damagedAssets?.get(id)?.contentCrc === crc) continue;
      }
      const path = joinPath(staging, name.slice("assets/".length));
      await h.writeFile(path, bytes);
      staged.push({ name, path });
    }
    const reply = await boardZipSave({
      source,
      target,
      scene: canonicalJson(prepared.scene),
      meta: canonicalJson(prepared.meta),
      manifest: canonicalJson(manifest),
      assets: staged,
      removed: [...removed],
    });
    const assetIndex = new Map<string, LazyAssetInfo>();
    const assetExt = new Map(prepared.assetExt);
    for (const a of reply.assets) {
      assetIndex.set(a.id, { ext: a.ext, size: a.size, crc: a.crc });
      assetExt.set(a.id, a.ext);
    }
    const saved: BoardDoc = {
      ...prepared,
      manifest: { ...manifest, contentHash: reply.content_hash },
      assetExt,
      assetIndex,
      assetSource: { path: target, mtime: reply.mtime, size: reply.size },
    };
    const damaged = (reply.damaged ?? []).flatMap((name) => {
      const asset = parseAssetEntryName(name);
      return asset ? [{ id: asset.id, name }] : [];
    });
    if (damaged.length > 0) {
      // Damage found by the host is the open board's too: the user hears of it once.
      noteDamagedAssets(doc, damaged);
      saved.damagedAssets = doc.damagedAssets;
    }
    if (target !== opened.path && opened.path) await releaseBoardLock(opened.path);
    return {
      opened: {
        ...opened,
        path: target,
        doc: saved,
        baselineHash: reply.content_hash,
        baselineUpdatedAt: now,
        baselineMtime: reply.mtime,
        baselineSize: reply.size,
      },
      historyCapped: false,
    };
  } finally {
    await h.remove(staging, true).catch(() => undefined);
  }
}

/**
 * True when another program changed the board file to other content since it was read. A file that is there but
 * cannot be read or hashed counts as changed: the save goes to a conflict copy rather than over a file nobody
 * could check.
 */
async function detectConflict(opened: OpenedBoard, newHash: string): Promise<boolean> {
  // A folder board has no single file to compare; its entries are written in place.
  if (opened.kind === "dir") return false;
  if (!(await desktopHost().exists(opened.path).catch(() => true))) return false;
  try {
    if (opened.baselineMtime !== undefined && opened.baselineSize !== undefined) {
      const st = await statOrNull(opened.path);
      if (st && (st.mtime ?? 0) === opened.baselineMtime && st.size === opened.baselineSize) return false;
    }
    let bytes = await readLocalFile(opened.path);
    if (isEncryptedContainer(bytes)) {
      const key = boardKeyFor(opened.path);
      if (key === null) return false;
      bytes = await decryptBoard(bytes, key);
    }
    const stored = manifestContentHash(bytes);
    if (stored === opened.baselineHash || stored === newHash) return false;
    // A stored hash can be stale or missing: the content decides. Content that cannot be read throws below.
    const recomputed = rehashBoard(readPackageZip(bytes)).manifest.contentHash;
    return recomputed !== opened.baselineHash && recomputed !== newHash;
  } catch (err) {
    console.warn("conflict check failed:", err);
    return true;
  }
}

/** Writes the conflict copy beside `target` under a name no file holds yet; answers its path. */
function writeConflictCopy(target: string, bytes: Uint8Array): Promise<string> {
  const h = desktopHost();
  const base = conflictCopyPath(target);
  return claimFreeName({
    candidate: (n) => (n === 1 ? base : base.endsWith(".nook") ? base.slice(0, -5) + `-${n}.nook` : `${base}-${n}`),
    exists: (path) => h.exists(path),
    claim: (path) => writeFileNoReplace(path, bytes),
  });
}

/** The package's ZIP with the scene's entry as written for the hash, deflated a part at a time. */
async function packageZipWith(doc: BoardDoc, sceneEntry: readonly Uint8Array[], pause?: Pause): Promise<Uint8Array> {
  const carried = carriedEntries(doc);
  // Carried over already deflated, the entry keeps its place among the others.
  carried.set(SCENE_ENTRY, await deflatedParts(sceneEntry, pause));
  return zipPackage(packageEntries(doc, true, new Uint8Array(0)), carried);
}

export async function saveBoard(opened: OpenedBoard, doc: BoardDoc, options: SaveOptions = {}): Promise<SaveOutcome> {
  let target = opened.path;
  if (!target || target.startsWith("blob:")) {
    const picked = await pickSavePath(sanitizeBoardTitle(doc.meta.title) + ".nook");
    if (!picked) throw new Error("Save cancelled");
    target = picked;
  }
  if (opened.encrypted && opened.path && boardKeyFor(target) === null) {
    const key = boardKeyFor(opened.path);
    if (key !== null) rememberBoardKey(target, key);
  }
  const folder = opened.kind === "dir" ? target : parentFolder(target);
  const source = (opened.path && !opened.path.startsWith("blob:") ? opened.path : "") || doc.assetSource?.path || "";
  const wantHistory = !!doc.meta.historyEnabled && !options.skipHistoryAppend;

  if (
    isDesktop() &&
    opened.kind === "nookpane" &&
    !opened.encrypted &&
    source &&
    isLazyDoc(doc) &&
    !doc.meta.historyEnabled &&
    !doc.history &&
    !wantHistory
  ) {
    const checkDisk = target === opened.path && opened.baselineMtime !== undefined && opened.baselineSize !== undefined;
    if (!checkDisk || !(await changedOnDisk(opened, target))) {
      return incrementalSave(opened, doc, source, target, folder);
    }
  }

  // Whole save.
  if (isLazyDoc(doc)) await loadLazyAssets(doc);
  const { assetIndex: _index, assetSource: _source, ...plain } = doc;
  const prepared = withRelativeCandidates(withTitleFromPath(plain, target), folder);
  // Written once for the content hash and the package.
  const sceneEntry = await sceneEntryParts(prepared.scene, options.pause);
  let whole: BoardDoc = rehashBoard(prepared, sceneEntry);

  let historyCapped = false;
  if (wantHistory) {
    const result = appendHistorySnapshot(whole, opened.doc.history ?? doc.history ?? null, {
      basedOn: options.historyBasedOn ?? null,
      sceneEntry,
    });
    whole = { ...whole, history: result.bundle };
    historyCapped = result.status === "capped";
  }

  if (isDesktop() && opened.path && !opened.path.startsWith("blob:")) {
    if (await detectConflict(opened, whole.manifest.contentHash)) {
      let bytes = await packageZipWith(whole, sceneEntry, options.pause);
      if (opened.encrypted) bytes = await encryptForPath(opened.path, bytes);
      const conflictPath = await writeConflictCopy(target, bytes);
      return { opened, conflictPath };
    }
  }

  if (opened.kind === "dir") {
    await writeFolderEntries(target, packageEntries(whole, true, joinedBytes(sceneEntry)), { prune: true });
  } else {
    let bytes = await packageZipWith(whole, sceneEntry, options.pause);
    if (opened.encrypted) bytes = await encryptForPath(target, bytes);
    await writeLocalFile(target, bytes);
  }

  if (target !== opened.path && opened.path) {
    try {
      await releaseBoardLock(opened.path);
    } catch (err) {
      console.warn("Release lock failed:", err);
    }
  }
  const st = isDesktop() && !target.startsWith("blob:") ? await statOrNull(target) : null;
  return {
    opened: {
      path: target,
      kind: opened.kind === "dir" && target === opened.path ? "dir" : "nookpane",
      doc: whole,
      baselineHash: whole.manifest.contentHash,
      baselineUpdatedAt: whole.manifest.updatedAt,
      baselineMtime: st?.mtime ?? undefined,
      baselineSize: st?.size,
      readOnly: false,
      encrypted: opened.encrypted,
    },
    historyCapped,
  };
}

/** Writes the board's entries as loose files into a chosen folder; answers false when none was chosen. */
export async function exportLooseFolder(doc: BoardDoc): Promise<boolean> {
  if (!isDesktop()) {
    await writeLocalFile("board.nook", buildPackageZip(doc));
    return true;
  }
  const folder = await pickFolder();
  // Without a chosen folder nothing is written: a bare file name would land wherever the process runs.
  if (!folder) return false;
  if (isLazyDoc(doc)) await loadLazyAssets(doc);
  const { assetIndex: _index, assetSource: _source, ...plain } = doc;
  await writeFolderEntries(folder, packageEntries(plain, false), { prune: false });
  return true;
}
