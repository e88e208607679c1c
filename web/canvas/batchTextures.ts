// How many textures one draw batch may mix.
//
// PixiJS lets a batch draw from up to sixteen textures and picks each pixel's texture through a chain of branches
// in the fragment shader. A GPU runs only the branch a pixel takes; the software rasterizer this program draws
// with when there is no GPU shades pixels in groups and runs every branch for each group, so every pixel of every
// fill, line, label and picture paid for sixteen texture reads. Measured at 1280 × 800 under that rasterizer, an
// empty board's frame took it about 190 ms of CPU and a dense view drawn from one picture about 420 ms; with one
// texture a batch, about 90 and 115 ms. The pixels are the same; the price is a draw call wherever a batch meets
// a texture it cannot add (about one per label on screen), which a GPU hardly notices.

import { GlLimitsSystem } from "pixi.js";

/** Textures a batch may draw from. */
export const BATCH_TEXTURES = 1;

let limited = false;

/** Makes every WebGL renderer created from now on batch at most BATCH_TEXTURES textures together. */
export function limitBatchTextures(): void {
  if (limited) return;
  limited = true;
  // Read by the batchers and the graphics shaders as the renderer starts; revisit when upgrading PixiJS.
  const contextChange = GlLimitsSystem.prototype.contextChange;
  GlLimitsSystem.prototype.contextChange = function (this: GlLimitsSystem) {
    contextChange.call(this);
    this.maxBatchableTextures = Math.min(this.maxBatchableTextures, BATCH_TEXTURES);
  };
}
