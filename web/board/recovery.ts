// Recovery snapshots: the unsaved state of open boards, kept in the program's local-data folder so that work
// survives a crash. One slot per open board (by its path, or by the page's instance for an untitled board); each
// slot is a board package and a small JSON record beside it. Recovery never interrupts the user: every failure is
// a console warning and a false or empty answer. Only inside the desktop program; elsewhere nothing is kept.

import { joinPath, recoverySlotKey } from "./boardPaths";

export { recoverySlotKey } from "./boardPaths";
import { desktopHost, isDesktop } from "./fileHost";
import { readPackageZip, type BoardDoc } from "./package";
import { snapshotPackRequest, type BoardDocWithScene } from "./recoveryPack";
import { RecoveryPacker } from "./recoveryPacker";

export const RECOVERY_FOLDER = "nookpane-recovery";
export const RECOVERY_MAX_AGE_MS = 604_800_000;

export interface RecoveryMeta {
  path: string;
  title: string;
  savedAt: string;
  docHash: string;
  baseHash?: string;
  aliveCheck?: string;
}

export interface RecoveryListEntry extends RecoveryMeta {
  /** The slot's file stem. */
  key: string;
}

/** The slot's file stem: FNV-1a of the key in hexadecimal, then "-" and its last piece made safe for a name. */
export function recoveryFileStem(slot: string): string {
  let hash = 2166136261;
  for (let i = 0; i < slot.length; i++) {
    hash ^= slot.charCodeAt(i);
    hash = Math.imul(hash, 16777619) >>> 0;
  }
  const stem = hash.toString(16).padStart(8, "0");
  const pieces = slot.split(/[/:]/).filter((p) => p !== "");
  const last = pieces.length ? pieces[pieces.length - 1] : "";
  if (!last) return stem;
  return stem + "-" + last.replace(/[^A-Za-z0-9._-]+/g, "_").slice(-40);
}

let prepared: Promise<string | null> | null = null;

/** The recovery folder, made when missing; null outside the desktop program or when it cannot be made. */
export function prepareRecoveryDir(): Promise<string | null> {
  if (!isDesktop()) return Promise.resolve(null);
  prepared ??= (async () => {
    try {
      const h = desktopHost();
      const base = (await h.invoke("plugin:path|resolve_directory", { directory: "appLocalData" })) as string;
      const folder = joinPath(base, RECOVERY_FOLDER);
      await h.mkdir(folder, true);
      return folder;
    } catch (err) {
      console.warn("recovery: cannot prepare dir", err);
      return null;
    }
  })();
  return prepared;
}

/** For tests: the folder is worked out again on the next use. */
export function resetRecoveryDirForTests(): void {
  prepared = null;
}

const enc = new TextEncoder();

/** What one snapshot write takes: the slot, what the listing shows of it, and the board. */
export interface RecoverySnapshotInput {
  slot: string;
  path: string;
  title: string;
  /** The board; its scene may be given by the layout of blocks sent ahead to the packer. */
  doc: BoardDocWithScene;
  /** The board's view-independent hash; when not given, that of what is written. */
  docHash?: string;
  baseHash: string;
  aliveCheck?: string;
  /** Asked once the package is made: false leaves the snapshot unwritten (the board was saved or left meanwhile). */
  wanted?: () => boolean;
}

/** The page's packer: its worker starts with the first snapshot. */
export const recoveryPacker = new RecoveryPacker();

export async function writeRecoverySnapshot(snapshot: RecoverySnapshotInput, packer: RecoveryPacker = recoveryPacker): Promise<boolean> {
  const folder = await prepareRecoveryDir();
  if (!folder) return false;
  try {
    const h = desktopHost();
    const stem = joinPath(folder, recoveryFileStem(snapshot.slot));
    const packed = await packer.pack(snapshotPackRequest(snapshot.doc));
    if (snapshot.wanted && !snapshot.wanted()) return false;
    await h.writeFile(stem + ".nook", packed.zip);
    const meta: RecoveryMeta = {
      path: snapshot.path,
      title: snapshot.title,
      savedAt: new Date().toISOString(),
      docHash: snapshot.docHash ?? packed.docHash,
    };
    if (snapshot.baseHash) meta.baseHash = snapshot.baseHash;
    if (snapshot.aliveCheck) meta.aliveCheck = snapshot.aliveCheck;
    await h.writeFile(stem + ".json", enc.encode(JSON.stringify(meta)));
    return true;
  } catch (err) {
    console.warn("recovery: write failed", err);
    return false;
  }
}

