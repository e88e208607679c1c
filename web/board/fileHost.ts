// The file bridge of board files: dialogs, reads, writes and the host's board commands, over whatever file
// access the page has. Inside the desktop program the shell's plug-ins are installed with
// `configureBoardFiles`; in a plain browser only the fallbacks work.

import type { Scene } from "./types";
import type { BoardDoc } from "./package";
import { buildPackageZip } from "./package";
import { encryptForPath } from "./encryption";
import {
  DEFAULT_BOARD_FILE_NAME,
  ensureBoardExtension,
  isBoardFilePath,
  isLegacyBoardPath,
  lastPathComponent,
  lockFilePath,
  toBoardExtension,
} from "./boardPaths";

export interface FileStat {
  size: number;
  /** ms since 1970, null when unknown */
  mtime: number | null;
  isFile: boolean;
  isDirectory: boolean;
}

export interface DirEntry {
  name: string;
  isFile: boolean;
  isDirectory: boolean;
  isSymlink?: boolean;
}

export interface DialogFilter {
  name: string;
  extensions: string[];
}

/** What board files need of the desktop shell's fs, path and dialog plug-ins and its command bridge. */
export interface BoardFileHost {
  invoke(command: string, args: Record<string, unknown>): Promise<unknown>;
  readFile(path: string): Promise<Uint8Array>;
  /** Optional: the first n bytes without reading the whole file. */
  readFileHead?(path: string, n: number): Promise<Uint8Array>;
  /**
   * Removes a board's lock file unless a running process still owns it; answers what happened. Without it the
   * lock file is removed as it is.
   */
  releaseLock?(lockPath: string): Promise<"removed" | "kept" | "absent">;
  /** Writes (replacing) a file; with `createNew` only a file whose name is free, else it fails. */
  writeFile(path: string, bytes: Uint8Array, options?: { createNew?: boolean }): Promise<void>;
  /** With `noReplace` an entry already at `to` is left alone and the rename fails. */
  rename(from: string, to: string, options?: { noReplace?: boolean }): Promise<void>;
  remove(path: string, recursive?: boolean): Promise<void>;
  exists(path: string): Promise<boolean>;
  stat(path: string): Promise<FileStat>;
  readDir(path: string): Promise<DirEntry[]>;
  mkdir(path: string, recursive?: boolean): Promise<void>;
  /** The per-user temporary folder. */
  tempDir(): Promise<string>;
  openDialog(options: { directory: boolean; filters?: DialogFilter[] }): Promise<string | null>;
  saveDialog(options: { defaultPath: string; filters: DialogFilter[] }): Promise<string | null>;
}

/** Steps of other board parts that saving calls when they are installed. */
export interface BoardFileHooks {
  /** Adds board-relative path candidates to file references for the board's folder. */
  addRelativeCandidates?(scene: Scene, folder: string): Scene;
  /** Publishes an asset fetched from a lazy board to the page's asset store. */
  onAssetLoaded?(id: string, bytes: Uint8Array, ext: string): void;
  /**
   * Tells the user about asset entries of the open board that are damaged, once each: called with the entry
   * names ("assets/" + id + ext) found damaged since the last call.
   */
  onAssetsDamaged?(names: string[]): void;
}

// null: no file access (a plain browser, or before the app root has installed the shell's).
let configuredHost: BoardFileHost | null = null;
let hooks: BoardFileHooks = {};

function currentHost(): BoardFileHost | null {
  return configuredHost;
}

export function configureBoardFiles(next: { host?: BoardFileHost | null; hooks?: BoardFileHooks }): void {
  if (next.host !== undefined) configuredHost = next.host;
  if (next.hooks !== undefined) hooks = next.hooks;
}

export function boardFileHooks(): BoardFileHooks {
  return hooks;
}

/** True inside the desktop program, where the shell's file access is installed. */
export function isDesktop(): boolean {
  return currentHost() !== null;
}

export function desktopHost(): BoardFileHost {
  const host = currentHost();
  if (!host) throw new Error("File access needs the desktop app");
  return host;
}

export const BOARD_DIALOG_FILTERS: DialogFilter[] = [{ name: "Nookpane", extensions: ["nook"] }];

// ---- browser files ----

type BlobMap = Map<string, Blob>;

function blobMap(): BlobMap {
  const w = globalThis as unknown as { __nookpaneBlob?: BlobMap };
  if (!(w.__nookpaneBlob instanceof Map)) w.__nookpaneBlob = new Map();
  return w.__nookpaneBlob;
}

