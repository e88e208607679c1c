// Waits, inside a frame that draws very much, for the GL driver to draw what it was given so far.
//
// The software GL driver that draws the page where there is no GPU sorts every triangle of a frame into the screen
// tiles it touches and rasterizes a batch of them only once it is handed over, keeping a record for each triangle
// until then. That memory comes from the page's main heap, which keeps its size once grown: a dense board seen
// whole (about 170,000 triangles a frame) grew it by some 25 MB in one frame. Waiting after every so many indices
// drawn bounds what one frame holds at once; the driver then reuses the memory of the part it has drawn. Only a
// plain wait does that: a bare flush hands the driver one more batch to hold beside the others while it is behind
// (a loaded machine), and each batch kept that way also keeps the textures it drew from alive, multisampled
// buffers of pictures long replaced among them. At the fit zoom of the dense board (three such frames a zoom
// change) the waits cost no measurable time, the frame being as long as its rasterizing anyway. Frames that draw
// less than that never wait.

import type { Geometry, WebGLRenderer } from "pixi.js";

/** Indices drawn in a frame, at most, between two waits: some 60,000 triangles, about 12 MB of the driver's records. */
export const FINISH_AFTER_INDICES = 180_000;

export interface FinishCounter {
  /** Counts a draw of `indices` (or vertices); true when the frame is to wait for the driver after it. */
  drawn(indices: number): boolean;
  /** The frame was handed over: the driver starts on all of it anyway. */
  frameEnd(): void;
}

export function finishCounter(limit = FINISH_AFTER_INDICES): FinishCounter {
  let unfinished = 0;
  return {
    drawn(n) {
      unfinished += n;
      if (unfinished < limit) return false;
      unfinished = 0;
      return true;
    },
    frameEnd() {
      unfinished = 0;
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
 * Makes the renderer wait for the GL driver whenever `counter` says after a draw. Every draw goes through the
 * geometry system, the batches' ones too.
 */
export function finishLongFrames(renderer: WebGLRenderer, counter: FinishCounter = finishCounter()): void {
  const geometry = renderer.geometry as unknown as DrawingGeometrySystem;
  const draw = geometry.draw.bind(geometry);
  geometry.draw = (topology, size, start, instanceCount) => {
    const out = draw(topology, size, start, instanceCount);
    if (counter.drawn(drawnCount(geometry._activeGeometry, size))) renderer.gl.finish();
    return out;
  };
  renderer.runners.postrender.add({ postrender: () => counter.frameEnd() });
}
