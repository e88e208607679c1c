// The version-history bundle as it travels inside a board package: how its `history/` entries are read back
// and written out, and how versions are appended, deleted and cleaned up within its limits.

import { canonicalJson, joinedBytes, sha256Hex, sha256HexOfParts } from "./hash";
import { sceneAssetIds } from "./kinds/registry";
import type { BoardDoc } from "./package";
import type { Scene } from "./types";

const utf8 = new TextEncoder();

export interface HistoryAssetRef {
  id: string;
  sha: string;
  ext: string;
}

export interface HistorySnapshot {
  id: string;
  seq: number;
  createdAt: string;
  label: string | null;
  parent: string | null;
  basedOn: number | null;
  sceneHash: string;
  sceneBytes: number;
  assetRefs: HistoryAssetRef[];
}

export interface HistoryIndex {
  historyFormatVersion: 1;
  boardId: string;
  createdAt: string;
  updatedAt: string;
  lastTip: string | null;
  snapshots: HistorySnapshot[];
}

export interface HistoryBundle {
  index: HistoryIndex;
  /** scene hash → bytes of the scene's canonical JSON */
  scenes: Map<string, Uint8Array>;
  /** sha256 + ext → asset bytes */
  blobs: Map<string, Uint8Array>;
  /** full entry name → bytes, every other `history/` entry as read */
  extras: Map<string, Uint8Array>;
}

export const HISTORY_INDEX_ENTRY = "history/index.json";
const SCENES = "history/scenes/";
const BLOBS = "history/blobs/";

/** The bundle of a package's entries, or null when there is none usable or it belongs to another board. */
export function readHistoryBundle(entries: ReadonlyMap<string, Uint8Array>, boardId: string): HistoryBundle | null {
  const raw = entries.get(HISTORY_INDEX_ENTRY);
  if (!raw) return null;
  let index: unknown;
  try {
    index = JSON.parse(new TextDecoder().decode(raw));
  } catch {
    return null;
  }
  if (!index || typeof index !== "object") return null;
  const idx = index as Partial<HistoryIndex>;
  if (idx.historyFormatVersion !== 1 || !Array.isArray(idx.snapshots) || idx.boardId !== boardId) return null;
  const bundle: HistoryBundle = { index: idx as HistoryIndex, scenes: new Map(), blobs: new Map(), extras: new Map() };
  for (const [name, bytes] of entries) {
    if (!name.startsWith("history/") || name === HISTORY_INDEX_ENTRY) continue;
    if (name.startsWith(SCENES)) bundle.scenes.set(name.slice(SCENES.length).replace(/\.json$/, ""), bytes);
    else if (name.startsWith(BLOBS)) bundle.blobs.set(name.slice(BLOBS.length), bytes);
    else bundle.extras.set(name, bytes);
  }
  return bundle;
}

function orderedIndex(index: HistoryIndex): Record<string, unknown> {
  const { historyFormatVersion, boardId, createdAt, updatedAt, lastTip, snapshots, ...rest } = index;
  return {
    historyFormatVersion,
    boardId,
    createdAt,
    updatedAt,
    lastTip,
    snapshots: snapshots.map((s) => {
      const { id, seq, createdAt: at, label, parent, basedOn, sceneHash, sceneBytes, assetRefs, ...more } = s;
      return { id, seq, createdAt: at, label, parent, basedOn, sceneHash, sceneBytes, assetRefs, ...more };
    }),
    ...rest,
  };
}

/** The package entries of a bundle: the index (2-space JSON and "\n"), scenes, blobs, then the extras. */
export function historyEntries(bundle: HistoryBundle): Array<[string, Uint8Array]> {
  const out: Array<[string, Uint8Array]> = [];
  const text = JSON.stringify(orderedIndex(bundle.index), null, 2) + "\n";
  out.push([HISTORY_INDEX_ENTRY, utf8.encode(text)]);
  for (const [hash, bytes] of bundle.scenes) out.push([SCENES + hash + ".json", bytes]);
  for (const [key, bytes] of bundle.blobs) out.push([BLOBS + key, bytes]);
  for (const [name, bytes] of bundle.extras) out.push([name, bytes]);
  return out;
}

