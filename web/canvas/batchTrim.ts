// Draw batches hand back the room they no longer use.
//
// Each render group (the root chunks among them) gets a batcher that packs the vertices of everything it draws
// into one vertex array and one index array, uploaded whole to the GPU side. PixiJS grows those arrays by doubling
// and never shrinks them, so a chunk keeps the largest vertex count it ever held: on a dense board seen whole, its
// chunks' arrays and their GPU copies took several times the vertices they drew (half a gigabyte of vertex arrays
// for 20,000 items drawing under a hundred megabytes). After a group's draw list is rebuilt, arrays far larger
// than their content are cut down to it, and the GPU copy is made again at the new size.

import type { Renderer } from "pixi.js";

/** A batcher as PixiJS 8 keeps it; revisit when upgrading PixiJS. */
export interface PackedBatcher {
  /** Room in bytes and views over it. */
  attributeBuffer: { size: number; float32View: Float32Array };
  /** Floats of `attributeBuffer` in use. */
  attributeSize: number;
  indexBuffer: Uint16Array | Uint32Array;
  indexSize: number;
  geometry: { buffers: GpuSideBuffer[]; indexBuffer: GpuSideBuffer };
}

interface GpuSideBuffer {
  setDataWithSize(value: Float32Array | Uint16Array | Uint32Array, size: number, syncGPU: boolean): void;
  /** Per renderer: the GPU buffer and the bytes it holds (-1 before its first upload). */
  _gpuData: Record<number, { byteLength: number } | null | undefined>;
}

/** Below this an array is left as it is: trimming it would free nothing worth a copy. */
export const TRIM_MIN_BYTES = 64 * 1024;
/** An array is trimmed once its room passes this many times its content; it keeps a quarter more than that. */
const TRIM_RATIO = 2;
const KEEP_RATIO = 1.25;

const roomFor = (used: number) => Math.max(4, Math.ceil(used * KEEP_RATIO));

/** Makes the GPU copy be allocated again at the array's size on its next upload instead of kept at its old one. */
function regrow(buffer: GpuSideBuffer, bytes: number): void {
  for (const gl of Object.values(buffer._gpuData)) if (gl && gl.byteLength > bytes) gl.byteLength = 0;
}

/** Cuts the batcher's arrays down to their content when they are far larger. Returns whether it cut any. */
export function trimBatcher(b: PackedBatcher): boolean {
  let cut = false;
  const usedBytes = b.attributeSize * 4;
  if (b.attributeBuffer.size > TRIM_MIN_BYTES && b.attributeBuffer.size > TRIM_RATIO * usedBytes) {
    const old = b.attributeBuffer;
    const floats = roomFor(b.attributeSize);
    const next = new (old.constructor as new (bytes: number) => PackedBatcher["attributeBuffer"])(floats * 4);
    next.float32View.set(old.float32View.subarray(0, b.attributeSize));
    b.attributeBuffer = next;
    const vertices = b.geometry.buffers[0];
    vertices.setDataWithSize(next.float32View, b.attributeSize, false);
    regrow(vertices, next.size);
    cut = true;
  }
  const index = b.indexBuffer;
  if (index.byteLength > TRIM_MIN_BYTES && index.length > TRIM_RATIO * b.indexSize) {
    // The element type stays: vertex numbers past 65,535 need the wide one whatever the count.
    let length = roomFor(b.indexSize);
    length += length % 2;
    const next = new (index.constructor as new (n: number) => Uint16Array | Uint32Array)(length);
    next.set(index.subarray(0, b.indexSize));
    b.indexBuffer = next;
    regrow(b.geometry.indexBuffer, next.byteLength);
    b.geometry.indexBuffer.setDataWithSize(next, b.indexSize, true);
    cut = true;
  }
  return cut;
}

interface BatchPipe {
  buildEnd(instructionSet: unknown): void;
  _activeBatches: Record<string, PackedBatcher>;
}

const activity = { builds: 0, floats: 0, trims: 0 };

/** Draw lists rebuilt, vertex floats packed into them and arrays trimmed, since the page loaded. */
export function batchActivity(): { builds: number; floats: number; trims: number } {
  return { ...activity };
}

/** Trims the batchers of every render group whose draw list the renderer rebuilds from now on. */
export function trimBatchesAfterBuilds(renderer: Renderer): void {
  const pipe = renderer.renderPipes.batch as unknown as BatchPipe;
  const buildEnd = pipe.buildEnd.bind(pipe);
  pipe.buildEnd = (instructionSet) => {
    buildEnd(instructionSet);
    activity.builds++;
    for (const name in pipe._activeBatches) {
      const b = pipe._activeBatches[name];
      activity.floats += b.attributeSize;
      if (trimBatcher(b)) activity.trims++;
    }
  };
}
