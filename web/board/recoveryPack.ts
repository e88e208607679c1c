// A recovery snapshot's package and its content hash, made where the snapshot is packed: in the recovery worker,
// or in the page when there is none. The scene's nodes arrive there ahead of the snapshot, in numbered blocks of
// their text sent between frames; a snapshot names the blocks its scene is made of, so what crosses to the worker
// when a snapshot is taken is small (copying 20 MB to a worker is itself a pause of hundreds of milliseconds on a
// large board).

import { CanonicalJsonWriter } from "./canonicalBytes";
import { assetHashLines, lazyAssetHashLines } from "./contentLines";
import { canonicalJson, joinedBytes } from "./hash";
import { carriedEntries, contentHashOfEntry, contentHashOfEntryParts, isLazyDoc, packageEntries, SCENE_ENTRY, zipPackage, type BoardDoc } from "./package";
import { EntryDeflater } from "./sceneEntry";
import type { Scene } from "./types";
import type { StoredEntry } from "./zipEntries";

/** The scene's package entry as blocks kept where it is packed: `head`, the blocks comma-separated, `tail`. */
export interface SceneLayout {
  head: string;
  blocks: number[];
  tail: string;
}

/** A board document whose scene may be given by its layout instead. */
export type BoardDocWithScene = Omit<BoardDoc, "scene"> & ({ scene: Scene; sceneLayout?: undefined } | { scene?: undefined; sceneLayout: SceneLayout });

/** What packing needs: plain data, so that it can be handed to a worker. */
export interface SnapshotPackRequest {
  /** The package's entries in order, history left out; the scene's is put in when packing. */
  entries: Map<string, Uint8Array>;
  /** The scene's entry, or its layout. */
  scene: Uint8Array | SceneLayout;
  /** Damaged asset entries carried over as they were stored. */
  carried: Map<string, StoredEntry>;
  /** The meta's canonical JSON with the viewport at rest. */
  neutralMeta: string;
  assetLines: string[];
}

export interface PackedSnapshot {
  zip: Uint8Array;
  /** The view-independent content hash of what the package holds. */
  docHash: string;
}

/** Messages to the recovery worker: a scene block to keep, a snapshot to pack (answered by id), or none to keep. */
export type PackMessage =
  | { type: "block"; id: number; bytes: Uint8Array }
  | { type: "pack"; id: number; request: SnapshotPackRequest }
  | { type: "clear" };
export type PackReply = { id: number } & (PackedSnapshot | { error: string });

const NEUTRAL_VIEWPORT = { x: 0, y: 0, zoom: 1 };
const utf8 = new TextEncoder();
const COMMA = 0x2c;
const COMMA_BYTES = new Uint8Array([COMMA]);

export function snapshotPackRequest(doc: BoardDocWithScene): SnapshotPackRequest {
  const { assetIndex: _i, assetSource: _s, scene, sceneLayout, ...plain } = doc;
  return {
    // The scene's entry keeps its place in the order; its bytes are put in when packing.
    entries: packageEntries({ ...plain, scene: { version: 1, nodes: [] }, history: null }, true),
    scene: sceneLayout ?? utf8.encode(canonicalJson(scene) + "\n"),
    carried: carriedEntries(plain),
    neutralMeta: canonicalJson({ ...doc.meta, viewport: NEUTRAL_VIEWPORT }),
    assetLines: isLazyDoc(doc) ? lazyAssetHashLines(doc) : assetHashLines(doc),
  };
}

const blockText = new CanonicalJsonWriter(1 << 16);

/**
 * A scene block's text: the nodes' canonical JSON, comma-separated, as UTF-8, in a buffer of its own (to be
 * handed over). Written in the page: the nodes cloned to the worker to be written there made the clone's buffers
 * and the worker's copies of the records, several times the text's size.
 */
export function sceneBlockBytes(nodes: readonly unknown[], onNodeText?: NodeTextListener): Uint8Array {
  blockText.reset();
  for (let i = 0; i < nodes.length; i++) {
    if (i > 0) blockText.byte(COMMA);
    const start = blockText.length;
    blockText.write(nodes[i]);
    onNodeText?.(i, blockText.view().subarray(start));
  }
  return blockText.copy();
}

/** Told each node's canonical JSON as it is written into its block: `text` is valid during the call only. */
export type NodeTextListener = (index: number, text: Uint8Array) => void;

/** Scene blocks by number, where snapshots are packed: the text of `sceneBlockBytes`. */
export class SceneBlockStore {
  private blocks = new Map<number, Uint8Array>();

  put(id: number, bytes: Uint8Array): void {
    this.blocks.set(id, bytes);
  }

  clear(): void {
    this.blocks.clear();
  }

  /**
   * The scene's entry in parts, in order: the head, the blocks with a comma between two, the tail. The blocks it
   * does not use are dropped (the page has dropped them too).
   */
  parts(layout: SceneLayout): Uint8Array[] {
    const parts: Uint8Array[] = [utf8.encode(layout.head)];
    layout.blocks.forEach((id, i) => {
      const bytes = this.blocks.get(id);
      if (!bytes) throw new Error("recovery: scene block " + id + " is missing");
      if (i > 0) parts.push(COMMA_BYTES);
      parts.push(bytes);
    });
    parts.push(utf8.encode(layout.tail));
    const used = new Set(layout.blocks);
    for (const id of this.blocks.keys()) if (!used.has(id)) this.blocks.delete(id);
    return parts;
  }

  /** The scene's entry whole (see `parts`). */
  entry(layout: SceneLayout): Uint8Array {
    return joinedBytes(this.parts(layout));
  }
}

/**
 * A scene entry given in parts, deflated part by part: put together first, a large board's entry and the
 * compressor's output buffer as large were each tens of megabytes more to hold while packing, and the worker's
 * engine kept them until its next collection, which an idle worker may not have for long.
 */
function deflatedEntry(parts: readonly Uint8Array[]): StoredEntry {
  const deflater = new EntryDeflater();
  for (const part of parts) deflater.push(part);
  return deflater.end();
}

export function packSnapshot(request: SnapshotPackRequest, store: SceneBlockStore): PackedSnapshot {
  const entries = new Map(request.entries);
  if (request.scene instanceof Uint8Array) {
    entries.set(SCENE_ENTRY, request.scene);
    const docHash = contentHashOfEntry(request.neutralMeta, request.scene, request.assetLines);
    return { zip: zipPackage(entries, request.carried), docHash };
  }
  const parts = store.parts(request.scene);
  const docHash = contentHashOfEntryParts(request.neutralMeta, parts, request.assetLines);
  // Written as an entry carried over, already deflated: the package's entries keep their order.
  const carried = new Map(request.carried).set(SCENE_ENTRY, deflatedEntry(parts));
  return { zip: zipPackage(entries, carried), docHash };
}

/** The worker's side of a message: keeps blocks, or packs and answers (an error as its text). */
export function answerPackMessage(store: SceneBlockStore, message: PackMessage): PackReply | null {
  if (message.type === "block") {
    store.put(message.id, message.bytes);
    return null;
  }
  if (message.type === "clear") {
    store.clear();
    return null;
  }
  try {
    return { id: message.id, ...packSnapshot(message.request, store) };
  } catch (err) {
    return { id: message.id, error: err instanceof Error ? err.message : String(err) };
  }
}
