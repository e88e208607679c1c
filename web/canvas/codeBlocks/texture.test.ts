// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import type { BoardNode } from "../../board/types";
import { codeTextureScale, createCodeTextureCache, type TexturePainter } from "./texture";

function code(text: string, width = 300, height = 200): BoardNode {
  return { id: "code_1", type: "code", x: 0, y: 0, width, height, rotation: 0, zIndex: 0, props: { text, language: "text" } } as BoardNode;
}

describe("code picture scale", () => {
  it.each([
    [300, 200, 0.4, 1, 1],
    [300, 200, 1, 2, 2],
    [300, 200, 3.2, 1, 3.5],
    [300, 200, 30, 2, 16],
    [4000, 4000, 2, 2, Math.sqrt(25_165_824 / 16_000_000)],
    [20_000, 20_000, 0.1, 1, 1],
  ])("%d × %d at zoom %d, pixel ratio %d → %d", (w, h, zoom, dpr, scale) => {
    expect(codeTextureScale(w, h, zoom, dpr)).toBeCloseTo(scale, 6);
  });
});

interface FakeTexture {
  name: string;
  destroyed: boolean;
}

function setUp(limits = { count: 3, bytes: 1e9 }) {
  const painted: string[] = [];
  const painter: TexturePainter<FakeTexture> = {
    paint(node, scale) {
      const name = `${String(node.props.text)}@${scale}`;
      painted.push(name);
      return { texture: { name, destroyed: false }, bytes: Math.ceil(node.width * scale) * Math.ceil(node.height * scale) * 4 };
    },
    fallback: { name: "white", destroyed: false },
    destroy: (t) => void (t.destroyed = true),
  };
  return { cache: createCodeTextureCache(painter, limits), painted };
}

describe("code picture cache", () => {
  it("shares one picture per block, zoom step and scroll", () => {
    const { cache, painted } = setUp();
    const a = cache.acquire(code("a"), 1, 1, 0, false);
    expect(cache.acquire(code("a"), 0.9, 1, 0.2, false)).toBe(a);
    expect(cache.acquire(code("a"), 1.2, 1, 0, false)).not.toBe(a);
    expect(cache.acquire(code("a"), 1, 1, 10, false)).not.toBe(a);
    expect(painted).toEqual(["a@1", "a@1.5", "a@1"]);
  });

  it("drops the oldest pictures beyond the bounds, but never one still shown", () => {
    const { cache } = setUp();
    const shown = cache.acquire(code("a"), 1, 1, 0, false);
    const b = cache.acquire(code("b"), 1, 1, 0, false);
    cache.release(b);
    cache.acquire(code("c"), 1, 1, 0, false);
    const d = cache.acquire(code("d"), 1, 1, 0, false);
    // "a" is the oldest but still shown: "b" goes.
    expect(shown.destroyed).toBe(false);
    expect(b.destroyed).toBe(true);
    expect(cache.stats().count).toBe(3);
    // Everything shown: the cache runs over its count rather than take a picture away.
    const e = cache.acquire(code("e"), 1, 1, 0, false);
    expect(cache.stats().count).toBe(4);
    cache.release(shown);
    expect(shown.destroyed).toBe(true);
    expect([d, e].some((t) => t.destroyed)).toBe(false);
    // A picture held twice stays until both let go.
    const again = cache.acquire(code("d"), 1, 1, 0, false);
    cache.release(again);
    cache.acquire(code("f"), 1, 1, 0, false);
    expect(d.destroyed).toBe(false);
  });

  it("bounds the bytes as well", () => {
    const { cache } = setUp({ count: 36, bytes: 2 * 300 * 200 * 4 });
    const a = cache.acquire(code("a"), 1, 1, 0, false);
    cache.release(a);
    const b = cache.acquire(code("b"), 1, 1, 0, false);
    cache.release(b);
    cache.acquire(code("c"), 1, 1, 0, false);
    expect([a.destroyed, b.destroyed]).toEqual([true, false]);
    expect(cache.stats().bytes).toBe(2 * 300 * 200 * 4);
  });
});
