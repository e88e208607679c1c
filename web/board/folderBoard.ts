// A folder board holds the package entries as files. Its folder may come from anywhere, so reading and
// writing stay inside it: no links are followed, and no entry name may climb out of it.

import { isSafeEntryPath } from "./entryNames";
import { desktopHost, writeFileReplacing, type BoardFileHost } from "./fileHost";
import { joinPath } from "./boardPaths";

// Only these top-level names belong to a board; other files of the folder are the user's and stay unread.
const BOARD_FILES = new Set(["manifest.json"]);
const BOARD_FOLDERS = new Set(["meta", "board", "assets", "history"]);
// Subfolders a save may clear of entries it no longer writes.
const PRUNED_FOLDERS = ["assets", "history"];

async function walk(h: BoardFileHost, root: string, rel: string, out: Array<[string, string]>): Promise<void> {
  const dir = rel ? joinPath(root, rel) : root;
  for (const e of await h.readDir(dir)) {
    if (e.isSymlink) continue;
    const name = rel ? rel + "/" + e.name : e.name;
    if (!isSafeEntryPath(name)) continue;
    if (!rel && !(e.isDirectory ? BOARD_FOLDERS.has(e.name) : BOARD_FILES.has(e.name))) continue;
    if (e.isDirectory) await walk(h, root, name, out);
    else if (e.isFile) out.push([name, joinPath(root, name)]);
  }
}

async function listBoardFiles(folder: string): Promise<Array<[string, string]>> {
  const out: Array<[string, string]> = [];
  await walk(desktopHost(), folder, "", out);
  return out;
}

/** Entry name → bytes of every board file of the folder. */
export async function readFolderEntries(folder: string): Promise<Map<string, Uint8Array>> {
  const h = desktopHost();
  const entries = new Map<string, Uint8Array>();
  for (const [name, path] of await listBoardFiles(folder)) entries.set(name, await h.readFile(path));
  return entries;
}

/** Refuses to write through a link inside the folder: it could point anywhere on the disk. */
async function checkNoLinksOnTheWay(h: BoardFileHost, folder: string, name: string, checked: Set<string>): Promise<void> {
  const parts = name.split("/");
  let rel = "";
  for (let i = 0; i < parts.length - 1; i++) {
    const parentRel = rel;
    rel = rel ? rel + "/" + parts[i] : parts[i];
    if (checked.has(rel)) continue;
    const listing = await h.readDir(parentRel ? joinPath(folder, parentRel) : folder).catch(() => []);
    const entry = listing.find((e) => e.name === parts[i]);
    if (entry?.isSymlink) throw new Error(`Folder board holds a link at ${rel}; refusing to write through it`);
    if (entry && !entry.isDirectory) throw new Error(`Folder board holds a file where the folder ${rel} belongs`);
    if (!entry) await h.mkdir(joinPath(folder, rel), true);
    checked.add(rel);
  }
}

/**
 * Writes the entries as files under the folder. With `prune`, board files under assets/ and history/ that
 * are no entry any more are removed afterwards, so a later read does not bring them back.
 */
export async function writeFolderEntries(
  folder: string,
  entries: ReadonlyMap<string, Uint8Array>,
  options: { prune: boolean },
): Promise<void> {
  const h = desktopHost();
  for (const name of entries.keys()) {
    if (!isSafeEntryPath(name)) throw new Error(`Refusing to write entry outside the board folder: ${name}`);
  }
  await h.mkdir(folder, true);
  const checked = new Set<string>();
  for (const [name, bytes] of entries) {
    await checkNoLinksOnTheWay(h, folder, name, checked);
    await writeFileReplacing(joinPath(folder, name), bytes);
  }
  if (!options.prune) return;
  for (const [name, path] of await listBoardFiles(folder)) {
    if (entries.has(name)) continue;
    if (PRUNED_FOLDERS.some((f) => name.startsWith(f + "/"))) await h.remove(path);
  }
}
