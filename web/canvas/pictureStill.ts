// A picture kept without the multisampled buffer it was drawn through.
//
// A picture is drawn multisampled, as the canvas draws the layer live, so that edges look the same either way; the
// samples are then resolved into the picture's texture, and from there on only the texture is read. Under
// software GL the multisampled buffer takes four times the texture's memory, and the pool rounds a picture up to
// a power of two on each side: the whole board at the fit zoom (1,536 × 1,056 texels with its margin) holds a
// 2,048 × 2,048 texture and a 64 MB buffer beside it. A picture only shown while the frames rest needs neither:
// its texels are copied into a plain texture of exactly its size, which takes its place, and the multisampled one
// is let go. The next take draws into a multisampled texture again.

import { RendererType, TexturePool, type Renderer, type RenderGroup, type Texture } from "pixi.js";

/** PixiJS 8's texture pool inside; revisit when upgrading. */
interface PoolInternals {
  _getTexture(textureWidth: number, textureHeight: number, options: {
    width: number; height: number; resolution: number; antialias: boolean; scaleMode: string;
  }): Texture;
  _poolKey: Record<number, number>;
  _poolStyle: Record<number, unknown>;
}

/** PixiJS 8's WebGL internals a still works with; revisit when upgrading. */
interface GlInternals {
  gl: WebGL2RenderingContext;
  context: { webGLVersion: number };
  renderTarget: {
    getRenderTarget(texture: Texture): unknown;
    getGpuRenderTarget(target: unknown): { framebuffer: WebGLFramebuffer; resolveTargetFramebuffer: WebGLFramebuffer };
    resetState(): void;
  };
}

/** The texels a picture's frame covers, on each axis, as the pool sized its request. */
export function stillSize(texture: Texture): { width: number; height: number } {
  const res = texture.source._resolution;
  return { width: Math.ceil(texture.frame.width * res - 1e-6), height: Math.ceil(texture.frame.height * res - 1e-6) };
}

/**
 * A plain texture from the pool, exactly `width` × `height` texels, with the frame and resolution of `like`: drawn
 * in its place, it samples the same texels at the same places. Given back to the pool as any picture is.
 */
export function plainLike(like: Texture, width: number, height: number): Texture {
  return (TexturePool as unknown as PoolInternals)._getTexture(width, height, {
    width: like.frame.width, height: like.frame.height, resolution: like.source._resolution, antialias: false, scaleMode: like.source.scaleMode,
  });
}

/** Destroys a texture from the pool now, rather than keeping it idle until the pool is next emptied. */
export function destroyPooled(texture: Texture): void {
  const pool = TexturePool as unknown as PoolInternals;
  delete pool._poolKey[texture.uid];
  delete pool._poolStyle[texture.uid];
  texture.destroy(true);
}

export interface PictureStill {
  /**
   * Puts a plain copy of `group`'s picture in its place and destroys the multisampled one. Only between frames,
   * after the one that drew the picture. Returns false when the group has no multisampled picture drawn.
   */
  still(group: RenderGroup): boolean;
}

/** Null where the renderer is not WebGL 2 (its framebuffer copies are needed). */
export function createPictureStill(renderer: Renderer): PictureStill | null {
  if (renderer.type !== RendererType.WEBGL) return null;
  const r = renderer as unknown as GlInternals;
  if (r.context.webGLVersion < 2) return null;
  return {
    still(group) {
      const g = group as unknown as { texture: Texture | null };
      const drawn = g.texture;
      if (!drawn || !drawn.source.antialias || !group.isCachedAsTexture || group.textureNeedsUpdate) return false;
      const { width, height } = stillSize(drawn);
      const plain = plainLike(drawn, width, height);
      const { gl, renderTarget } = r;
      const from = renderTarget.getGpuRenderTarget(renderTarget.getRenderTarget(drawn));
      const to = renderTarget.getGpuRenderTarget(renderTarget.getRenderTarget(plain));
      // The resolved texels, row for row: both textures hold the picture from their first texel.
      gl.bindFramebuffer(gl.READ_FRAMEBUFFER, from.resolveTargetFramebuffer);
      gl.bindFramebuffer(gl.DRAW_FRAMEBUFFER, to.framebuffer);
      gl.blitFramebuffer(0, 0, width, height, 0, 0, width, height, gl.COLOR_BUFFER_BIT, gl.NEAREST);
      gl.bindFramebuffer(gl.FRAMEBUFFER, null);
      // The binding PixiJS recorded is no longer the one bound.
      renderTarget.resetState();
      g.texture = plain;
      // The parent's drawing of the picture names its texture and is rebuilt for the new one.
      if (group.renderGroupParent) group.renderGroupParent.structureDidChange = true;
      destroyPooled(drawn);
      return true;
    },
  };
}
