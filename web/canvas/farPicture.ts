// The content layer drawn from one picture while it holds still or is only panned.
//
// Drawing a root costs the software rasterizer per vertex and per pixel, every frame, though a pan changes nothing
// but where the layer sits. So once the zoom holds and nothing in the layer changed for a couple of frames, the
// layer is drawn once into a texture at screen resolution and each following frame draws that one texture:
// - far out, the whole board (below 2 % zoom every node is a few pixels, yet a 100,000-node board takes longer
//   to draw than the rest of the frame together);
// - closer in, when enough roots are drawn, the view and a margin around it; a pan that reaches the picture's edge
//   has it retaken around the new view, drawing only what the old one did not show (see viewStrips).
// The first frame in which anything inside the layer changes (a root added, rebuilt, hidden, faded, a text texture
// arriving) drops the picture and draws the layer itself: PixiJS leaves work pending in the layer's render groups
// for every such change, so no caller has to remember to, and a layer that keeps changing (a level-of-detail
// batch, an animation) is not drawn twice a frame. Nodes lifted off the layer while they move, or put back, are the
// one change that retakes a picture of the whole board at once: it is made once, and the frames between would
// draw the whole board (see liftedNodes). One kind of change keeps a picture of the view: the work a pan
// itself does, when the renderer vouches that it did nothing else (roots hidden or shown as the view moves, nodes
// built as they come near it). The picture was taken with every root of its area built and shown, and the board
// has not changed, so it still shows what drawing the layer would; dropping it there would draw the layer for
// a few frames and take it again, the costliest frames of a pan.
//
// A picture's texels fall on the canvas's pixels exactly: while one is shown the layer sits at the whole device
// pixel nearest the view's offset (less than half a pixel away), so the picture shows what drawing the layer
// there would and text and lines stay as sharp as drawn live.

import { Bounds as PixiBounds, type Container, type RenderGroup, type Texture, TexturePool } from "pixi.js";
import type { Bounds, Viewport } from "../board/types";
import { LOD_BAND_LOW, MIN_CHAR_ZOOM } from "./lod";
import type { PictureStill } from "./pictureStill";
import { type ChunkFilter, MAX_STRIP_SHARE, type StripPainter, type StripPlan, keepPoolSize, onTexelGrid, planStrips } from "./viewStrips";

/**
 * Below this zoom every node kind whose texture changes by itself (a playing video) is simplified to a still
 * form, which a picture cannot miss.
 */
export const FAR_PICTURE_MAX_ZOOM = LOD_BAND_LOW * MIN_CHAR_ZOOM;

/** How much larger than the canvas, on each axis, the picture of the whole board may be. */
export const FAR_PICTURE_MAX_SCREENS = 1.5;

/**
 * Screen pixels past the nodes' boxes that anything drawn may reach: strokes, shadows and connector caps reach a
 * little past a box, a frame title sits above its frame at its own size on screen (16 px for the usual font).
 */
export const FAR_PICTURE_MARGIN_PX = 128;

/**
 * Screen pixels past the nodes' boxes the picture of the whole board covers, titles apart: all that strokes and
 * caps reach at the zooms it is taken at, where nodes are a few pixels.
 */
export const FAR_PICTURE_REACH_PX = 48;

/**
 * The texture pool's screen (see TexturePool.setScreenSize) that a picture of the whole board is sized to while
 * shown: its own pixels exactly, rather than a power of two on each side, so the multisampled buffer it is drawn
 * through (four times the texture, and kept by the GL driver once freed) is no larger than the picture. No
 * renderer has this uid.
 */
const BOARD_PICTURE_SCREEN = -1;

/** Screen pixels frame titles reach past their frames: above them, and in every direction from a turned frame. */
export interface TitleReach {
  above: number;
  around: number;
}

/** Frames without a change in the layer before it is drawn into a picture. */
export const FAR_PICTURE_QUIET_FRAMES = 2;

