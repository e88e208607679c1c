// A scene's package entry (its canonical JSON and the line end) written and deflated in parts. On a board of
// 100,000 nodes the text is tens of megabytes: written whole it held the page for half a second, and a save wrote it
// twice (once for the content hash, once for the package) and deflated it in the same task as the second. Here it
// is written once, a slice of nodes at a time, and deflated a part at a time, with a pause between two slices.

import { Deflate } from "fflate";

import { CanonicalJsonWriter } from "./canonicalBytes";
import { canonicalJson, canonicalJsonAround, crc32Continue, joinedBytes } from "./hash";
import type { Scene } from "./types";
import type { StoredEntry } from "./zipEntries";

/** Lets the page draw a frame (or run what waits) before the work goes on. */
export type Pause = () => Promise<void>;

const utf8 = new TextEncoder();
const COMMA = 0x2c;

/** Milliseconds of writing or deflating between two pauses. */
export const ENTRY_SLICE_MS = 8;

/**
 * The scene's entry in parts whose bytes joined are `canonicalJson(scene) + "\n"`. Without `pause` it is written
 * in one go. The scene must not change until the promise settles (a save writes a copy of the editor's).
 */
export async function sceneEntryParts(scene: Scene, pause?: Pause, sliceMs = ENTRY_SLICE_MS): Promise<Uint8Array[]> {
  const nodes: unknown = (scene as { nodes?: unknown }).nodes;
  if (!Array.isArray(nodes)) return [utf8.encode(canonicalJson(scene) + "\n")];
  const [before, after] = canonicalJsonAround(scene as unknown as Record<string, unknown>, "nodes");
  const parts: Uint8Array[] = [utf8.encode(before + "[")];
  const writer = new CanonicalJsonWriter(1 << 16);
  let i = 0;
  while (i < nodes.length) {
    const deadline = pause ? performance.now() + sliceMs : Infinity;
    writer.reset();
    do {
      if (i > 0) writer.byte(COMMA);
      writer.write(nodes[i++]);
    } while (i < nodes.length && (i % 64 !== 0 || performance.now() < deadline));
    parts.push(writer.copy());
    if (pause && i < nodes.length) await pause();
  }
  parts.push(utf8.encode("]" + after + "\n"));
  return parts;
}

/** Deflates an entry given in parts, part by part, into the form of an entry carried over already deflated. */
export class EntryDeflater {
  private readonly out: Uint8Array[] = [];
  private readonly deflate = new Deflate({ level: 6 }, (chunk) => void this.out.push(chunk));
  private crc = 0;
  private size = 0;

  push(part: Uint8Array): void {
    this.crc = crc32Continue(this.crc, part);
    this.size += part.length;
    this.deflate.push(part);
  }

  end(): StoredEntry {
    this.deflate.push(new Uint8Array(0), true);
    return { method: 8, crc: this.crc, size: this.size, data: joinedBytes(this.out) };
  }
}

/** `EntryDeflater` over the parts, pausing once about `sliceMs` went by. */
export async function deflatedParts(parts: readonly Uint8Array[], pause?: Pause, sliceMs = ENTRY_SLICE_MS): Promise<StoredEntry> {
  const deflater = new EntryDeflater();
  let since = performance.now();
  for (const part of parts) {
    deflater.push(part);
    if (pause && performance.now() - since >= sliceMs) {
      await pause();
      since = performance.now();
    }
  }
  return deflater.end();
}
