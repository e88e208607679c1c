import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { setAssetLoader, resetAssetLoader } from "./assetStore";
import {
  type DecodedImage,
  imageAssetStatus,
  imageCacheStats,
  limitLiveAssetOwners,
  measureImageAsset,
  requestImageTexture,
  resetTextureCache,
  setActiveAssetOwner,
  setImageDecoder,
  setOwnerAssets,
} from "./textureCache";

// Fake pictures: the first two bytes are the size in units of 1,024 pixels a side (so 8 × 8 is 256 MiB).
const bytesFor = (k: number) => new Uint8Array([k, k]);
const destroyed: string[] = [];
function fakeDecoder(bytes: Uint8Array): Promise<DecodedImage> {
  if (bytes[0] === 0) return Promise.reject(new Error("bad picture"));
  const side = bytes[0] * 1024;
  const texture = { destroy: () => void destroyed.push(String(bytes[0])) };
  return Promise.resolve({ kind: "static", width: side, height: side, textures: [texture] });
}

async function decode(id: string, k: number) {
  requestImageTexture(id, bytesFor(k), "image/png", ".png");
  await measureImageAsset(id, bytesFor(k), "image/png", ".png");
}

beforeEach(() => {
  resetTextureCache();
  resetAssetLoader();
  setAssetLoader(null);
  setImageDecoder(fakeDecoder);
  destroyed.length = 0;
});
afterEach(() => vi.useRealTimers());

describe("texture cache", () => {
  test("status texts and the missing-asset error that bytes later mend", async () => {
    expect(imageAssetStatus("img_a")).toBe("none");
    requestImageTexture("img_a", null, "image/png", ".png");
    expect(imageAssetStatus("img_a")).toBe("error:missing asset");
    await decode("img_a", 1);
    expect(imageAssetStatus("img_a")).toBe("ready:static:1024x1024");
    await expect(measureImageAsset("img_b", new Uint8Array([0]), "image/png", ".png")).rejects.toThrow("bad picture");
    expect(imageAssetStatus("img_b")).toBe("error:bad picture");
  });

  test("a lazy loader's bytes are decoded on request", async () => {
    setAssetLoader(async (id) => (id === "img_l" ? bytesFor(2) : null));
    requestImageTexture("img_l", null, "image/png", ".png");
    expect(imageAssetStatus("img_l")).toBe("loading");
    await vi.waitFor(() => expect(imageAssetStatus("img_l")).toBe("ready:static:2048x2048"));
    requestImageTexture("img_none", null, "image/png", ".png");
    await vi.waitFor(() => expect(imageAssetStatus("img_none")).toBe("error:missing asset"));
  });

  test("the budget evicts least recently used first and never the board on screen", async () => {
    setOwnerAssets("tab1", ["img_1", "img_2"]);
    setOwnerAssets("tab2", ["img_3", "img_4"]);
    setActiveAssetOwner("tab1");
    await decode("img_3", 6); // 144 MiB each, tab2
    await decode("img_4", 6);
    await decode("img_1", 8); // 256 MiB each, tab1 (on screen)
    await decode("img_2", 8);
    // 800 MiB in all: tab2's pictures go, oldest first, until it fits.
    expect(imageAssetStatus("img_3")).toBe("none");
    expect(imageAssetStatus("img_4")).toBe("none");
    expect(imageAssetStatus("img_1")).toMatch(/^ready/);
    expect(imageCacheStats().bytes).toBeLessThanOrEqual(imageCacheStats().limit);
    // The board on screen alone over the limit stays whole.
    setOwnerAssets("tab1", ["img_1", "img_2", "img_5"]);
    await decode("img_5", 8);
    expect(["img_1", "img_2", "img_5"].map(imageAssetStatus).every((s) => s.startsWith("ready"))).toBe(true);
  });

  test("textures of at most three boards stay live; the one on screen is kept", async () => {
    for (const n of [1, 2, 3, 4]) {
      setOwnerAssets(`tab${n}`, [`img_${n}`]);
      await decode(`img_${n}`, 1);
    }
    limitLiveAssetOwners(["tab1", "tab2", "tab3", "tab4"], "tab1", 3);
    expect(["img_1", "img_2", "img_3", "img_4"].map(imageAssetStatus)).toEqual(["ready:static:1024x1024", "none", "ready:static:1024x1024", "ready:static:1024x1024"]);
    expect(destroyed).toHaveLength(1);
  });
});
