// The board package: the in-memory document, its ZIP layout, and the content hash that tells two versions of
// a board apart. The host writes the same layout and the same hash for large boards (board_zip_save).

import { zipSync, type Zippable } from "fflate";

import { EncryptedBoardError, isEncryptedContainer } from "./encryption";
import { assetEntryName, normalizeEntryName, parseAssetEntryName } from "./entryNames";
import { assetHashLines, lazyAssetHashLines } from "./contentLines";
import { canonicalJson, sha256Hex, sha256HexOfParts } from "./hash";
import { HISTORY_INDEX_ENTRY, historyEntries, readHistoryBundle, type HistoryBundle } from "./historyBundle";
import type { BoardMeta, Scene } from "./types";
import {
  restoreStoredEntries,
  unzipEntries,
  type DamagedEntry,
  type StoredEntry,
  type UnzippedEntries,
} from "./zipEntries";

export const MANIFEST_ENTRY = "manifest.json";
export const META_ENTRY = "meta/doc.json";
export const SCENE_ENTRY = "board/scene.json";
export const CONTENT_HASH_PLACEHOLDER = "__NOOKPANE_CONTENT_HASH__";

export interface BoardManifest {
  formatVersion: 1;
  boardId: string;
  createdAt: string;
  updatedAt: string;
  contentHash: string;
  [key: string]: unknown;
}

export interface LazyAssetInfo {
  ext: string;
  size: number;
  crc: number;
}

export interface AssetSource {
  path: string;
  mtime?: number;
  size?: number;
}

/** An asset entry that did not read as the package records it (wrong CRC, unreadable data). */
export interface DamagedAsset {
  /** The entry name, "assets/" + id + ext. */
  name: string;
  /** CRC-32 of the bytes as read, which are then in `assets`; absent when nothing could be read. */
  contentCrc?: number;
  /** The entry as stored, for one whose content could not be read: the page's writer carries it over so. */
  stored?: StoredEntry;
}

export interface BoardDoc {
  manifest: BoardManifest;
  meta: BoardMeta;
  scene: Scene;
  /** Bytes known in memory; for a lazily opened board only those loaded so far. */
  assets: Map<string, Uint8Array>;
  /** Asset id → extension with its dot, or "". */
  assetExt: Map<string, string>;
  history?: HistoryBundle | null;
  /** Only for a lazily opened board: the asset list the host's index reported. */
  assetIndex?: Map<string, LazyAssetInfo>;
  /** Only for a lazily opened board: the file whose assets are read on demand. */
  assetSource?: AssetSource;
  /**
   * Damaged asset entries found so far, by asset id. Saving carries such an entry over as it is stored while
   * the board still holds the asset and its bytes are the ones read.
   */
  damagedAssets?: Map<string, DamagedAsset>;
}

export function isLazyDoc<T extends Pick<BoardDoc, "assetIndex" | "assetSource">>(
  doc: T,
): doc is T & { assetIndex: Map<string, LazyAssetInfo>; assetSource: AssetSource } {
  return doc.assetIndex !== undefined && doc.assetSource !== undefined;
}

function newBoardId(): string {
  const bytes = new Uint8Array(6);
  globalThis.crypto.getRandomValues(bytes);
  return "board_" + Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
}

export function createBoardDoc(title = "Untitled"): BoardDoc {
  const now = new Date().toISOString();
  return {
    manifest: { formatVersion: 1, boardId: newBoardId(), createdAt: now, updatedAt: now, contentHash: "" },
    meta: { title, viewport: { x: 0, y: 0, zoom: 1 } },
    scene: { version: 1, nodes: [] },
    assets: new Map(),
    assetExt: new Map(),
    history: null,
  };
}

const encoder = new TextEncoder();

function hashLines(doc: Pick<BoardDoc, "meta" | "scene">, assetLines: string[]): string {
  const lines = [META_ENTRY + ":" + canonicalJson(doc.meta), SCENE_ENTRY + ":" + canonicalJson(doc.scene), ...assetLines];
  return sha256Hex(lines.join("\n"));
}

/**
 * The same hash from the texts already written: the meta's canonical JSON, the scene's package entry (its
 * canonical JSON and the line end) in parts, the last holding the line end, and the asset lines.
 */
export function contentHashOfEntryParts(metaJson: string, sceneParts: readonly Uint8Array[], assetLines: readonly string[]): string {
  const head = encoder.encode(META_ENTRY + ":" + metaJson + "\n" + SCENE_ENTRY + ":");
  const tail = encoder.encode(assetLines.length ? "\n" + assetLines.join("\n") : "");
  const last = sceneParts[sceneParts.length - 1];
  // A large board's scene entry is tens of megabytes: hashed in place rather than copied after the head.
  return sha256HexOfParts([head, ...sceneParts.slice(0, -1), last.subarray(0, last.length - 1), tail]);
}