export async function readRecoverySnapshot(key: string): Promise<{ meta: RecoveryListEntry; doc: BoardDoc } | null> {
  const folder = await prepareRecoveryDir();
  if (!folder) return null;
  try {
    const h = desktopHost();
    const stem = stemInFolder(folder, key);
    if (!(await h.exists(stem + ".json"))) return null;
    const meta = JSON.parse(new TextDecoder().decode(await h.readFile(stem + ".json"))) as RecoveryMeta;
    let data: string | null = null;
    for (const ext of [".nook", ".vemlo"]) {
      if (await h.exists(stem + ext)) {
        data = stem + ext;
        break;
      }
    }
    if (!data) return null;
    return { meta: { ...meta, key }, doc: readPackageZip(await h.readFile(data)) };
  } catch (err) {
    console.warn("recovery: read failed", err);
    return null;
  }
}

/** A stem named from outside (a listed entry) stays a file name inside the folder. */
function stemInFolder(folder: string, key: string): string {
  if (!key || key === "." || key === ".." || /[\\/\0]/.test(key)) throw new Error("not a recovery entry: " + JSON.stringify(key));
  return joinPath(folder, key);
}

async function removeStem(stem: string): Promise<void> {
  const h = desktopHost();
  for (const ext of [".nook", ".vemlo", ".json"]) {
    if (await h.exists(stem + ext)) await h.remove(stem + ext);
  }
}

export async function deleteRecoverySnapshot(slot: string): Promise<void> {
  const folder = await prepareRecoveryDir();
  if (!folder) return;
  try {
    await removeStem(joinPath(folder, recoveryFileStem(slot)));
  } catch (err) {
    console.warn("recovery: delete failed", err);
  }
}

/**
 * A board file that was renamed takes its snapshot along, so the listing offers it under the new path (and one
 * left under the new name by a board that no longer holds it goes). The new record is written before the old one
 * goes: a crash in between leaves one complete snapshot, never none.
 */
export async function moveRecoverySnapshot(fromPath: string, toPath: string): Promise<void> {
  const folder = await prepareRecoveryDir();
  if (!folder) return;
  const from = joinPath(folder, recoveryFileStem(recoverySlotKey(fromPath, "")));
  const to = joinPath(folder, recoveryFileStem(recoverySlotKey(toPath, "")));
  if (from === to) return;
  try {
    const h = desktopHost();
    if (!(await h.exists(from + ".json")) || !(await h.exists(from + ".nook"))) return;
    const meta = JSON.parse(new TextDecoder().decode(await h.readFile(from + ".json"))) as RecoveryMeta;
    await removeStem(to);
    await h.writeFile(to + ".json", enc.encode(JSON.stringify({ ...meta, path: toPath })));
    await h.rename(from + ".nook", to + ".nook");
    await removeStem(from);
  } catch (err) {
    console.warn("recovery: move failed", err);
  }
}

/** Discards a listed snapshot by its stem; a failure leaves it for the next listing to offer again. */
export async function deleteRecoveryEntry(entry: { key: string }): Promise<void> {
  const folder = await prepareRecoveryDir();
  if (!folder) return;
  try {
    await removeStem(stemInFolder(folder, entry.key));
  } catch {
    // left for the next listing
  }
}

/** Every snapshot, newest first; those past their 7 days or without their package are deleted on the way. */
export async function listRecoverySnapshots(now: number = Date.now()): Promise<RecoveryListEntry[]> {
  const folder = await prepareRecoveryDir();
  if (!folder) return [];
  try {
    const h = desktopHost();
    const names = (await h.readDir(folder)).map((e) => e.name).filter((n) => n.endsWith(".json"));
    const out: RecoveryListEntry[] = [];
    for (const name of names) {
      const key = name.slice(0, -".json".length);
      const stem = joinPath(folder, key);
      let meta: RecoveryMeta;
      try {
        meta = JSON.parse(new TextDecoder().decode(await h.readFile(stem + ".json"))) as RecoveryMeta;
      } catch {
        continue; // kept: perhaps being written
      }
      const savedAt = Date.parse(meta.savedAt);
      if (!Number.isFinite(savedAt) || now - savedAt > RECOVERY_MAX_AGE_MS || !(await h.exists(stem + ".nook"))) {
        await removeStem(stem).catch(() => undefined);
        continue;
      }
      out.push({ ...meta, key });
    }
    return out.sort((a, b) => (a.savedAt < b.savedAt ? 1 : a.savedAt > b.savedAt ? -1 : 0));
  } catch (err) {
    console.warn("recovery: list failed", err);
    return [];
  }
}

/** The store as the document session uses it. */
export const recoveryStore = {
  write: writeRecoverySnapshot,
  read: readRecoverySnapshot,
  remove: deleteRecoverySnapshot,
  removeEntry: (key: string) => deleteRecoveryEntry({ key }),
  stem: recoveryFileStem,
  blocks: recoveryPacker,
};
