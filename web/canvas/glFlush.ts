// Flushes the GL command stream inside a frame once it has drawn much.
//
// The software GL driver that draws the page where there is no GPU sorts every triangle of a frame into the screen
// tiles it touches and rasterizes only when the frame is handed over, keeping a record for each triangle, and a copy
// of the whole drawing state (some 32 KB) for each draw that binds another texture or changes a uniform, until then.
// That memory comes from the page's main heap, which keeps its size once grown: a dense board seen whole (about
// 170,000 triangles a frame) grew it by some 30 MB, a pan at zoom 1 (a draw per label, each with its own texture) by
// 20 MB. Flushed every so often, the driver rasterizes what was drawn so far on its own threads while the frame
// goes on, and reuses that memory once done. When it draws slower than the frame hands it work (a loaded machine)
// the flushed parts still pile up, so a frame that draws very much also waits, now and then, for what it flushed:
// at the fit zoom of the dense board (three such frames a zoom change) that cost no measurable time, the frame being
// as long as its rasterizing anyway, and held the heap's growth to a few megabytes. Frames that draw little are
// never flushed; a GPU's driver takes a flush as a hint to start work it would start anyway.

import type { Geometry, WebGLRenderer } from "pixi.js";

/** Indices drawn, at most, between two flushes: some 20,000 triangles, about 4 MB of the driver's records. */
export const FLUSH_AFTER_INDICES = 60_000;
/** Draw calls, at most, between two flushes: each may keep a copy of the drawing state, about 1 MB for these. */
export const FLUSH_AFTER_DRAWS = 32;
/** Indices drawn in a frame, at most, between two waits for the driver to finish what it was given. */
export const FINISH_AFTER_INDICES = 180_000;

export interface FlushLimits {
  indices: number;
  draws: number;
  finishIndices: number;
}

/** What to do after a draw: nothing, flush the stream, or flush it and wait until the driver has drawn it. */
export type FlushStep = "none" | "flush" | "finish";

export interface FlushCounter {
  /** Counts a draw of `indices` (or vertices) and says what to do after it. */
  drawn(indices: number): FlushStep;
  /** The frame was handed over: the driver starts on all of it anyway. */
  frameEnd(): void;
}

export function flushCounter(limits: FlushLimits = { indices: FLUSH_AFTER_INDICES, draws: FLUSH_AFTER_DRAWS, finishIndices: FINISH_AFTER_INDICES }): FlushCounter {
  let indices = 0;
  let draws = 0;
  let unfinished = 0;
  return {
    drawn(n) {
      indices += n;
      unfinished += n;
      draws++;
      if (unfinished >= limits.finishIndices) {
        indices = draws = unfinished = 0;
        return "finish";
      }
      if (indices < limits.indices && draws < limits.draws) return "none";
      indices = draws = 0;
      return "flush";
    },
    frameEnd() {
      indices = draws = unfinished = 0;
    },
  };
}

/** The geometry system as it draws: the geometry bound last is the one drawn. */
interface DrawingGeometrySystem {
  draw(topology?: unknown, size?: number, start?: number, instanceCount?: number): unknown;
  _activeGeometry?: Geometry;
}

/** What a draw draws, as PixiJS's geometry system counts it. */
const drawnCount = (geometry: Geometry | undefined, size: number | undefined) =>
  size || (!geometry ? 0 : geometry.indexBuffer ? geometry.indexCount || geometry.indexBuffer.data.length : geometry.vertexCount);

/**
 * Makes the renderer flush its GL stream, or wait for it, as `counter` says after each draw. Every draw goes through
 * the geometry system, the batches' ones too.
 */
export function flushLongFrames(renderer: WebGLRenderer, counter: FlushCounter = flushCounter()): void {
  const geometry = renderer.geometry as unknown as DrawingGeometrySystem;
  const draw = geometry.draw.bind(geometry);
  geometry.draw = (topology, size, start, instanceCount) => {
    const out = draw(topology, size, start, instanceCount);
    const step = counter.drawn(drawnCount(geometry._activeGeometry, size));
    if (step === "flush") renderer.gl.flush();
    else if (step === "finish") renderer.gl.finish();
    return out;
  };
  renderer.runners.postrender.add({ postrender: () => counter.frameEnd() });
}
