// A recovery snapshot's package and its content hash, made where the snapshot is packed: in the recovery worker,
// or in the page when there is none. The scene's nodes arrive there ahead of the snapshot, in numbered blocks of
// their text sent between frames; a snapshot names the blocks its scene is made of, so what crosses to the worker
// when a snapshot is taken is small (copying 20 MB to a worker is itself a pause of hundreds of milliseconds on a
// large board).

import { CanonicalJsonWriter } from "./canonicalBytes";
import { assetHashLines, lazyAssetHashLines } from "./contentLines";
import { canonicalJson, crc32Continue, joinedBytes } from "./hash";
import { carriedEntries, contentHashOfEntryParts, isLazyDoc, packageEntries, SCENE_ENTRY, zipPackage, type BoardDoc } from "./package";
import { deflatedParts } from "./sceneEntry";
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
    onNodeText?.(i, blockText.buffer, start, blockText.length);
  }
  return blockText.copy();
}

/**
 * Told each node's canonical JSON as it is written into its block: `bytes[start, end)`, valid during the call only.
 * Given as a range rather than a view of it: a view for each node of a large board was garbage the page kept.
 */
export type NodeTextListener = (index: number, bytes: Uint8Array, start: number, end: number) => void;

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
 * A scene entry given in parts, deflated part by part by the engine's own compressor, which works in buffers of
 * its own outside the script heap and hands back only what it wrote. The script compressor, even fed part by part,
 * made an output buffer and a symbol table of about 100 KB for every 64 KB it took in: some 40 MB on a
 * 20,000-item board for a package of half a megabyte, which the packing engine (the recovery worker's, seldom
 * collected while idle) kept until its next collection and which stayed resident after it.
 */
async function deflatedEntry(parts: readonly Uint8Array[]): Promise<StoredEntry> {
  const stream = nativeDeflate();
  if (!stream) return deflatedParts(parts);
  let crc = 0;
  let size = 0;
  for (const part of parts) {
    crc = crc32Continue(crc, part);
    size += part.length;
  }
  const writer = stream.writable.getWriter();
  const reader = stream.readable.getReader();
  const out: Uint8Array[] = [];
  // Written while read: the stream takes a part only once what it made of the one before was read.
  await Promise.all([
    (async () => {
      for (const part of parts) await writer.write(part as Uint8Array<ArrayBuffer>);
      await writer.close();
    })(),
    (async () => {
      for (let next = await reader.read(); !next.done; next = await reader.read()) out.push(next.value);
    })(),
  ]);
  return { method: 8, crc, size, data: joinedBytes(out) };
}

/** The engine's raw DEFLATE stream; null where there is none. */
function nativeDeflate(): CompressionStream | null {
  if (typeof CompressionStream !== "function") return null;
  try {
    return new CompressionStream("deflate-raw");
  } catch {
    return null;
  }
}

export async function packSnapshot(request: SnapshotPackRequest, store: SceneBlockStore): Promise<PackedSnapshot> {
  const entries = new Map(request.entries);
  const parts = request.scene instanceof Uint8Array ? [request.scene] : store.parts(request.scene);
  const docHash = contentHashOfEntryParts(request.neutralMeta, parts, request.assetLines);
  // Written as an entry carried over, already deflated: the package's entries keep their order.
  const carried = new Map(request.carried).set(SCENE_ENTRY, await deflatedEntry(parts));
  return { zip: zipPackage(entries, carried), docHash };
}

/** The worker's side of a message: keeps blocks, or packs and answers (an error as its text). */
export async function answerPackMessage(store: SceneBlockStore, message: PackMessage): Promise<PackReply | null> {
  if (message.type === "block") {
    store.put(message.id, message.bytes);
    return null;
  }
  if (message.type === "clear") {
    store.clear();
    return null;
  }
  try {
    return { id: message.id, ...(await packSnapshot(message.request, store)) };
  } catch (err) {
    return { id: message.id, error: err instanceof Error ? err.message : String(err) };
  }
}
