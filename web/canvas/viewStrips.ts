// A picture of the view retaken by its strips: the part the old picture shares with the new one is copied across,
// texel for texel, and only what the old one did not show is drawn.
//
// Drawing the layer into a multisampled picture is the costliest frame of a pan over a dense board under software
// GL, and a pan retakes the picture each time it reaches the margin, though most of the new picture was in the
// old one. Both pictures lie on one grid of texels (world units times the picture's scale, from the world's
// origin), so the shared part sits in the new picture at a whole-texel offset and copying it gives the pixels a
// new drawing would. The strips are drawn with the scissor set to them: a pixel inside a strip gets every sample
// of every node over it, as in a whole drawing, and nothing drawn there reaches a copied pixel (drawing over a
// resolved pixel would blend a node's edge into it a second time).
//
// The picture is only ever kept while nothing on the board changed (see farPicture), so what is copied is what
// a drawing would show.

import {
  CLEAR, Matrix, RendererType, TexturePool, type Container, type Renderer, type RenderGroup, type Texture,
} from "pixi.js";
import type { Bounds } from "../board/types";
import { CHUNK_LABEL } from "./rootStack";
import { rectMinus } from "./spatial/bounds";

/** A rectangle of texels, x and y from the picture's top left. */
export interface TexelRect {
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface StripPlan {
  /** The shared part in the old picture. */
  from: TexelRect;
  /** Where it goes in the new one (same size). */
  to: TexelRect;
  /** What only the new picture shows, in its texels: drawn afresh. */
  strips: TexelRect[];
  /** The strips' world rectangles, to choose what is worth drawing into them. */
  stripAreas: Bounds[];
}

/**
 * Above this share of the new picture drawn afresh, a whole retake costs about as much: every strip runs the
 * layer's drawing once (scissored), and the copy is not free.
 */
export const MAX_STRIP_SHARE = 0.75;

/** The rectangle grown outward to whole texels of a grid of `scale` texels per world unit, from the origin. */
export function onTexelGrid(b: Bounds, scale: number): Bounds {
  return {
    minX: Math.floor(b.minX * scale + 1e-6) / scale,
    minY: Math.floor(b.minY * scale + 1e-6) / scale,
    maxX: Math.ceil(b.maxX * scale - 1e-6) / scale,
    maxY: Math.ceil(b.maxY * scale - 1e-6) / scale,
  };
}

/** The rectangle in texels of the grid of `scale` texels per world unit. */
const texels = (b: Bounds, scale: number): Bounds => ({
  minX: Math.round(b.minX * scale), minY: Math.round(b.minY * scale), maxX: Math.round(b.maxX * scale), maxY: Math.round(b.maxY * scale),
});

const texelArea = (r: Bounds) => (r.maxX - r.minX) * (r.maxY - r.minY);

/**
 * How a picture of `next` is made from one of `old`, both on the texel grid of `scale`: null when they share
 * nothing or the strips would cover more than MAX_STRIP_SHARE of it.
 */
export function planStrips(old: Bounds, next: Bounds, scale: number): StripPlan | null {
  const o = texels(old, scale);
  const n = texels(next, scale);
  const s: Bounds = { minX: Math.max(o.minX, n.minX), minY: Math.max(o.minY, n.minY), maxX: Math.min(o.maxX, n.maxX), maxY: Math.min(o.maxY, n.maxY) };
  if (s.minX >= s.maxX || s.minY >= s.maxY) return null;
  const spans = rectMinus(n, s);
  if (spans.reduce((sum, r) => sum + texelArea(r), 0) > MAX_STRIP_SHARE * texelArea(n)) return null;
  const rel = (r: Bounds, at: Bounds): TexelRect => ({ x: r.minX - at.minX, y: r.minY - at.minY, w: r.maxX - r.minX, h: r.maxY - r.minY });
  return {
    from: rel(s, o),
    to: rel(s, n),
    strips: spans.map((r) => rel(r, n)),
    stripAreas: spans.map((r) => ({ minX: r.minX / scale, minY: r.minY / scale, maxX: r.maxX / scale, maxY: r.maxY / scale })),
  };
}

/** PixiJS 8's texture pool inside; revisit when upgrading. */
interface PoolInternals {
  _poolKey: Record<number, number>;
  _buckets: Map<number, Texture[]>;
}

/**
 * Keeps PixiJS's pool ready to take back a picture's texture and hand it out for the next picture of its size,
 * instead of a new one: the renderer empties the pool whenever the frames stop (between any two frames of a pan),
 * and the pool destroys a texture given back to a size it no longer holds, so every retake would allocate its
 * texture and multisampled buffer anew (more than drawing a picture costs under software GL). Does nothing for a
 * texture that never came from the pool.
 */
export function keepPoolSize(texture: Texture): void {
  const pool = TexturePool as unknown as PoolInternals;
  const key = pool._poolKey[texture.uid];
  if (key !== undefined && !pool._buckets.has(key)) pool._buckets.set(key, []);
}

/** PixiJS 8's internals a strip retake works with; revisit when upgrading. */
interface GroupInternals {
  texture: Texture | null;
  _textureBounds: { x: number; y: number };
  instructionSet: { instructions: { renderPipeId: string }[]; instructionSize: number };
}
interface GlTarget {
  msaa: boolean;
  framebuffer: WebGLFramebuffer;
  resolveTargetFramebuffer: WebGLFramebuffer;
}
interface GlInternals {
  gl: WebGL2RenderingContext;
  context: { webGLVersion: number };
  renderPipes: Record<string, { execute(instruction: unknown): void }>;
  renderTarget: {
    push(options: { target: Texture; clear: CLEAR; frame: unknown }): void;
    pop(): void;
    clear(target: undefined, clear: CLEAR, color: number[]): void;
    getRenderTarget(texture: Texture): unknown;
    getGpuRenderTarget(target: unknown): GlTarget;
  };
  globalUniforms: { push(options: { worldTransformMatrix: Matrix; worldColor: number; offset: { x: number; y: number } }): void; pop(): void };
}

/**
 * Which render groups under the layer are worth drawing into a strip: those with a node whose box meets `area`
 * (world units, the strip grown by how far a node's drawing reaches past its box), or null for all.
 */
export type ChunkFilter = (area: Bounds) => ((group: Container) => boolean) | null;

/**
 * The chunks of roots (see rootStack) holding a root that `rootsNear` gives for the area; render groups that are
 * no chunk are always drawn.
 */
export function chunksMeeting(rootsNear: (area: Bounds) => (Container | undefined)[]): ChunkFilter {
  return (area) => {
    const meet = new Set<Container>();
    for (const root of rootsNear(area)) if (root?.parent) meet.add(root.parent);
    return (group) => group.label !== CHUNK_LABEL || meet.has(group);
  };
}

export interface StripPainter {
  /**
   * Takes `group`'s current picture out of PixiJS's hands (which would give it back to its pool as soon as the
   * group is drawn anew), to copy from later. Gives back one held before. Returns false when it has no picture.
   */
  hold(group: RenderGroup): boolean;
  /**
   * Makes the next drawing of `group`'s picture a strip retake by `plan`, from the picture held. The group must
   * be about to be drawn into a new picture. Returns false when no picture is held.
   */
  prepare(group: RenderGroup, plan: StripPlan, chunks?: ChunkFilter): boolean;
  /** Gives back every texture it holds: the picture held, one a prepared retake did not draw from, the spare. */
  release(): void;
  dispose(): void;
}

interface Pending {
  group: RenderGroup;
  old: Texture;
  plan: StripPlan;
  chunks?: ChunkFilter;
}

/**
 * Paints strip retakes through the renderer's render-group pipe, in the frame's own render. Null where the
 * renderer is not WebGL 2 (its framebuffer copies are needed).
 */
export function createStripPainter(renderer: Renderer): StripPainter | null {
  if (renderer.type !== RendererType.WEBGL) return null;
  const r = renderer as unknown as GlInternals;
  if (r.context.webGLVersion < 2) return null;
  const pipe = r.renderPipes.renderGroup;
  const execute = pipe.execute;
  let pending: Pending | null = null;
  let held: Texture | null = null;
  /** The picture a strip retake copied from: the next one is drawn into it rather than into a new texture. */
  let spare: Texture | null = null;
  const giveBack = (t: Texture | null | undefined) => {
    if (!t) return;
    keepPoolSize(t);
    TexturePool.returnTexture(t);
  };
  const release = () => {
    for (const t of [pending?.old, held, spare]) giveBack(t);
    pending = null;
    held = null;
    spare = null;
  };

  function paint({ group, old, plan, chunks }: Pending): void {
    const g = group as unknown as GroupInternals;
    const texture = g.texture!;
    const { gl, renderTarget } = r;
    renderTarget.push({ target: texture, clear: CLEAR.NONE, frame: texture.frame });
    r.globalUniforms.push({
      worldTransformMatrix: new Matrix().translate(-g._textureBounds.x, -g._textureBounds.y), worldColor: 0xffffffff, offset: { x: 0, y: 0 },
    });
    const target = renderTarget.getGpuRenderTarget(renderTarget.getRenderTarget(texture));
    const source = renderTarget.getGpuRenderTarget(renderTarget.getRenderTarget(old));
    // The shared part first: a strip inside it (a patch of a picture retaken over itself) is resolved over it after.
    gl.bindFramebuffer(gl.READ_FRAMEBUFFER, source.resolveTargetFramebuffer);
    gl.bindFramebuffer(gl.DRAW_FRAMEBUFFER, target.resolveTargetFramebuffer);
    const { from, to } = plan;
    gl.blitFramebuffer(from.x, from.y, from.x + from.w, from.y + from.h, to.x, to.y, to.x + to.w, to.y + to.h, gl.COLOR_BUFFER_BIT, gl.NEAREST);
    // The binding the render-target system recorded for this target.
    gl.bindFramebuffer(gl.FRAMEBUFFER, target.framebuffer);
    const { instructions, instructionSize } = g.instructionSet;
    gl.enable(gl.SCISSOR_TEST);
    plan.strips.forEach((s, i) => {
      gl.scissor(s.x, s.y, s.w, s.h);
      renderTarget.clear(undefined, CLEAR.COLOR, [0, 0, 0, 0]);
      const draws = chunks?.(plan.stripAreas[i]) ?? null;
      for (let k = 0; k < instructionSize; k++) {
        const instruction = instructions[k];
        // A chunk of roots none of which reaches the strip is left out: its vertices would all be clipped.
        if (draws && instruction.renderPipeId === "renderGroup" && !draws((instruction as unknown as RenderGroup).root)) continue;
        r.renderPipes[instruction.renderPipeId].execute(instruction);
      }
    });
    gl.disable(gl.SCISSOR_TEST);
    if (target.msaa) {
      // Only the strips are resolved: the rest of the multisampled buffer holds an older picture.
      gl.bindFramebuffer(gl.DRAW_FRAMEBUFFER, target.resolveTargetFramebuffer);
      gl.bindFramebuffer(gl.READ_FRAMEBUFFER, target.framebuffer);
      for (const s of plan.strips) gl.blitFramebuffer(s.x, s.y, s.x + s.w, s.y + s.h, s.x, s.y, s.x + s.w, s.y + s.h, gl.COLOR_BUFFER_BIT, gl.NEAREST);
      gl.bindFramebuffer(gl.FRAMEBUFFER, target.framebuffer);
    }
    renderTarget.pop();
    r.globalUniforms.pop();
  }

  pipe.execute = function (this: unknown, group: unknown) {
    const p = pending;
    if (p && p.group === group) {
      pending = null;
      const rg = group as RenderGroup;
      if (rg.isRenderable && rg.isCachedAsTexture && rg.textureNeedsUpdate && (rg as unknown as GroupInternals).texture) {
        paint(p);
        rg.textureNeedsUpdate = false;
      }
      giveBack(spare);
      spare = p.old;
    }
    execute.call(pipe, group);
  };

  return {
    hold(group) {
      giveBack(held);
      const g = group as unknown as GroupInternals;
      held = g.texture;
      g.texture = null;
      return !!held;
    },
    prepare(group, plan, chunks) {
      if (!held) return false;
      giveBack(pending?.old);
      pending = { group, old: held, plan, chunks };
      held = null;
      // Where PixiJS, about to draw the new picture, takes its texture from.
      giveBack(spare);
      spare = null;
      return true;
    },
    release,
    dispose() {
      release();
      pipe.execute = execute;
    },
  };
}