/**
 * Screen pixels the picture of the view reaches past it on each side at least: how far a pan goes before the
 * picture is retaken. The texture is a power of two on each side, so the margin grows to fill it.
 */
export const VIEW_PICTURE_MARGIN_PX = 96;

/**
 * Screen pixels a picture of the view taken during a pan keeps behind the view: the rest of the margin goes
 * ahead of it, so a steady pan goes further before the next retake (the costliest frame of a pan).
 */
export const VIEW_PICTURE_TRAIL_PX = 16;

/** Which way, on each axis, the view moves over the board: -1, 0 or 1. */
export interface Lead {
  x: number;
  y: number;
}

export interface FarPictureDeps {
  content: Container;
  /** Device pixels per CSS pixel of the renderer. */
  resolution: () => number;
  /** Canvas size in CSS pixels. */
  size: () => { width: number; height: number };
  /** The viewport the layer is drawn for: its offset is where the layer sits when no picture is shown. */
  viewport: () => Viewport;
  /** World bounds of everything on the board, or null for an empty board. */
  sceneBounds: () => Bounds | null;
  /** How far frame titles reach past their frames at the zoom. Left out, none do. */
  titleReach?: (zoom: number) => TitleReach;
  /**
   * Whether a picture may be taken closer in than FAR_PICTURE_MAX_ZOOM: so many roots are drawn that one texture
   * is cheaper, and none of them changes by itself.
   */
  closerIn?: () => boolean;
  /**
   * Whether a picture of the view may be taken when the whole board is not one: enough roots are drawn that
   * a texture is cheaper, and none of them changes by itself. Left out, none is.
   */
  viewPicture?: () => boolean;
  /** The world rectangle whose roots are drawn (others are hidden): a picture of the view stays inside it. */
  renderRect?: () => Bounds | null;
  /**
   * Whether every root the rendered rectangle meets is built and shown, none waiting: only then is a picture of
   * the view taken. Left out, always.
   */
  allBuilt?: () => boolean;
  /**
   * Whether the layer's changes in this frame all came from the view's move (roots culled, nodes built as they
   * came near): a picture of the view is kept through them. Left out, never.
   */
  panOnly?: () => boolean;
  /**
   * Whether the layer's own list of children changed in this frame only by chunks of roots added or taken off
   * (a chunk split as nodes coming near were built), none of its other children: a pan's own work too. Left out,
   * never.
   */
  chunksOnly?: () => boolean;
  /**
   * Whether the layer's changes in this frame were only nodes lifted off it or put back (see liftedNodes), nothing
   * else: a picture of the whole board is then retaken at once rather than dropped, as that change is made once.
   * Left out, never.
   */
  liftedOnly?: () => boolean;
  /**
   * World rectangles where this frame's lifts and lowerings changed what the layer draws: such a retake draws them
   * alone and copies the rest from the picture shown. Left out, or empty, the whole picture is drawn.
   */
  liftedAreas?: () => readonly Bounds[];
  /** Does the pending work of a render group under the layer without drawing it. */
  settle?: (group: RenderGroup) => void;
  /**
   * Retakes a picture of the view by drawing only what the old one did not show (see viewStrips); asked once,
   * when first needed. Left out, or null, every retake draws the whole picture.
   */
  painter?: () => StripPainter | null;
  /** Which chunks of roots a strip needs drawn. Left out, all. */
  chunks?: ChunkFilter;
  /**
   * Keeps a picture, once the frames rest, without its multisampled buffer (see pictureStill); asked once, when
   * first needed. Left out, or null, the picture keeps it.
   */
  still?: () => PictureStill | null;
}

/** Whether PixiJS has work pending in the group itself, not counting the groups under it. */
function ownPending(group: RenderGroup): boolean {
  if (group.structureDidChange || group.childrenRenderablesToUpdate.index > 0) return true;
  const byDepth = group.childrenToUpdate;
  for (const depth in byDepth) if (byDepth[depth].index > 0) return true;
  return false;
}

