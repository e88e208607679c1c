// What the GPU would be given for a graphic's geometry, without a GPU: its triangles and the box their corners span.
import { type GraphicsContext, buildContextBatches } from "pixi.js";

export function tessellate(context: GraphicsContext): { triangles: number; minX: number; minY: number; maxX: number; maxY: number } {
  const data = { geometryData: { vertices: [] as number[], uvs: [] as number[], indices: [] as number[] }, batches: [] };
  buildContextBatches(context, data as never);
  const v = data.geometryData.vertices;
  const box = { minX: Infinity, minY: Infinity, maxX: -Infinity, maxY: -Infinity };
  for (let i = 0; i < v.length; i += 2) {
    box.minX = Math.min(box.minX, v[i]);
    box.maxX = Math.max(box.maxX, v[i]);
    box.minY = Math.min(box.minY, v[i + 1]);
    box.maxY = Math.max(box.maxY, v[i + 1]);
  }
  return { triangles: data.geometryData.indices.length / 3, ...box };
}