function browserPickFile(): Promise<string | null> {
  return new Promise((resolve) => {
    const input = document.createElement("input");
    input.type = "file";
    input.accept = ".nook";
    input.addEventListener("change", () => {
      const file = input.files?.[0];
      if (!file) return resolve(null);
      const url = URL.createObjectURL(file);
      blobMap().set(url, file);
      resolve(url);
    });
    input.addEventListener("cancel", () => resolve(null));
    input.click();
  });
}

/** Offers a package's bytes as a download, outside the desktop shell. */
export function browserDownload(name: string, bytes: Uint8Array): void {
  const url = URL.createObjectURL(new Blob([bytes as BlobPart], { type: "application/zip" }));
  const a = document.createElement("a");
  a.href = url;
  a.download = name;
  a.click();
  setTimeout(() => URL.revokeObjectURL(url), 60_000);
}

// ---- the file bridge ----

export async function pickBoardFile(): Promise<string | null> {
  const host = currentHost();
  if (!host) return browserPickFile();
  return host.openDialog({ directory: false, filters: BOARD_DIALOG_FILTERS });
}

export async function pickSavePath(defaultName = DEFAULT_BOARD_FILE_NAME): Promise<string | null> {
  const host = currentHost();
  if (!host) return defaultName;
  const picked = await host.saveDialog({ defaultPath: defaultName, filters: BOARD_DIALOG_FILTERS });
  return picked ? ensureBoardExtension(picked) : null;
}

export async function pickFolder(): Promise<string | null> {
  const host = currentHost();
  if (!host) return null;
  return host.openDialog({ directory: true });
}

export async function listFolderNames(folder: string): Promise<string[]> {
  const host = currentHost();
  if (!host) return [];
  return (await host.readDir(folder)).map((e) => e.name);
}

export async function readLocalFile(path: string): Promise<Uint8Array> {
  if (path.startsWith("blob:")) {
    const blob = blobMap().get(path);
    if (!blob) throw new Error("Blob file missing");
    return new Uint8Array(await blob.arrayBuffer());
  }
  return desktopHost().readFile(path);
}

export async function readLocalFileOrNull(path: string): Promise<Uint8Array | null> {
  try {
    return await readLocalFile(path);
  } catch {
    return null;
  }
}

export async function readFileHead(path: string, n = 8): Promise<Uint8Array | null> {
  const count = Math.max(1, Math.floor(n));
  const host = currentHost();
  try {
    if (host?.readFileHead && !path.startsWith("blob:")) return (await host.readFileHead(path, count)).slice(0, count);
    return (await readLocalFile(path)).slice(0, count);
  } catch {
    return null;
  }
}

function uniqueSuffix(): string {
  return globalThis.crypto.randomUUID();
}

/**
 * Writes a file without ever leaving it half-written: the bytes go to a unique temporary file beside it, which is
 * then renamed to it. A failed write leaves what was there as it was. With `noReplace` the rename fails, touching
 * nothing, when `path` is taken (even in the meantime).
 */
async function writeThroughTemporary(path: string, bytes: Uint8Array, noReplace: boolean): Promise<void> {
  const h = desktopHost();
  const tmp = `${path}.nookpane-tmp-${uniqueSuffix()}`;
  try {
    await h.writeFile(tmp, bytes);
    if (noReplace) await h.rename(tmp, path, { noReplace });
    else await h.rename(tmp, path);
  } catch (err) {
    await h.remove(tmp).catch(() => undefined);
    throw err;
  }
}

/** Replaces the file at `path`, or writes it new. */
export function writeFileReplacing(path: string, bytes: Uint8Array): Promise<void> {
  return writeThroughTemporary(path, bytes, false);
}

/** Writes whole under a name no file holds: fails, touching nothing, when `path` is taken (even in the meantime). */
export function writeFileNoReplace(path: string, bytes: Uint8Array): Promise<void> {
  return writeThroughTemporary(path, bytes, true);
}

export async function writeLocalFile(path: string, bytes: Uint8Array): Promise<void> {
  if (!currentHost()) {
    browserDownload(lastPathComponent(path) || DEFAULT_BOARD_FILE_NAME, bytes);
    return;
  }
  await writeFileReplacing(path, bytes);
}

export async function removeIfExists(path: string): Promise<void> {
  const host = currentHost();
  if (!host) return;
  if (await host.exists(path)) await host.remove(path);
}