/** Whether PixiJS has work pending in the group or one under it, i.e. its last drawing may be out of date. */
export function renderGroupPending(group: RenderGroup): boolean {
  if (ownPending(group)) return true;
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

/** The world rectangle the canvas shows. */
function viewRect(v: Viewport, width: number, height: number): Bounds {
  return { minX: -v.x / v.zoom, minY: -v.y / v.zoom, maxX: (width - v.x) / v.zoom, maxY: (height - v.y) / v.zoom };
}

/** The rectangle grown to whole world units, as PixiJS sizes a picture. */
function wholeUnits(b: Bounds): Bounds {
  return { minX: Math.floor(b.minX), minY: Math.floor(b.minY), maxX: Math.ceil(b.maxX), maxY: Math.ceil(b.maxY) };
}

const covers = (outer: Bounds, inner: Bounds) =>
  outer.minX <= inner.minX && outer.minY <= inner.minY && outer.maxX >= inner.maxX && outer.maxY >= inner.maxY;

/**
 * The area of a picture of the view: the view and the margin, shifted ahead on the axes the view moves along
 * (`lead`), within the rendered rectangle; null when that does not hold the whole view.
 */
export function viewPictureArea(
  v: Viewport, width: number, height: number, renderRect: Bounds | null, deviceRatio = 1, lead: Lead = { x: 0, y: 0 },
): Bounds | null {
  const view = viewRect(v, width, height);
  const mx = filledMargin(width, v.zoom, deviceRatio) / v.zoom;
  const my = filledMargin(height, v.zoom, deviceRatio) / v.zoom;
  const ahead = (margin: number) => Math.max(0, margin - VIEW_PICTURE_TRAIL_PX / v.zoom);
  const sx = Math.sign(lead.x) * ahead(mx);
  const sy = Math.sign(lead.y) * ahead(my);
  let area: Bounds = { minX: view.minX - mx + sx, minY: view.minY - my + sy, maxX: view.maxX + mx + sx, maxY: view.maxY + my + sy };
  if (renderRect) {
    area = {
      minX: Math.max(area.minX, renderRect.minX), minY: Math.max(area.minY, renderRect.minY),
      maxX: Math.min(area.maxX, renderRect.maxX), maxY: Math.min(area.maxY, renderRect.maxY),
    };
  }
  // Whole texels outward may reach a little past the rendered rectangle: nothing there is drawn anyway. Every
  // picture of the view at one scale lies on the same grid, so a retake can copy what it shares with the last.
  area = onTexelGrid(area, v.zoom * deviceRatio);
  return covers(area, snapSlack(view, v.zoom)) ? area : null;
}

/**
 * Screen pixels of margin on each side of a view `size` pixels long whose picture fills the power-of-two texture
 * PixiJS allocates for it anyway, less what rounding to whole world units may add.
 */
export function filledMargin(size: number, zoom: number, deviceRatio: number): number {
  const rounding = zoom + 1;
  const texels = 2 ** Math.ceil(Math.log2(Math.ceil((size + 2 * (VIEW_PICTURE_MARGIN_PX + rounding)) * deviceRatio)));
  return (texels / deviceRatio - size) / 2 - rounding;
}

/** The view grown by the most the layer is moved to sit at whole device pixels. */
const snapSlack = (view: Bounds, zoom: number): Bounds => {
  const s = 1 / zoom;
  return { minX: view.minX - s, minY: view.minY - s, maxX: view.maxX + s, maxY: view.maxY + s };
};

/**
 * How a picture of `area` (whole world units, `scale` texels a unit) is retaken over itself by drawing again only
 * the rectangle around `changed` (world), a texel wider on each side, the rest copied from the picture shown. Null
 * when that rectangle misses the picture or would cover more than MAX_STRIP_SHARE of it.
 */
export function patchPlan(area: Bounds, changed: readonly Bounds[], scale: number): StripPlan | null {
  if (changed.length === 0) return null;
  const w = Math.ceil((area.maxX - area.minX) * scale - 1e-6);
  const h = Math.ceil((area.maxY - area.minY) * scale - 1e-6);
  const texel = (v: number, from: number, round: (x: number) => number, size: number) => Math.min(size, Math.max(0, round((v - from) * scale)));
  const x0 = texel(Math.min(...changed.map((b) => b.minX)), area.minX, Math.floor, w) - 1;
  const y0 = texel(Math.min(...changed.map((b) => b.minY)), area.minY, Math.floor, h) - 1;
  const x1 = texel(Math.max(...changed.map((b) => b.maxX)), area.minX, Math.ceil, w) + 1;
  const y1 = texel(Math.max(...changed.map((b) => b.maxY)), area.minY, Math.ceil, h) + 1;
  const r = { x: Math.max(0, x0), y: Math.max(0, y0), w: Math.min(w, x1) - Math.max(0, x0), h: Math.min(h, y1) - Math.max(0, y0) };
  if (r.w <= 0 || r.h <= 0 || r.w * r.h > MAX_STRIP_SHARE * w * h) return null;
  const whole = { x: 0, y: 0, w, h };
  return {
    from: whole, to: whole, strips: [r],
    stripAreas: [{ minX: area.minX + r.x / scale, minY: area.minY + r.y / scale, maxX: area.minX + (r.x + r.w) / scale, maxY: area.minY + (r.y + r.h) / scale }],
  };
}

/**
 * Where the layer sits while a picture with its corner at `origin` (world) is shown: the offset nearest `exact`
 * at which the picture's texels fall on whole device pixels.
 */
export function pictureOffset(exact: number, origin: number, zoom: number, deviceRatio: number): number {
  const corner = origin * zoom;
  return Math.round((exact + corner) * deviceRatio) / deviceRatio - corner;
}

interface Shown {
  kind: "board" | "view";
  resolution: number;
  area: Bounds;
  /** Retaken from the picture before it by drawing only strips. */
  strips?: boolean;
  /** Drawn, and kept since in a plain texture of its own size. */
  still?: boolean;
}

export function createFarPicture(deps: FarPictureDeps) {
  const { content } = deps;
  let lastZoom = Number.NaN;
  let quietFrames = 0;
  /** Frames in a row whose only changes were a pan's own (see `panOnly`), or none. */
  let panQuietFrames = 0;
  /** Whether the layer had changes pending when the frame began: made between frames, no pan's own. */
  let pendingAtStart = false;
  let shown: Shown | null = null;
  /** Pictures drawn since the board was opened (each a full drawing of the layer into the texture). */
  let takes = 0;
  /** The view's offset in the last frame: which way it moved since then is where a retaken picture leads. */
  let lastOffset: Viewport | null = null;
  /** Retakes that drew only strips (see viewStrips). */
  let stripTakes = 0;
  let painter: StripPainter | null | undefined;
  let stiller: PictureStill | null | undefined;
  /**
   * A picture of the view no longer shown but still true to its area, held for the next retake to copy from: it
   * was dropped because the view left it while nodes near the view waited to be built, and the layer has changed
   * by nothing but the pan's own work since.
   */
  let kept: Shown | null = null;

  function stripPainter(): StripPainter | null {
    if (painter === undefined) painter = deps.painter?.() ?? null;
    return painter;
  }

  function release(): void {
    painter?.release();
    kept = null;
  }

  /**
   * Makes the coming retake of a picture of the view copy what it shares with `base`, the picture shown or the
   * one kept. Returns whether it does.
   */
  function stripRetake(group: RenderGroup, want: Shown, base: Shown | null): boolean {
    if (base?.kind !== "view" || want.kind !== "view" || base.resolution !== want.resolution) return false;
    const plan = planStrips(base.area, want.area, want.resolution);
    const p = plan && stripPainter();
    if (!p) return false;
    if (base === shown && !(group.isCachedAsTexture && p.hold(group))) return false;
    // Strokes, shadows and frame titles reach past a node's box by up to the picture's margin on screen.
    const reach = FAR_PICTURE_MARGIN_PX * deps.resolution() / want.resolution;
    const chunks = deps.chunks && ((a: Bounds) => deps.chunks!({ minX: a.minX - reach, minY: a.minY - reach, maxX: a.maxX + reach, maxY: a.maxY + reach }));
    if (!p.prepare(group, plan, chunks)) return false;
    kept = null;
    want.strips = true;
    stripTakes++;
    return true;
  }

  /** World rectangles the coming retake of the board's picture may draw alone (see `liftedAreas`). */
  let patch: readonly Bounds[] | null = null;
  /** Retakes of the board's picture that drew only a patch. */
  let patchTakes = 0;

  /** Makes the coming retake of the board's picture draw `patch` alone, copying the rest. Returns whether it does. */
  function patchRetake(group: RenderGroup, want: Shown): boolean {
    const changed = patch;
    patch = null;
    const same = (a: Bounds, b: Bounds) => a.minX === b.minX && a.minY === b.minY && a.maxX === b.maxX && a.maxY === b.maxY;
    if (!changed || want.kind !== "board" || shown?.kind !== "board" || shown.resolution !== want.resolution || !same(shown.area, want.area)) return false;
    const plan = patchPlan(want.area, changed, want.resolution);
    const p = plan && stripPainter();
    if (!p || !group.isCachedAsTexture || !p.hold(group)) return false;
    const reach = FAR_PICTURE_MARGIN_PX * deps.resolution() / want.resolution;
    const chunks = deps.chunks && ((a: Bounds) => deps.chunks!({ minX: a.minX - reach, minY: a.minY - reach, maxX: a.maxX + reach, maxY: a.maxY + reach }));
    if (!p.prepare(group, plan!, chunks)) return false;
    patchTakes++;
    return true;
  }

  /** `keep`: a picture of the view dropped now stays true to its area (see `kept`). */
  function show(group: RenderGroup, want: Shown | null, keep = false): void {
    const switching = !!want !== !!shown;
    boardScreen(want);
    if (!want) {
      if (keep && shown?.kind === "view" && group.isCachedAsTexture && stripPainter()?.hold(group)) kept = shown;
      else release();
      group.disableCacheAsTexture();
      delete (content as { getLocalBounds?: unknown }).getLocalBounds;
    } else {
      // PixiJS sizes the picture by the layer's bounds, which it would otherwise measure by walking every object
      // on the board (and caches by the objects' change counters, so a new area alone would go unseen).
      const a = want.area;
      content.getLocalBounds = () => {
        const b = new PixiBounds(a.minX, a.minY, a.maxX, a.maxY);
        // A picture of the view lies on its texel grid, which whole world units would leave.
        if (want.kind === "view") b.ceil = () => b;
        return b;
      };
      if (!stripRetake(group, want, shown?.kind === "view" ? shown : kept) && !patchRetake(group, want)) {
        release();
        // Retaken into the texture it has.
        const texture = (group as { texture?: Texture | null }).texture;
        if (texture) keepPoolSize(texture);
      }
      group.enableCacheAsTexture({ resolution: want.resolution, antialias: true });
      takes++;
    }
    shown = want;
    // The parent draws either the picture or the layer's own instructions and must rebuild its list to switch.
    if (switching && group.renderGroupParent) group.renderGroupParent.structureDidChange = true;
  }

  /** Puts the layer at the view's offset, or at the picture's whole device pixels while one is shown. */
  function place(v: Viewport): void {
    if (!shown) {
      content.position.set(v.x, v.y);
      return;
    }
    const d = deps.resolution();
    const z = content.scale.x;
    content.position.set(pictureOffset(v.x, shown.area.minX, z, d), pictureOffset(v.y, shown.area.minY, z, d));
  }

  function fitsNow(zoom: number, closerIn: boolean): boolean {
    const { width, height } = deps.size();
    return farPictureFits(zoom, deps.sceneBounds(), width, height, closerIn);
  }

  function boardArea(zoom: number): Bounds {
    const b = deps.sceneBounds()!;
    const titles = deps.titleReach?.(zoom) ?? { above: 0, around: 0 };
    const side = Math.max(FAR_PICTURE_REACH_PX, titles.around);
    const top = Math.max(side, titles.above);
    return wholeUnits({ minX: b.minX - side / zoom, minY: b.minY - top / zoom, maxX: b.maxX + side / zoom, maxY: b.maxY + side / zoom });
  }

  /** Sizes the pool's textures to the picture of the whole board about to be drawn, or stops. */
  function boardScreen(want: Shown | null): void {
    if (want?.kind !== "board") {
      TexturePool.removeScreen(BOARD_PICTURE_SCREEN);
      return;
    }
    // As PixiJS sizes the picture's texture: the area in whole world units, at the picture's resolution.
    const a = want.area;
    const w = Math.ceil((Math.ceil(a.maxX) - Math.floor(a.minX)) * want.resolution - 1e-6);
    const h = Math.ceil((Math.ceil(a.maxY) - Math.floor(a.minY)) * want.resolution - 1e-6);
    TexturePool.setScreenSize(BOARD_PICTURE_SCREEN, w, h, want.resolution);
  }

  /**
   * The picture this frame should show at a steady zoom: `quiet`, the layer has not changed for a few frames;
   * `panQuiet`, it changed only by a pan's own work.
   */
  function wanted(zoom: number, closerIn: boolean, v: Viewport, quiet: boolean, panQuiet: boolean): Shown | null {
    const resolution = zoom * deps.resolution();
    const { width, height } = deps.size();
    if ((zoom < FAR_PICTURE_MAX_ZOOM || closerIn) && fitsNow(zoom, closerIn)) {
      if (!quiet) return null;
      if (shown?.kind === "board" && shown.resolution === resolution) return shown;
      return { kind: "board", resolution, area: boardArea(zoom) };
    }
    if (!panQuiet || !deps.viewPicture?.()) return null;
    if (shown?.kind === "view" && shown.resolution === resolution && covers(shown.area, snapSlack(viewRect(v, width, height), zoom))) return shown;
    if (!(deps.allBuilt?.() ?? true)) return null;
    // The layer's offset falls as the view moves right or down over the board.
    const lead = lastOffset?.zoom === zoom ? { x: Math.sign(lastOffset.x - v.x), y: Math.sign(lastOffset.y - v.y) } : { x: 0, y: 0 };
    const area = viewPictureArea({ ...v, zoom }, width, height, deps.renderRect?.() ?? null, deps.resolution(), lead);
    return area ? { kind: "view", resolution, area } : null;
  }

  /** Whether the frames rested since the picture shown was taken: the next frame keeps it still. */
  let stillDue = false;

  /**
   * Runs once the frames have stopped for a while: a pan, a zoom or a settle is over. The pictures held for strip
   * retakes go, and the picture shown is to be kept still (without its multisampled buffer) after the next frame;
   * returns whether it is, and a frame is needed. Only then: while the layer changes or the view moves, pictures
   * are retaken often (a whole board dropped by a level-of-detail slice or a late build, a view past its margin),
   * and allocating the buffer again costs more than drawing.
   */
  function rest(): boolean {
    release();
    stillDue = !!shown && !shown.still;
    return stillDue;
  }

  /**
   * Runs once a frame, after the application drew it. Kept still between two frames instead, the picture's
   * multisampled buffer stayed resident (measured): the GL driver gives it back with a drawn frame.
   */
  function afterRender(): void {
    const group = content.renderGroup;
    if (!stillDue || !group || !shown || shown.still) return;
    stillDue = false;
    if (stiller === undefined) stiller = deps.still?.() ?? null;
    if (stiller?.still(group)) shown.still = true;
  }

  /** Runs at the start of a frame, before anything in it changes the layer. */
  function frameStart(): void {
    const group = content.renderGroup;
    pendingAtStart = !!group && renderGroupPending(group);
  }

  /** Runs once a frame, after everything else that frame changed and before the application draws it. */
  function beforeRender(): void {
    const group = content.renderGroup;
    if (!group) return;
    const v = deps.viewport();
    const zoom = content.scale.x;
    const steady = zoom === lastZoom && v.zoom === zoom;
    lastZoom = zoom;
    // Closer in, with few roots drawn, nothing is looked at: such a frame pays only for the comparisons here.
    const closerIn = zoom >= FAR_PICTURE_MAX_ZOOM && (deps.closerIn?.() ?? false);
    const pending = renderGroupPending(group);
    const relift = pending && steady && shown?.kind === "board" && (deps.liftedOnly?.() ?? false);
    quietFrames = !pending || relift ? quietFrames + 1 : 0;
    const panWork = pending && !pendingAtStart && (!ownPending(group) || (deps.chunksOnly?.() ?? false)) && (deps.panOnly?.() ?? false);
    panQuietFrames = !pending || panWork ? panQuietFrames + 1 : 0;
    let want = steady ? wanted(zoom, closerIn, v, quietFrames >= FAR_PICTURE_QUIET_FRAMES, panQuietFrames >= FAR_PICTURE_QUIET_FRAMES) : null;
    // Retaken over the board as it stands: lifted nodes put back where they were dropped may lie past the old area.
    if (relift && want === shown && want) {
      want = { kind: "board", resolution: want.resolution, area: boardArea(zoom) };
      patch = deps.liftedAreas?.() ?? null;
    }
    lastOffset = { x: v.x, y: v.y, zoom };
    // Whether the layer changed by nothing but the pan's own work in this frame, and no root changes by itself.
    const panOnlySoFar = () => steady && panQuietFrames > 0 && (deps.viewPicture?.() ?? false);
    if (kept && !panOnlySoFar()) release();
    // A picture still shown while the layer changes is dropped rather than redrawn: one that keeps changing
    // would otherwise be drawn twice every frame.
    if (want !== shown) show(group, want, !want && shown?.kind === "view" && panOnlySoFar());
    // Kept through a pan's work: that work is done now, undrawn, so that whatever is pending when the next
    // frame begins is a change from elsewhere.
    else if (shown && pending) for (const child of group.renderGroupChildren) if (renderGroupPending(child)) deps.settle?.(child);
    patch = null;
    place(v);
  }

  return {
    frameStart,
    beforeRender,
    rest,
    afterRender,
    showing: () => shown?.kind === "board",
    /** Whether a picture of the view (not the whole board) is shown. */
    showingView: () => shown?.kind === "view",
    /** Pictures taken since the board was opened. */
    takes: () => takes,
    /** Of those, retakes of the view that drew only strips. */
    stripTakes: () => stripTakes,
    /** Of those, retakes of the board's picture that drew only a patch. */
    patchTakes: () => patchTakes,
    /** Whether the picture shown is such a retake. */
    showingStrips: () => !!shown?.strips,
    /** Whether the picture shown is kept without its multisampled buffer. */
    showingStill: () => !!shown?.still,
    /** Whether a picture of the whole board would be taken after a few more quiet frames. */
    settling: () => {
      const zoom = content.scale.x;
      const closerIn = zoom >= FAR_PICTURE_MAX_ZOOM && (deps.closerIn?.() ?? false);
      return shown?.kind !== "board" && (zoom < FAR_PICTURE_MAX_ZOOM || closerIn) && fitsNow(zoom, closerIn);
    },
    drop(): void {
      if (content.renderGroup && shown) show(content.renderGroup, null);
      release();
      stillDue = false;
      lastZoom = Number.NaN;
      lastOffset = null;
      quietFrames = 0;
      takes = 0;
      stripTakes = 0;
      patchTakes = 0;
      patch = null;
    },
    dispose(): void {
      boardScreen(null);
      painter?.dispose();
      painter = null;
    },
  };
}
