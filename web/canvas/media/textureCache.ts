// The image texture cache: one decoded texture (or list of GIF frame textures) per asset id, a byte budget
// with least-recently-used eviction that never evicts the board on screen, and per-board ownership so that
// at most a few open boards keep their textures.

import { hasAssetLoader, loadAssetBytes, onAssetBytesLoaded } from "./assetStore";
import { notifyTextureChange } from "./hooks";
import { TEXTURE_BUDGET_BYTES } from "./imageHeaders";
import { svgIntrinsicSize, svgText } from "./svgSize";

export interface Destroyable {
  destroy(options?: boolean): void;
}

export interface DecodedImage<T extends Destroyable = Destroyable> {
  kind: "static" | "animated";
  width: number;
  height: number;
  /** One texture for a still picture, one per frame for an animation. */
  textures: T[];
  /** Frame durations in ms, one per frame of an animation. */
  durations?: number[];
}

export type ImageDecoder = (bytes: Uint8Array, mimeType: string, ext: string) => Promise<DecodedImage>;

export interface TextureEntry {
  status: "loading" | "ready" | "error";
  kind?: "static" | "animated";
  width?: number;
  height?: number;
  texture?: Destroyable;
  frames?: { texture: Destroyable; time: number }[];
  message?: string;
}

const LIMIT = TEXTURE_BUDGET_BYTES;

// The page's decoders need PixiJS, which the first paint does without: they load with the first picture.
let decoder: ImageDecoder = (bytes, mimeType, ext) => import("./pageDecode").then((m) => m.decodePageImage(bytes, mimeType, ext));
const entries = new Map<string, TextureEntry>();
const costs = new Map<string, number>();
const lastUse = new Map<string, number>();
const decoding = new Map<string, Promise<TextureEntry>>();
/** Entries waiting for the lazy loader on their own request; its bytes go straight to their decode. */
const awaitingLoad = new Set<string>();
let tick = 0;
let loads = 0;
const ownerAssets = new Map<string, Set<string>>();
const assetOwners = new Map<string, Set<string>>();
let activeOwner: string | null = null;
const listeners = new Set<() => void>();
let frameScheduled = false;

/** The decoder behind the cache (the page's decoders; tests pass their own). */
export function setImageDecoder(next: ImageDecoder): void {
  decoder = next;
}

function touch(id: string): void {
  lastUse.set(id, ++tick);
}

function changed(): void {
  for (const l of [...listeners]) l();
  if (frameScheduled) return;
  frameScheduled = true;
  const run = () => {
    frameScheduled = false;
    notifyTextureChange();
  };
  if (typeof requestAnimationFrame === "function") requestAnimationFrame(run);
  else setTimeout(run, 0);
}

function destroyTextures(e: TextureEntry | undefined): void {
  e?.texture?.destroy(true);
  for (const f of e?.frames ?? []) f.texture.destroy(true);
}

function removeEntry(id: string): void {
  destroyTextures(entries.get(id));
  entries.delete(id);
  costs.delete(id);
  lastUse.delete(id);
  decoding.delete(id);
}

function claim(id: string): void {
  if (activeOwner === null || assetOwners.get(id)?.size) return;
  link(activeOwner, id);
}

function link(owner: string, id: string): void {
  if (!ownerAssets.has(owner)) ownerAssets.set(owner, new Set());
  if (!assetOwners.has(id)) assetOwners.set(id, new Set());
  ownerAssets.get(owner)!.add(id);
  assetOwners.get(id)!.add(owner);
}

function unlink(owner: string, id: string): void {
  ownerAssets.get(owner)?.delete(id);
  const owners = assetOwners.get(id);
  owners?.delete(owner);
  if (owners && owners.size === 0) assetOwners.delete(id);
}

function fail(id: string, message: string): TextureEntry {
  const e: TextureEntry = { status: "error", message };
  entries.set(id, e);
  changed();
  return e;
}

function startDecode(id: string, bytes: Uint8Array, mimeType: string, ext: string): TextureEntry {
  const running = decoding.get(id);
  if (running) return entries.get(id)!;
  const loading: TextureEntry = { status: "loading" };
  entries.set(id, loading);
  claim(id);
  loads++;
  const job = decoder(bytes, mimeType, ext).then(
    (d) => {
      if (decoding.get(id) !== job) {
        for (const t of d.textures) t.destroy(true);
        return entries.get(id) ?? loading;
      }
      decoding.delete(id);
      const e: TextureEntry =
        d.kind === "animated"
          ? { status: "ready", kind: "animated", width: d.width, height: d.height, frames: d.textures.map((texture, i) => ({ texture, time: d.durations?.[i] ?? 100 })) }
          : { status: "ready", kind: "static", width: d.width, height: d.height, texture: d.textures[0] };
      entries.set(id, e);
      costs.set(id, Math.max(1, d.width * d.height * 4 * Math.max(1, d.textures.length)));
      touch(id);
      claim(id);
      changed();
      enforceBudget();
      return e;
    },
    (err: unknown) => {
      if (decoding.get(id) !== job) return entries.get(id) ?? loading;
      decoding.delete(id);
      return fail(id, err instanceof Error ? err.message : String(err));
    },
  );
  decoding.set(id, job);
  return loading;
}

