// @vitest-environment happy-dom
import { DefaultBatcher } from "pixi.js";
import { describe, expect, it } from "vitest";
import { type PackedBatcher, TRIM_MIN_BYTES, trimBatchesAfterBuilds, trimBatcher } from "./batchTrim";

/** A real batcher whose arrays grew to `floats` and `indices` once and now hold `usedFloats` and `usedIndices`. */
function grownBatcher(floats: number, indices: number, usedFloats: number, usedIndices: number) {
  const batcher = new DefaultBatcher({ maxTextures: 8 });
  const b = batcher as unknown as PackedBatcher;
  batcher.ensureAttributeBuffer(floats);
  batcher.ensureIndexBuffer(indices);
  for (let i = 0; i < usedFloats; i++) b.attributeBuffer.float32View[i] = i + 0.5;
  for (let i = 0; i < usedIndices; i++) b.indexBuffer[i] = (i * 7) % 70000;
  b.attributeSize = usedFloats;
  b.indexSize = usedIndices;
  // As after the last upload: each GPU copy as large as its array.
  b.geometry.buffers[0]._gpuData[1] = { byteLength: b.attributeBuffer.size };
  b.geometry.indexBuffer._gpuData[1] = { byteLength: b.indexBuffer.byteLength };
  return b;
}

describe("trimming draw batches", () => {
  it("cuts arrays far larger than their content down to it, keeps the content and remakes the GPU copies", () => {
    const b = grownBatcher(1_000_000, 1_000_000, 6_000, 9_000);
    const wide = b.indexBuffer.constructor;
    expect(trimBatcher(b)).toBe(true);
    expect(b.attributeBuffer.size).toBeLessThan(6_000 * 4 * 2);
    expect(b.attributeBuffer.size).toBeGreaterThanOrEqual(6_000 * 4);
    expect(b.indexBuffer.length).toBeLessThan(9_000 * 2);
    // A batch over many vertices keeps indices past 65,535, so the element type stays wide.
    expect(b.indexBuffer.constructor).toBe(wide);
    expect(Array.from(b.attributeBuffer.float32View.subarray(0, 3))).toEqual([0.5, 1.5, 2.5]);
    expect(b.attributeBuffer.float32View[5_999]).toBe(5_999.5);
    expect(b.indexBuffer[8_999]).toBe((8_999 * 7) % 70000);
    // What the GPU is given next is the new arrays, uploaded at their own size.
    expect((b.geometry.buffers[0] as unknown as { data: Float32Array }).data).toBe(b.attributeBuffer.float32View);
    expect((b.geometry.indexBuffer as unknown as { data: Uint32Array }).data).toBe(b.indexBuffer);
    expect(b.geometry.buffers[0]._gpuData[1]!.byteLength).toBe(0);
    expect(b.geometry.indexBuffer._gpuData[1]!.byteLength).toBe(0);
  });

  it.each([
    ["content over half the room", 1_000_000, 1_000_000, 600_000, 600_000],
    ["small arrays", TRIM_MIN_BYTES / 8, TRIM_MIN_BYTES / 8, 10, 10],
  ])("leaves %s as they are", (_, floats, indices, usedFloats, usedIndices) => {
    const b = grownBatcher(floats, indices, usedFloats, usedIndices);
    const [attributes, index] = [b.attributeBuffer, b.indexBuffer];
    expect(trimBatcher(b)).toBe(false);
    expect(b.attributeBuffer).toBe(attributes);
    expect(b.indexBuffer).toBe(index);
    expect(b.geometry.buffers[0]._gpuData[1]!.byteLength).toBe(attributes.size);
  });

  it("trims the batchers of each draw list the renderer rebuilds, after the list is packed", () => {
    const b = grownBatcher(1_000_000, 1_000_000, 6_000, 9_000);
    const sizes: number[] = [];
    const pipe = { _activeBatches: { default: b }, buildEnd: () => void sizes.push(b.attributeBuffer.size) };
    trimBatchesAfterBuilds({ renderPipes: { batch: pipe } } as never);
    pipe.buildEnd();
    expect(sizes[0]).toBeGreaterThan(1_000_000);
    expect(b.attributeBuffer.size).toBeLessThan(6_000 * 4 * 2);
  });
});
