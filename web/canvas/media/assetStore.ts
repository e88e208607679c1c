// The window-wide asset store (asset id → bytes and extension) that renderers, export and copy read from, and
// the lazy loader that fetches bytes on demand for a board opened without its assets.

import { notifyAssetBytesLoaded } from "./hooks";

export { onAssetBytesLoaded } from "./hooks";

type AssetWindow = {
  __nookpaneAssets?: Map<string, Uint8Array>;
  __nookpaneAssetExt?: Map<string, string>;
};

const win = globalThis as AssetWindow;

function maps(): { bytes: Map<string, Uint8Array>; ext: Map<string, string> } {
  win.__nookpaneAssets ??= new Map();
  win.__nookpaneAssetExt ??= new Map();
  return { bytes: win.__nookpaneAssets, ext: win.__nookpaneAssetExt };
}

/** Lower case with a leading dot: "PNG" and ".png" both become ".png". */
export function normalizeAssetExt(ext: string): string {
  const lower = ext.toLowerCase();
  return lower.startsWith(".") ? lower : "." + lower;
}

export function storeAssetBytes(assetId: string, bytes: Uint8Array, ext: string): void {
  const m = maps();
  m.bytes.set(assetId, bytes);
  m.ext.set(assetId, normalizeAssetExt(ext));
}

/** Replaces the whole store by copies of a document's maps (a board being applied). */
export function hydrateAssetsFromDoc(doc: { assets: Map<string, Uint8Array>; assetExt: Map<string, string> }): void {
  win.__nookpaneAssets = new Map(doc.assets);
  win.__nookpaneAssetExt = new Map(doc.assetExt);
}

/** Every asset of the window, for a document taken from the editor. */
export function assetStoreEntries(): { bytes: ReadonlyMap<string, Uint8Array>; ext: ReadonlyMap<string, string> } {
  return maps();
}

export function assetBytes(assetId: string): Uint8Array | undefined {
  return maps().bytes.get(assetId);
}

export function assetExt(assetId: string): string | undefined {
  return maps().ext.get(assetId);
}

/** The asset's bytes as UTF-8 (malformed sequences replaced), or null when the id is empty or absent. */
export function assetText(assetId: string): string | null {
  if (!assetId) return null;
  const bytes = assetBytes(assetId);
  return bytes ? new TextDecoder("utf-8").decode(bytes) : null;
}

// ---- lazy loader ----

export type AssetLoader = (assetId: string) => Promise<Uint8Array | null | undefined> | Uint8Array | null | undefined;

let loader: AssetLoader | null = null;
const loaded = new Map<string, Uint8Array>();
const failed = new Set<string>();
const pending = new Map<string, Promise<Uint8Array | null>>();

export function setAssetLoader(next: AssetLoader | null): void {
  loader = next;
}

export function hasAssetLoader(): boolean {
  return loader !== null;
}

export function loadAssetBytes(assetId: string): Promise<Uint8Array | null> {
  const known = loaded.get(assetId) ?? assetBytes(assetId);
  if (known) return Promise.resolve(known);
  if (failed.has(assetId)) return Promise.resolve(null);
  const inFlight = pending.get(assetId);
  if (inFlight) return inFlight;
  const current = loader;
  if (!current) return Promise.resolve(null);
  const load = (async () => {
    try {
      const bytes = await current(assetId);
      if (bytes && bytes.length > 0) {
        loaded.set(assetId, bytes);
        failed.delete(assetId);
        notifyAssetBytesLoaded(assetId);
        return bytes;
      }
    } catch {
      // a failed load is a state, not an exception: the id joins the failed set below
    }
    failed.add(assetId);
    return null;
  })().finally(() => pending.delete(assetId));
  pending.set(assetId, load);
  return load;
}

export function prefetchAssetBytes(assetIds: Iterable<string>): void {
  for (const id of assetIds) if (id) void loadAssetBytes(id);
}

/** Forgets what the loader delivered or failed, for a board applied anew. */
export function resetAssetLoader(): void {
  loaded.clear();
  failed.clear();
  pending.clear();
}
