// The wheel zooms by 1.1 per notch about the pointer. A frame's worth of events is summed into one
// viewport change, so a fast wheel or a touchpad's burst costs one redraw a frame.

import type { Viewport } from "../board/types";
import { zoomAt } from "../canvas/viewport";

export interface WheelZoomDeps {
  viewport(): Viewport;
  setViewport(v: Viewport): void;
  requestFrame(cb: () => void): number;
  cancelFrame(handle: number): void;
}

export interface WheelZoom {
  /** One wheel event at host point (sx, sy). */
  push(deltaY: number, sx: number, sy: number): void;
  dispose(): void;
}

export function createWheelZoom(deps: WheelZoomDeps): WheelZoom {
  let factor = 1;
  let at = { sx: 0, sy: 0 };
  let frame: number | null = null;
  const flush = () => {
    frame = null;
    const f = factor;
    factor = 1;
    const v = deps.viewport();
    deps.setViewport(zoomAt(v, at.sx, at.sy, v.zoom * f));
  };
  return {
    push(deltaY, sx, sy) {
      factor *= deltaY < 0 ? 1.1 : 1 / 1.1;
      at = { sx, sy };
      if (frame === null) frame = deps.requestFrame(flush);
    },
    dispose() {
      if (frame !== null) deps.cancelFrame(frame);
      frame = null;
      factor = 1;
    },
  };
}