/** The content hash of a board's metadata and scene alone, without its assets. */
export function sceneContentHash(meta: BoardMeta, scene: Scene): string {
  return hashLines({ meta, scene }, []);
}

/** SHA-256 over meta, scene and every asset's bytes: the hash stored in the manifest. */
export function boardContentHash(doc: BoardDoc): string {
  return hashLines(doc, assetHashLines(doc));
}

/** Like the content hash, but unloaded assets of a lazy board count by their index size and CRC. */
export function lazyBoardContentHash(doc: BoardDoc): string {
  return hashLines(doc, lazyAssetHashLines(doc));
}

/** A copy with the viewport at rest, so that panning and zooming never count as a change. */
export function withNeutralViewport(doc: BoardDoc): BoardDoc {
  return { ...doc, meta: { ...doc.meta, viewport: { x: 0, y: 0, zoom: 1 } } };
}

/** `sceneEntry`: the scene's entry already written (see sceneEntry.ts), so that it is not written again. */
export function rehashBoard(doc: BoardDoc, sceneEntry?: readonly Uint8Array[]): BoardDoc {
  const contentHash = sceneEntry ? contentHashOfEntryParts(canonicalJson(doc.meta), sceneEntry, assetHashLines(doc)) : boardContentHash(doc);
  return { ...doc, manifest: { ...doc.manifest, updatedAt: new Date().toISOString(), contentHash } };
}

/**
 * Entry name → bytes in package order: documents, assets in map order, then the history entries. `sceneEntry`
 * stands in for the scene's entry (a caller that writes it its own way gives an empty one to keep its place).
 */
export function packageEntries(doc: BoardDoc, skipHash = false, sceneEntry?: Uint8Array): Map<string, Uint8Array> {
  const d = skipHash ? doc : rehashBoard(doc);
  const out = new Map<string, Uint8Array>();
  out.set(MANIFEST_ENTRY, encoder.encode(canonicalJson(d.manifest) + "\n"));
  out.set(META_ENTRY, encoder.encode(canonicalJson(d.meta) + "\n"));
  out.set(SCENE_ENTRY, sceneEntry ?? encoder.encode(canonicalJson(d.scene) + "\n"));
  for (const [id, bytes] of d.assets) out.set(assetEntryName(id, d.assetExt.get(id) ?? ""), bytes);
  if (d.history) for (const [name, bytes] of historyEntries(d.history)) out.set(name, bytes);
  return out;
}

// The in-page ZIP writer has no ZIP64: a package at or past these limits would come out corrupt.
const ZIP32_LIMIT = 0xffffffff;
const ZIP32_MAX_ENTRIES = 0xffff;

export class BoardTooLargeError extends Error {
  constructor() {
    super(
      "This board is larger than 4 GiB and cannot be written as one package from the page; " +
        "turn version history off or remove large assets, then save again",
    );
    this.name = "BoardTooLargeError";
  }
}

/** Throws BoardTooLargeError when the entries cannot form a ZIP without ZIP64. */
export function checkZip32Limits(entries: ReadonlyMap<string, Uint8Array>): void {
  if (entries.size >= ZIP32_MAX_ENTRIES) throw new BoardTooLargeError();
  // Stored sizes bound the archive from above: Deflate output of small JSON is smaller than its input plus a
  // few bytes, and each entry adds its two headers.
  let total = 22;
  for (const [name, bytes] of entries) {
    if (bytes.length >= ZIP32_LIMIT) throw new BoardTooLargeError();
    total += bytes.length + 2 * (46 + encoder.encode(name).length) + 64;
  }
  if (total >= ZIP32_LIMIT) throw new BoardTooLargeError();
}

/**
 * Damaged assets the board still holds (it keeps their extension) whose content could not be read: they have no
 * bytes to write, so their entries are carried over as they were stored.
 */
export function carriedEntries(doc: Pick<BoardDoc, "damagedAssets" | "assetExt" | "assets">): Map<string, StoredEntry> {
  const out = new Map<string, StoredEntry>();
  for (const [id, damage] of doc.damagedAssets ?? []) {
    const ext = doc.assetExt.get(id);
    // Without ZIP64 in the page's writer, a size past 32 bits cannot be recorded again.
    if (!damage.stored || damage.stored.size >= ZIP32_LIMIT || doc.assets.has(id) || ext === undefined) continue;
    out.set(assetEntryName(id, ext), damage.stored);
  }
  return out;
}

export function buildPackageZip(doc: BoardDoc, skipHash = false): Uint8Array {
  return zipPackage(packageEntries(doc, skipHash), carriedEntries(doc));
}