// ---- appending, deleting, cleaning ----

export const HISTORY_MAX_SNAPSHOTS = 200;
export const HISTORY_MAX_BYTES = 2_147_483_648;

export type HistoryAppendStatus = "appended" | "unchanged" | "capped";

export interface AppendOptions {
  now?: number;
  label?: string | null;
  basedOn?: number | null;
  maxSnapshots?: number;
  maxBytes?: number;
  /**
   * The scene's package entry as a save wrote it (its canonical JSON and the line end, in parts; see sceneEntry.ts):
   * the snapshot's scene is that text without the line end, not written a second time.
   */
  sceneEntry?: readonly Uint8Array[];
}

/** Total bytes of the bundle's scenes, blobs and extras. */
export function historyBytes(bundle: HistoryBundle): number {
  let total = 0;
  for (const map of [bundle.scenes, bundle.blobs, bundle.extras]) for (const b of map.values()) total += b.length;
  return total;
}

export function historyTip(bundle: HistoryBundle | null | undefined): HistorySnapshot | null {
  const tip = bundle?.index.lastTip;
  return (tip && bundle!.index.snapshots.find((s) => s.id === tip)) || null;
}

export function historySnapshotBySeq(bundle: HistoryBundle | null | undefined, seq: number): HistorySnapshot | null {
  return bundle?.index.snapshots.find((s) => s.seq === seq) ?? null;
}

const blobKey = (ref: { sha: string; ext: string }) => ref.sha + ref.ext;

/** Parts of a package entry without the line end its last part closes with. */
function withoutLineEnd(entry: readonly Uint8Array[]): Uint8Array[] {
  const parts = entry.slice(0, -1);
  const last = entry[entry.length - 1];
  if (last.length > 1) parts.push(last.subarray(0, last.length - 1));
  return parts;
}

/**
 * Adds a snapshot of the document's scene and the asset versions it uses. The same scene as the tip adds nothing
 * unless the user chose a version to continue from; a bundle at its limits stays as it was ("capped"), and the
 * save that asked goes on without a new snapshot.
 */
export function appendHistorySnapshot(
  doc: BoardDoc,
  bundle: HistoryBundle | null,
  options: AppendOptions = {},
): { bundle: HistoryBundle; status: HistoryAppendStatus } {
  const t = options.now ?? Date.now();
  const at = new Date(t).toISOString();
  const sceneParts = options.sceneEntry ? withoutLineEnd(options.sceneEntry) : [utf8.encode(canonicalJson(doc.scene))];
  const sceneHash = sha256HexOfParts(sceneParts);
  const basedOn = options.basedOn ?? null;
  const base: HistoryBundle = bundle ?? {
    index: { historyFormatVersion: 1, boardId: doc.manifest.boardId, createdAt: at, updatedAt: at, lastTip: null, snapshots: [] },
    scenes: new Map(),
    blobs: new Map(),
    extras: new Map(),
  };
  if (historyTip(base)?.sceneHash === sceneHash && basedOn === null) return { bundle: base, status: "unchanged" };

  const assetRefs: HistoryAssetRef[] = [];
  for (const id of sceneAssetIds(doc.scene.nodes)) {
    const bytes = doc.assets.get(id);
    if (bytes) assetRefs.push({ id, sha: sha256Hex(bytes), ext: doc.assetExt.get(id) ?? "" });
  }
  if (base.index.snapshots.length >= (options.maxSnapshots ?? HISTORY_MAX_SNAPSHOTS)) return { bundle: base, status: "capped" };

  const sceneBytes = sceneParts.length === 1 ? sceneParts[0] : joinedBytes(sceneParts);
  const newBlobs = new Map<string, Uint8Array>();
  for (const ref of assetRefs) {
    const key = blobKey(ref);
    if (!base.blobs.has(key) && !newBlobs.has(key)) newBlobs.set(key, doc.assets.get(ref.id)!);
  }
  let added = base.scenes.has(sceneHash) ? 0 : sceneBytes.length;
  for (const b of newBlobs.values()) added += b.length;
  if (historyBytes(base) + added > (options.maxBytes ?? HISTORY_MAX_BYTES)) return { bundle: base, status: "capped" };

  const seq = base.index.snapshots.reduce((m, s) => Math.max(m, s.seq), 0) + 1;
  const snapshot: HistorySnapshot = {
    id: "s_" + t.toString(36) + "_" + seq,
    seq,
    createdAt: at,
    label: options.label ?? null,
    parent: base.index.lastTip,
    basedOn,
    sceneHash,
    sceneBytes: sceneBytes.length,
    assetRefs,
  };
  const scenes = new Map(base.scenes);
  if (!scenes.has(sceneHash)) scenes.set(sceneHash, sceneBytes);
  return {
    bundle: {
      index: { ...base.index, updatedAt: at, lastTip: snapshot.id, snapshots: [...base.index.snapshots, snapshot] },
      scenes,
      blobs: new Map([...base.blobs, ...newBlobs]),
      extras: base.extras,
    },
    status: "appended",
  };
}

