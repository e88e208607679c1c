import { inflateSync } from "fflate";
import { describe, expect, it } from "vitest";

import { canonicalJson, crc32, joinedBytes } from "./hash";
import { deflatedParts, sceneEntryParts } from "./sceneEntry";
import type { Scene } from "./types";

const dec = new TextDecoder();

/** Nodes whose text the canonical writer takes its slow and its fast ways for: odd numbers, text, keys, nesting. */
function oddScene(count: number): Scene {
  const nodes = [];
  for (let i = 0; i < count; i++) {
    nodes.push({
      zIndex: i, type: i % 3 === 0 ? "sticky" : "shape", id: `n_${i}`, x: i * 0.1, y: -i / 3, width: 1e21 + i, height: 5e-7,
      props: { text: `ü ${i} "q" \u2028 😀`, b: [1, null, { z: 1, a: [] }], a: i % 2 === 0 ? undefined : true, "10": 1, "9": 2 },
    });
  }
  return { nodes, version: 1, extra: { k: "v" } } as unknown as Scene;
}

describe("a scene's entry written in slices", () => {
  it.each([
    ["in one go", undefined, 1],
    ["a slice of 64 nodes per pause", 0, 4],
  ])("%s, joins to the canonical text and line end", async (_name, sliceMs, slices) => {
    const scene = oddScene(200);
    let pauses = 0;
    const pause = sliceMs === undefined ? undefined : async () => void pauses++;
    const parts = await sceneEntryParts(scene, pause, sliceMs);
    expect(dec.decode(joinedBytes(parts))).toBe(canonicalJson(scene) + "\n");
    // The head, the slices and the tail.
    expect(parts).toHaveLength(slices + 2);
    expect(pauses).toBe(slices - 1);
  });

  it("writes an empty scene and one whose nodes are no list as the canonical text", async () => {
    for (const scene of [{ version: 1, nodes: [] }, { version: 1, nodes: "x" }] as unknown as Scene[]) {
      expect(dec.decode(joinedBytes(await sceneEntryParts(scene, async () => undefined, 0)))).toBe(canonicalJson(scene) + "\n");
    }
  });

  it("deflates the parts into an entry that inflates to them, with their CRC and size", async () => {
    const parts = await sceneEntryParts(oddScene(300), async () => undefined, 0);
    let pauses = 0;
    const entry = await deflatedParts(parts, async () => void pauses++, 0);
    const whole = joinedBytes(parts);
    expect(inflateSync(entry.data)).toEqual(whole);
    expect(entry).toMatchObject({ method: 8, crc: crc32(whole), size: whole.length });
    expect(pauses).toBe(parts.length);
  });
});