export function requestImageTexture(assetId: string, bytes: Uint8Array | null | undefined, mimeType: string, ext: string): TextureEntry {
  const existing = entries.get(assetId);
  if (existing) {
    const redo =
      (existing.status === "error" && (!!bytes || hasAssetLoader())) ||
      (existing.status === "loading" && !!bytes && !decoding.has(assetId));
    if (!redo) {
      touch(assetId);
      return existing;
    }
    removeEntry(assetId);
  }
  if (!bytes) {
    if (!hasAssetLoader()) return fail(assetId, "missing asset");
    const loading: TextureEntry = { status: "loading" };
    entries.set(assetId, loading);
    awaitingLoad.add(assetId);
    void loadAssetBytes(assetId).then((b) => {
      awaitingLoad.delete(assetId);
      if (entries.get(assetId) !== loading) return;
      if (b && b.length > 0) startDecode(assetId, b, mimeType, ext);
      else fail(assetId, "missing asset");
    });
    return loading;
  }
  claim(assetId);
  return startDecode(assetId, bytes, mimeType, ext);
}

// Bytes arriving for an entry that failed or waits without a decode: the next request decodes them.
onAssetBytesLoaded((id) => {
  const e = entries.get(id);
  if (awaitingLoad.has(id)) return;
  if (e && (e.status === "error" || (e.status === "loading" && !decoding.has(id)))) removeEntry(id);
});

export async function measureImageAsset(
  assetId: string,
  bytes: Uint8Array | null | undefined,
  mimeType: string,
  ext: string,
): Promise<{ width: number; height: number }> {
  const lowerExt = ext.toLowerCase();
  // An SVG measures by its own size: it is drawn from SVG textures at view-dependent levels, not decoded here.
  if (bytes && (lowerExt === ".svg" || lowerExt === ".svgz" || mimeType.includes("svg"))) return svgIntrinsicSize(svgText(bytes, ext));
  const e = entries.get(assetId);
  if (e?.status === "ready") {
    touch(assetId);
    return { width: e.width!, height: e.height! };
  }
  if (!bytes) {
    fail(assetId, "missing asset");
    throw new Error("missing asset");
  }
  requestImageTexture(assetId, bytes, mimeType, ext);
  const done = await (decoding.get(assetId) ?? Promise.resolve(entries.get(assetId)!));
  if (done.status !== "ready") throw new Error(done.message || "image decode failed");
  return { width: done.width!, height: done.height! };
}

export function imageTextureSize(assetId: string): { width: number; height: number } | null {
  const e = entries.get(assetId);
  return e?.status === "ready" && e.width! > 0 && e.height! > 0 ? { width: e.width!, height: e.height! } : null;
}

export function dropImageTexture(assetId: string): void {
  removeEntry(assetId);
}

export function dropImageTextures(assetIds: Iterable<string>): void {
  for (const id of assetIds) removeEntry(id);
}

export function imageTextureEntry(assetId: string): TextureEntry | undefined {
  return entries.get(assetId);
}

export function gifFrameCount(assetId: string): number {
  const e = entries.get(assetId);
  return e?.status === "ready" && e.kind === "animated" ? e.frames!.length : 0;
}

export function subscribeTextureChanges(listener: () => void): () => void {
  listeners.add(listener);
  return () => void listeners.delete(listener);
}

// ---- budget and ownership ----

function enforceBudget(): void {
  let total = 0;
  for (const c of costs.values()) total += c;
  if (total <= LIMIT) return;
  const pinned = (id: string) => activeOwner !== null && !!assetOwners.get(id)?.has(activeOwner);
  const candidates = [...costs.entries()]
    .filter(([id, c]) => c > 0 && entries.get(id)?.status === "ready" && !pinned(id))
    .sort((a, b) => (lastUse.get(a[0]) ?? 0) - (lastUse.get(b[0]) ?? 0));
  for (const [id, c] of candidates) {
    if (total <= LIMIT) break;
    removeEntry(id);
    total -= c;
  }
}

export function setOwnerAssets(owner: string, assetIds: Iterable<string>): void {
  const next = new Set(assetIds);
  for (const id of [...(ownerAssets.get(owner) ?? [])]) if (!next.has(id)) unlink(owner, id);
  for (const id of next) link(owner, id);
  enforceBudget();
}

export function setActiveAssetOwner(owner: string | null): void {
  activeOwner = owner;
  enforceBudget();
}

export function releaseAssetOwner(owner: string): void {
  for (const id of [...(ownerAssets.get(owner) ?? [])]) {
    unlink(owner, id);
    if (!assetOwners.get(id)?.size) removeEntry(id);
  }
  ownerAssets.delete(owner);
  enforceBudget();
}

export function limitLiveAssetOwners(owners: string[], keep: string | null, limit: number): void {
  const n = Math.max(1, Math.floor(limit));
  const isLive = (o: string) => [...(ownerAssets.get(o) ?? [])].some((id) => {
    const e = entries.get(id);
    return !!e && e.status !== "error";
  });
  let live = owners.filter(isLive).length;
  for (const o of owners) {
    if (live <= n) break;
    if (o === keep || !isLive(o)) continue;
    for (const id of ownerAssets.get(o) ?? []) if (assetOwners.get(id)?.size === 1) removeEntry(id);
    live--;
  }
}

// ---- diagnostics ----

export function imageAssetStatus(assetId: string): string {
  const e = entries.get(assetId);
  if (!e) return "none";
  if (e.status === "loading") return "loading";
  if (e.status === "error") return "error:" + (e.message ?? "");
  return `ready:${e.kind}:${e.width}x${e.height}`;
}

export function imageAssetOwners(assetId: string): string[] {
  return [...(assetOwners.get(assetId) ?? [])];
}

export function imageCacheStats(): { entries: number; bytes: number; limit: number; activeOwner: string | null; loads: number } {
  let bytes = 0;
  for (const c of costs.values()) bytes += c;
  return { entries: entries.size, bytes, limit: LIMIT, activeOwner, loads };
}

/** Empties the cache and its ownership (tests; a window being torn down). */
export function resetTextureCache(): void {
  for (const id of [...entries.keys()]) removeEntry(id);
  ownerAssets.clear();
  assetOwners.clear();
  activeOwner = null;
  tick = 0;
  loads = 0;
}
