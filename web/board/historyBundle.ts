// The version-history bundle as it travels inside a board package: how its `history/` entries are read back
// and written out. Appending, deleting and cleaning up snapshots build on these records.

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
  out.push([HISTORY_INDEX_ENTRY, new TextEncoder().encode(text)]);
  for (const [hash, bytes] of bundle.scenes) out.push([SCENES + hash + ".json", bytes]);
  for (const [key, bytes] of bundle.blobs) out.push([BLOBS + key, bytes]);
  for (const [name, bytes] of bundle.extras) out.push([name, bytes]);
  return out;
}
