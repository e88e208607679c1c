// The content layer drawn from one picture while a board zoomed far out holds still or is only panned.
//
// Zoomed out to a whole large board every node is a few pixels, yet drawing them costs per vertex: under software
// GL a 100,000-node board takes longer to draw than the rest of the frame together. So once the zoom holds and
// nothing in the layer changed for a couple of frames, the layer is drawn once into a texture at screen
// resolution and each following frame draws that one texture. The first frame in which anything inside the layer
// changes (a root added, rebuilt, hidden, faded, a text texture arriving) drops the picture and draws the layer
// itself: PixiJS leaves work pending in the layer's render groups for every such change, so no caller has to
// remember to, and a layer that keeps changing (a level-of-detail batch, an animation) is not drawn twice a frame.

import { type Container, Rectangle, type RenderGroup } from "pixi.js";
import type { Bounds } from "../board/types";
import { LOD_BAND_LOW, MIN_CHAR_ZOOM } from "./lod";

/**
 * Below this zoom every node kind whose texture changes by itself (a playing video) is simplified to a still
 * form, which a picture cannot miss.
 */
export const FAR_PICTURE_MAX_ZOOM = LOD_BAND_LOW * MIN_CHAR_ZOOM;

/** How much larger than the canvas, on each axis, the picture of the whole board may be. */
export const FAR_PICTURE_MAX_SCREENS = 1.5;

/**
 * Screen pixels around the nodes' boxes that the picture also covers: a frame title sits above its frame and
 * stays about 16 px high on screen (more only for very large title fonts), strokes and shadows reach a little
 * past a box.
 */
export const FAR_PICTURE_MARGIN_PX = 128;

/** Frames without a change in the layer before it is drawn into a picture. */
export const FAR_PICTURE_QUIET_FRAMES = 2;

export interface FarPictureDeps {
  content: Container;
  /** Device pixels per CSS pixel of the renderer. */
  resolution: () => number;
  /** Canvas size in CSS pixels. */
  size: () => { width: number; height: number };
  /** World bounds of everything on the board, or null for an empty board. */
  sceneBounds: () => Bounds | null;
  /**
   * Whether a picture may be taken closer in than FAR_PICTURE_MAX_ZOOM: so many roots are drawn that one texture
   * is cheaper, and none of them changes by itself.
   */
  closerIn?: () => boolean;
}

/** Whether PixiJS has work pending in the group or one under it, i.e. its last drawing may be out of date. */
export function renderGroupPending(group: RenderGroup): boolean {
  if (group.structureDidChange || group.childrenRenderablesToUpdate.index > 0) return true;
  const byDepth = group.childrenToUpdate;
  for (const depth in byDepth) if (byDepth[depth].index > 0) return true;
  for (const child of group.renderGroupChildren) if (renderGroupPending(child)) return true;
  return false;
}

/**
 * Whether the whole board at this zoom is far enough out (or, with `closerIn`, at any zoom) and small enough on
 * screen to be one picture.
 */
export function farPictureFits(zoom: number, scene: Bounds | null, width: number, height: number, closerIn = false): boolean {
  if (!(zoom > 0) || (zoom >= FAR_PICTURE_MAX_ZOOM && !closerIn) || !scene) return false;
  const k = FAR_PICTURE_MAX_SCREENS;
  return (scene.maxX - scene.minX) * zoom <= k * width && (scene.maxY - scene.minY) * zoom <= k * height;
}

export function createFarPicture(deps: FarPictureDeps) {
  const { content } = deps;
  let lastZoom = Number.NaN;
  let quietFrames = 0;
  /** Texture resolution of the picture being shown; NaN when none is. */
  let shownResolution = Number.NaN;

  function show(group: RenderGroup, resolution: number, zoom: number): void {
    if (Number.isNaN(resolution)) {
      group.disableCacheAsTexture();
      content.boundsArea = null as unknown as Rectangle;
    } else {
      // PixiJS sizes the picture by the layer's bounds, which it would otherwise measure by walking every
      // object on the board (and every rich text not measured yet): seconds on a large board, at every retake.
      const b = deps.sceneBounds()!;
      const pad = FAR_PICTURE_MARGIN_PX / zoom;
      content.boundsArea = new Rectangle(b.minX - pad, b.minY - pad, b.maxX - b.minX + 2 * pad, b.maxY - b.minY + 2 * pad);
      group.enableCacheAsTexture({ resolution, antialias: true });
    }
    shownResolution = resolution;
    // The parent draws either the picture or the layer's own instructions and must rebuild its list to switch.
    if (group.renderGroupParent) group.renderGroupParent.structureDidChange = true;
  }

  function fitsNow(zoom: number, closerIn: boolean): boolean {
    const { width, height } = deps.size();
    return farPictureFits(zoom, deps.sceneBounds(), width, height, closerIn);
  }

  /** Runs once a frame, after everything else that frame changed and before the application draws it. */
  function beforeRender(): void {
    const group = content.renderGroup;
    if (!group) return;
    const zoom = content.scale.x;
    const steady = zoom === lastZoom;
    lastZoom = zoom;
    // Closer in, with few roots drawn, nothing is looked at: such a frame pays only for the comparisons here.
    const closerIn = zoom >= FAR_PICTURE_MAX_ZOOM && (deps.closerIn?.() ?? false);
    const far = zoom < FAR_PICTURE_MAX_ZOOM || closerIn;
    quietFrames = far && !renderGroupPending(group) ? quietFrames + 1 : 0;
    const wanted = steady && quietFrames >= FAR_PICTURE_QUIET_FRAMES && fitsNow(zoom, closerIn);
    const resolution = wanted ? zoom * deps.resolution() : Number.NaN;
    if (Object.is(resolution, shownResolution)) return;
    // A picture still shown while the layer changes is dropped rather than redrawn: one that keeps changing
    // would otherwise be drawn twice every frame.
    show(group, resolution, zoom);
  }

  return {
    beforeRender,
    showing: () => !Number.isNaN(shownResolution),
    /** Whether a picture would be taken after a few more quiet frames. */
    settling: () => {
      const zoom = content.scale.x;
      const closerIn = zoom >= FAR_PICTURE_MAX_ZOOM && (deps.closerIn?.() ?? false);
      return Number.isNaN(shownResolution) && (zoom < FAR_PICTURE_MAX_ZOOM || closerIn) && fitsNow(zoom, closerIn);
    },
    drop(): void {
      if (content.renderGroup && !Number.isNaN(shownResolution)) show(content.renderGroup, Number.NaN, Number.NaN);
      lastZoom = Number.NaN;
      quietFrames = 0;
    },
  };
}