/** The package's ZIP from its entries and the damaged ones carried over as they were stored. */
export function zipPackage(entries: Map<string, Uint8Array>, carried: ReadonlyMap<string, StoredEntry>): Uint8Array {
  // Written stored, holding the stored bytes, then given back their own method, CRC and size.
  for (const [name, entry] of carried) entries.set(name, entry.data);
  checkZip32Limits(entries);
  const zippable: Zippable = {};
  for (const [name, bytes] of entries) {
    zippable[name] = [bytes, { level: name.startsWith("assets/") || carried.has(name) ? 0 : 6 }];
  }
  const zip = zipSync(zippable);
  restoreStoredEntries(zip, carried);
  return zip;
}

/** Document entries are parsed whole: larger ones are refused before they are inflated. */
export const DOCUMENT_ENTRY_LIMIT = 128 * 1024 * 1024;
const DOCUMENT_ENTRIES = new Set([MANIFEST_ENTRY, META_ENTRY, SCENE_ENTRY, HISTORY_INDEX_ENTRY]);

/**
 * Unzips a package with every reader's rules: "\" reads as "/", folder entries are dropped, the first copy of a
 * repeated name wins, and an entry that does not read as recorded is reported instead of failing the package.
 * A document entry recorded larger than DOCUMENT_ENTRY_LIMIT refuses the package before anything is inflated.
 */
export function unzipPackage(bytes: Uint8Array, filter?: (name: string) => boolean): UnzippedEntries {
  return unzipEntries(bytes, filter, (name) => (DOCUMENT_ENTRIES.has(name) ? DOCUMENT_ENTRY_LIMIT : Infinity));
}

function requiredJson(entries: ReadonlyMap<string, Uint8Array>, name: string): unknown {
  const bytes = entries.get(name);
  if (!bytes) throw new Error("Missing " + name + " in Nookpane package");
  return JSON.parse(new TextDecoder().decode(bytes));
}

/** The reading step shared by the ZIP reader, the worker unzip and folder boards. */
export function readPackageEntries(
  input: Iterable<[string, Uint8Array | null]>,
  damagedEntries: Iterable<[string, DamagedEntry]> = [],
): BoardDoc {
  // Every name in archive order, null for a damaged entry that could not be read at all.
  const all = new Map<string, Uint8Array | null>();
  for (const [name, bytes] of input) {
    const n = normalizeEntryName(name);
    if (!n.endsWith("/") && !all.has(n)) all.set(n, bytes);
  }
  const entries = new Map<string, Uint8Array>();
  for (const [name, bytes] of all) if (bytes) entries.set(name, bytes);
  const damaged = new Map(damagedEntries);
  const manifest = requiredJson(entries, MANIFEST_ENTRY) as BoardManifest;
  const meta = requiredJson(entries, META_ENTRY) as BoardMeta;
  const scene = requiredJson(entries, SCENE_ENTRY) as Scene;
  const assets = new Map<string, Uint8Array>();
  const assetExt = new Map<string, string>();
  const damagedAssets = new Map<string, DamagedAsset>();
  // Archive order decides which entry of an asset id counts, as it does for a repeated name: the first.
  for (const name of all.keys()) {
    const asset = parseAssetEntryName(name);
    if (!asset || assetExt.has(asset.id)) continue;
    assetExt.set(asset.id, asset.ext);
    const bytes = entries.get(name);
    if (bytes) assets.set(asset.id, bytes);
    const bad = damaged.get(name);
    if (bad) damagedAssets.set(asset.id, { name, contentCrc: bad.contentCrc, stored: bad.stored });
  }
  const history = readHistoryBundle(entries, String(manifest?.boardId ?? ""));
  const doc: BoardDoc = { manifest, meta, scene, assets, assetExt, history };
  if (damagedAssets.size > 0) doc.damagedAssets = damagedAssets;
  return doc;
}

export function readPackageZip(bytes: Uint8Array): BoardDoc {
  if (isEncryptedContainer(bytes)) throw new EncryptedBoardError();
  const { entries, damaged } = unzipPackage(bytes);
  return readPackageEntries(entries, damaged);
}

/** The contentHash stored in a package's manifest, or undefined when it cannot be read. */
export function manifestContentHash(zip: Uint8Array): string | undefined {
  try {
    const bytes = unzipPackage(zip, (name) => name === MANIFEST_ENTRY).entries.get(MANIFEST_ENTRY);
    if (!bytes) return undefined;
    const manifest = JSON.parse(new TextDecoder().decode(bytes)) as { contentHash?: unknown };
    return typeof manifest?.contentHash === "string" ? manifest.contentHash : undefined;
  } catch {
    return undefined;
  }
}