/** The bundle without the version; its scene and blobs stay until a cleanup. */
export function removeHistorySnapshot(bundle: HistoryBundle, seq: number, now = Date.now()): HistoryBundle {
  const snapshots = bundle.index.snapshots.filter((s) => s.seq !== seq);
  const newest = snapshots.reduce<HistorySnapshot | null>((m, s) => (!m || s.seq > m.seq ? s : m), null);
  return {
    ...bundle,
    index: { ...bundle.index, snapshots, lastTip: newest?.id ?? null, updatedAt: new Date(now).toISOString() },
  };
}

/**
 * Drops the scenes and blobs no remaining version names, keeping every blob of an asset the board uses now;
 * answers the bytes freed. Extras are kept.
 */
export function cleanupHistory(bundle: HistoryBundle, doc: BoardDoc): { bundle: HistoryBundle; freedBytes: number } {
  const sceneKeep = new Set(bundle.index.snapshots.map((s) => s.sceneHash));
  const blobKeep = new Set(bundle.index.snapshots.flatMap((s) => s.assetRefs.map(blobKey)));
  const currentShas: string[] = [];
  for (const id of sceneAssetIds(doc.scene.nodes)) {
    const bytes = doc.assets.get(id);
    if (bytes) currentShas.push(sha256Hex(bytes));
  }
  let freedBytes = 0;
  const scenes = new Map<string, Uint8Array>();
  for (const [key, bytes] of bundle.scenes) {
    if (sceneKeep.has(key)) scenes.set(key, bytes);
    else freedBytes += bytes.length;
  }
  const blobs = new Map<string, Uint8Array>();
  for (const [key, bytes] of bundle.blobs) {
    if (blobKeep.has(key) || currentShas.some((sha) => key.startsWith(sha))) blobs.set(key, bytes);
    else freedBytes += bytes.length;
  }
  return { bundle: { ...bundle, scenes, blobs }, freedBytes };
}

/** The scene of a stored version, or null when the bundle has none that reads as a scene. */
export function historySnapshotScene(bundle: HistoryBundle | null | undefined, seq: number): Scene | null {
  const snap = historySnapshotBySeq(bundle, seq);
  const bytes = snap ? bundle!.scenes.get(snap.sceneHash) : undefined;
  if (!bytes) return null;
  try {
    const scene = JSON.parse(new TextDecoder().decode(bytes)) as Scene;
    return scene && Array.isArray(scene.nodes) ? scene : null;
  } catch {
    return null;
  }
}

/** The document with the version removed from its history; a document without history stays as it is. */
export function docWithoutHistorySnapshot(doc: BoardDoc, seq: number): BoardDoc {
  return doc.history ? { ...doc, history: removeHistorySnapshot(doc.history, seq) } : doc;
}

/** The document with its history cleaned up, and the bytes that freed. */
export function docWithCleanHistory(doc: BoardDoc): { doc: BoardDoc; freedBytes: number } {
  if (!doc.history) return { doc, freedBytes: 0 };
  const { bundle, freedBytes } = cleanupHistory(doc.history, doc);
  return { doc: { ...doc, history: bundle }, freedBytes };
}
