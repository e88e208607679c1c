// What the canvas's textures hold in GL memory, for the memory probe: the textures uploaded (and, for the
// antialiased ones drawn into, their multisampled buffers) and the idle ones PixiJS's pool keeps for reuse.
// Under software GL each is ordinary process memory, so these sizes show up in a reading of the web process.

import { TexturePool, type Renderer, type Texture, type TextureSource } from "pixi.js";

/** PixiJS 8's texture internals a census reads; revisit when upgrading. */
interface GlTextureInternals {
  texture?: {
    _managedTextures?: { items: Record<number, TextureSource | null> };
  };
}
interface GlBufferInternals {
  buffer?: {
    _managedBuffers?: { items: Record<number, { data?: ArrayBufferView | null } | null> };
  };
}
interface PoolInternals {
  _buckets: Map<number, Texture[]>;
}

/** Samples of a multisampled buffer per texel (PixiJS asks for four). */
const SAMPLES = 4;
const MB = 1024 * 1024;

export interface TextureCensus {
  /** Textures uploaded to GL and the megabytes they take (four bytes a texel). */
  live: number;
  liveMb: number;
  /** Of those, the antialiased ones and the megabytes of their multisampled buffers beside them. */
  multisampled: number;
  multisampledMb: number;
  /** Idle textures the pool keeps, and their megabytes (counted in `live` once uploaded). */
  pooled: number;
  pooledMb: number;
  /** The largest live textures, "W×H" with "×4" for a multisampled one, largest first (at most eight). */
  largest: string[];
  /**
   * Vertex and index buffers uploaded to GL and the megabytes of their data (held twice: by the buffer and by GL),
   * those of meshes already destroyed included until PixiJS's collector lets go of them.
   */
  buffers: number;
  buffersMb: number;
}

const texelMb = (s: { pixelWidth: number; pixelHeight: number }) => (s.pixelWidth * s.pixelHeight * 4) / MB;

export function textureCensus(renderer: Renderer | undefined): TextureCensus {
  const census: TextureCensus = { live: 0, liveMb: 0, multisampled: 0, multisampledMb: 0, pooled: 0, pooledMb: 0, largest: [], buffers: 0, buffersMb: 0 };
  const sizes: { mb: number; name: string }[] = [];
  const items = (renderer as GlTextureInternals | undefined)?.texture?._managedTextures?.items ?? {};
  for (const source of Object.values(items)) {
    if (!source) continue;
    const mb = texelMb(source);
    census.live++;
    census.liveMb += mb;
    // A buffer exists only once the texture was drawn into; an antialiased pooled texture always is.
    const msaa = source.antialias && !!(source._gpuData[renderer!.uid] as { msaaRenderBuffer?: unknown } | undefined)?.msaaRenderBuffer;
    if (msaa) {
      census.multisampled++;
      census.multisampledMb += mb * SAMPLES;
    }
    sizes.push({ mb: msaa ? mb * (1 + SAMPLES) : mb, name: `${source.pixelWidth}×${source.pixelHeight}${msaa ? "×4" : ""}` });
  }
  for (const bucket of (TexturePool as unknown as PoolInternals)._buckets.values()) {
    for (const t of bucket) {
      census.pooled++;
      census.pooledMb += texelMb(t.source);
    }
  }
  census.largest = sizes.sort((a, b) => b.mb - a.mb).slice(0, 8).map((s) => s.name);
  for (const buffer of Object.values((renderer as GlBufferInternals | undefined)?.buffer?._managedBuffers?.items ?? {})) {
    if (!buffer) continue;
    census.buffers++;
    census.buffersMb += (buffer.data?.byteLength ?? 0) / MB;
  }
  return census;
}