/** Writes a board package; a board to be encrypted is never written without its key. */
export async function writeBoardPackage(path: string, doc: BoardDoc, encrypt: boolean): Promise<void> {
  let bytes = buildPackageZip(doc, true);
  if (encrypt) bytes = await encryptForPath(path, bytes);
  await writeLocalFile(path, bytes);
}

/** Removes the lock file left beside a board, unless a program that still runs owns it. */
export async function releaseBoardLock(path: string): Promise<void> {
  const host = currentHost();
  if (!host || !path || path.startsWith("blob:")) return;
  try {
    if (host.releaseLock) await host.releaseLock(lockFilePath(path));
    else await removeIfExists(lockFilePath(path));
  } catch {
    // A lock we cannot remove is another program's business.
  }
}

/**
 * The lock file of a board that was renamed: removed when no running program owns it; one that a running program
 * still owns marks the same file, so it moves to the new name beside it (never over another lock).
 */
export async function moveBoardLock(from: string, to: string): Promise<void> {
  const host = currentHost();
  if (!host || !from || from.startsWith("blob:")) return;
  try {
    if (!host.releaseLock) return await removeIfExists(lockFilePath(from));
    if ((await host.releaseLock(lockFilePath(from))) === "kept") await host.rename(lockFilePath(from), lockFilePath(to), { noReplace: true });
  } catch {
    // A lock we cannot remove or move is another program's business.
  }
}

/** Renames a board left under the former extension to the current one and answers the path to open. */
export async function migrateLegacyBoardPath(path: string): Promise<string> {
  const h = currentHost();
  if (!h) return path;
  try {
    if (isBoardFilePath(path)) {
      if (await h.exists(path)) return path;
      const legacy = path.slice(0, -".nook".length) + ".vemlo";
      if (await h.exists(legacy)) await h.rename(legacy, path);
      return path;
    }
    if (isLegacyBoardPath(path)) {
      const next = toBoardExtension(path);
      if (!(await h.exists(next)) && (await h.exists(path))) await h.rename(path, next);
      return next;
    }
    return path;
  } catch (err) {
    console.warn("fsBridge: rename " + path + " -> .nook failed; reading legacy path", err);
    return path;
  }
}

export const fsBridge = {
  pickBoardFile,
  pickSavePath,
  pickFolder,
  listFolderNames,
  readLocalFile,
  readLocalFileOrNull,
  readFileHead,
  writeLocalFile,
  removeIfExists,
  writeBoardPackage,
  releaseBoardLock,
  migrateLegacyBoardPath,
};

/** The folder picker and file access that exports are handed. */
export const pickExportDir = pickFolder;
export const exportFileAccess = { listDir: listFolderNames, writeFile: writeLocalFile };

// ---- host board commands ----

export interface BoardSaveAsset {
  /** Entry name: "assets/" + asset id + extension with its dot. */
  name: string;
  /** A local file holding the asset's bytes. */
  path: string;
}

export interface AssetInfo {
  name: string;
  id: string;
  ext: string;
  size: number;
  crc: number;
}

export interface BoardIndex {
  manifest: string;
  meta: string;
  scene: string;
  assets: AssetInfo[];
  has_history: boolean;
}

export interface BoardSaveResult {
  content_hash: string;
  /** Milliseconds since 1970 of the written file's last change; 0 when unknown. */
  mtime: number;
  size: number;
  assets: AssetInfo[];
  /** Old asset entries that did not read as recorded; each was carried over as stored where it could be read. */
  damaged?: string[];
}

/** The arguments of the host's "board_zip_save" command. */
export interface BoardSaveArgs {
  source: string;
  target: string;
  scene: string;
  meta: string;
  manifest: string;
  assets: BoardSaveAsset[];
  removed: string[];
}

export async function boardZipIndex(path: string): Promise<BoardIndex> {
  return (await desktopHost().invoke("board_zip_index", { path })) as BoardIndex;
}

export async function boardZipAsset(path: string, name: string): Promise<Uint8Array | null> {
  const reply = await desktopHost().invoke("board_zip_asset", { path, name });
  if (reply instanceof Uint8Array) return reply;
  if (reply instanceof ArrayBuffer) return new Uint8Array(reply);
  return null;
}

export async function boardZipSave(args: BoardSaveArgs): Promise<BoardSaveResult> {
  return (await desktopHost().invoke("board_zip_save", { ...args })) as BoardSaveResult;
}
