// A workspace is a folder of board files: the scan that lists every board below it, and the checks that keep
// names taken from a folder listing from ever pointing outside that folder.

import type { DirEntry, FileStat } from "./fileHost";
import { isBoardFilePath, lastPathComponent } from "./boardPaths";
import { CONTAINER_MAGIC } from "./encryption";

/** One board file found below the workspace folder. */
export interface WorkspaceEntry {
  /** The folder path and `rel` joined with "/". */
  path: string;
  /** The path inside the workspace folder, "/" separators. */
  rel: string;
  /** The file name without its board extension. */
  name: string;
  /** Bytes; 0 when unknown. */
  size: number;
  /** Last change in ms since 1970; 0 when unknown. */
  modifiedMs: number;
  /** The file begins with the encrypted container's magic. */
  locked: boolean;
}

/** What the scan needs of the file access: the desktop shell's, or a test's. */
export interface WorkspaceFs {
  readDir(path: string): Promise<DirEntry[]>;
  stat(path: string): Promise<FileStat>;
  readFileHead?(path: string, n: number): Promise<Uint8Array>;
}

export const WORKSPACE_SCAN_DEPTH = 8;
const SKIPPED_FOLDERS = new Set(["node_modules", "target", "dist", "release", ".git"]);

/** The folder path without trailing separators; a root ("/") stays itself. */
export function trimFolderPath(path: string): string {
  const trimmed = path.replace(/[\\/]+$/, "");
  return trimmed || (path ? path.slice(0, 1) : "");
}

/** The last component of a folder path, trailing separators ignored. */
export function folderName(path: string): string {
  return lastPathComponent(trimFolderPath(path));
}

/** True for a name that is one component of a path: never empty, ".", "..", or holding a separator or NUL. */
export function isPlainName(name: string): boolean {
  return name !== "" && name !== "." && name !== ".." && !/[\\/\u0000]/.test(name);
}

/** True when `path` names something strictly below `folder` (no "." or ".." steps, no empty components). */
export function pathUnderFolder(path: string, folder: string): boolean {
  const base = trimFolderPath(folder.replace(/\\/g, "/"));
  const p = path.replace(/\\/g, "/");
  const prefix = base.endsWith("/") ? base : base + "/";
  if (!base || !p.startsWith(prefix)) return false;
  const rest = p.slice(prefix.length);
  return rest !== "" && rest.split("/").every(isPlainName);
}

/** Whether the scan leaves a child out: hidden names, build and tool folders, history folders. */
export function isSkippedName(name: string, isFolder: boolean): boolean {
  if (!isPlainName(name) || name.startsWith(".")) return true;
  return isFolder && (SKIPPED_FOLDERS.has(name) || name.endsWith(".history"));
}

/** True when the bytes begin as an encrypted board does; only the first six bytes are needed. */
export function startsWithContainerMagic(head: Uint8Array | null): boolean {
  if (!head || head.length < CONTAINER_MAGIC.length) return false;
  for (let i = 0; i < CONTAINER_MAGIC.length; i++) if (head[i] !== CONTAINER_MAGIC.charCodeAt(i)) return false;
  return true;
}

/** The entry of one board file: its size and time from the file system, its lock from its first bytes. */
export async function workspaceEntryFor(fs: WorkspaceFs, path: string, rel: string): Promise<WorkspaceEntry> {
  const fileName = rel.slice(rel.lastIndexOf("/") + 1);
  const entry: WorkspaceEntry = {
    path,
    rel,
    name: fileName.slice(0, fileName.length - ".nook".length),
    size: 0,
    modifiedMs: 0,
    locked: false,
  };
  try {
    const st = await fs.stat(path);
    entry.size = Number.isFinite(st.size) && st.size > 0 ? st.size : 0;
    entry.modifiedMs = st.mtime !== null && Number.isFinite(st.mtime) && st.mtime > 0 ? st.mtime : 0;
  } catch {
    // Unknown size and time read as 0.
  }
  try {
    entry.locked = startsWithContainerMagic(fs.readFileHead ? await fs.readFileHead(path, CONTAINER_MAGIC.length) : null);
  } catch {
    // A file whose head cannot be read is taken as not encrypted; opening it will tell.
  }
  return entry;
}

/**
 * Every board file below the folder, newest first. The folder itself must be listable (its error is thrown);
 * sub-folders that cannot be listed are skipped. Linked folders are not entered, so a link back up the tree
 * cannot make the walk repeat itself.
 */
export async function scanWorkspace(fs: WorkspaceFs, folder: string): Promise<WorkspaceEntry[]> {
  const root = trimFolderPath(folder.trim());
  if (!root) return [];
  const entries: WorkspaceEntry[] = [];
  const walk = async (dir: string, rel: string, depth: number, top: boolean): Promise<void> => {
    if (depth > WORKSPACE_SCAN_DEPTH) return;
    let children: DirEntry[];
    try {
      children = await fs.readDir(dir);
    } catch (err) {
      if (top) throw err;
      return;
    }
    const jobs: Promise<void>[] = [];
    for (const child of children) {
      const name = child.name;
      const folderChild = child.isDirectory;
      if (isSkippedName(name, folderChild)) continue;
      const childPath = (dir.endsWith("/") ? dir : dir + "/") + name;
      const childRel = rel ? rel + "/" + name : name;
      if (!pathUnderFolder(childPath, root)) continue;
      if (folderChild) {
        if (!child.isSymlink) jobs.push(walk(childPath, childRel, depth + 1, false));
      } else if (isBoardFilePath(name)) {
        jobs.push(workspaceEntryFor(fs, childPath, childRel).then((e) => void entries.push(e)));
      }
    }
    await Promise.all(jobs);
  };
  await walk(root, "", 0, true);
  return entries.sort((a, b) => b.modifiedMs - a.modifiedMs || (a.rel < b.rel ? -1 : a.rel > b.rel ? 1 : 0));
}
