// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import type { Bounds } from "../board/types";
import { Container, TexturePool } from "pixi.js";
import { CHUNK_LABEL } from "./rootStack";
import { MAX_STRIP_SHARE, chunksMeeting, keepPoolSize, onTexelGrid, planStrips } from "./viewStrips";

const box = (minX: number, minY: number, maxX: number, maxY: number): Bounds => ({ minX, minY, maxX, maxY });
const rect = (x: number, y: number, w: number, h: number) => ({ x, y, w, h });

describe("view strips", () => {
  it("copy the shared part at a whole-texel offset and draw only what the old picture did not show", () => {
    const old = box(0, 0, 1000, 600);
    // [new area, scale] → shared part in the old picture, in the new, strips (texels of the new picture)
    const table: [Bounds, number, ReturnType<typeof rect>, ReturnType<typeof rect>, ReturnType<typeof rect>[]][] = [
      // Panned right: one band on the right.
      [box(150, 0, 1150, 600), 1, rect(150, 0, 850, 600), rect(0, 0, 850, 600), [rect(850, 0, 150, 600)]],
      // Left and down: a band below across the whole width, one on the left beside the shared part.
      [box(-100, 40, 900, 640), 1, rect(0, 40, 900, 560), rect(100, 0, 900, 560), [rect(0, 560, 1000, 40), rect(0, 0, 100, 560)]],
      // Half a unit a texel: the same rectangles in twice the texels.
      [box(150, 0, 1150, 600), 2, rect(300, 0, 1700, 1200), rect(0, 0, 1700, 1200), [rect(1700, 0, 300, 1200)]],
      // Cut by the rendered rectangle on one side while it moves on the other.
      [box(100, 0, 1050, 500), 1, rect(100, 0, 900, 500), rect(0, 0, 900, 500), [rect(900, 0, 50, 500)]],
      // The same area: nothing to draw.
      [box(0, 0, 1000, 600), 1, rect(0, 0, 1000, 600), rect(0, 0, 1000, 600), []],
    ];
    for (const [next, scale, from, to, strips] of table) {
      const plan = planStrips(old, next, scale)!;
      const name = `${JSON.stringify(next)} ×${scale}`;
      expect({ from: plan.from, to: plan.to, strips: plan.strips }, name).toEqual({ from, to, strips });
      // The strips and the shared part tile the new picture.
      const texels = [to, ...strips].reduce((sum, r) => sum + r.w * r.h, 0);
      expect(texels, name).toBe((next.maxX - next.minX) * (next.maxY - next.minY) * scale * scale);
      // Each strip's world rectangle is where its texels lie.
      plan.strips.forEach((s, i) => expect(plan.stripAreas[i], name).toEqual(box(
        next.minX + s.x / scale, next.minY + s.y / scale, next.minX + (s.x + s.w) / scale, next.minY + (s.y + s.h) / scale,
      )));
    }
  });

  it("leave the retake whole when the pictures share nothing or the strips would be most of it", () => {
    const old = box(0, 0, 1000, 600);
    expect(planStrips(old, box(1000, 0, 2000, 600), 1)).toBeNull(); // touching only
    expect(planStrips(old, box(5000, 5000, 6000, 5600), 1)).toBeNull();
    expect(planStrips(old, box(1000 * MAX_STRIP_SHARE + 1, 0, 1000 * (1 + MAX_STRIP_SHARE) + 1, 600), 1)).toBeNull();
    expect(planStrips(old, box(1000 * MAX_STRIP_SHARE, 0, 1000 * (1 + MAX_STRIP_SHARE), 600), 1)).not.toBeNull();
  });

  it("put pictures at any scale on one texel grid from the world's origin, growing them outward", () => {
    for (const scale of [1, 0.83, 1.66, 0.0625, 3.7]) {
      const b = onTexelGrid(box(-123.456, 78.9, 987.65, 432.1), scale);
      for (const edge of [b.minX, b.minY, b.maxX, b.maxY]) expect(Math.abs(edge * scale - Math.round(edge * scale)), `${scale}`).toBeLessThan(1e-6);
      expect(b.minX <= -123.456 && b.minY <= 78.9 && b.maxX >= 987.65 && b.maxY >= 432.1).toBe(true);
      expect((-123.456 - b.minX) * scale).toBeLessThan(1);
      // A rectangle already on the grid stays as it is, whatever the rounding of its edges.
      expect(onTexelGrid(b, scale)).toEqual(b);
    }
  });

  it("draw into a strip the chunks holding a root near it and every group that is no chunk", () => {
    const chunk = () => new Container({ label: CHUNK_LABEL, isRenderGroup: true });
    const [near, far, sketch] = [chunk(), chunk(), new Container({ label: "sketch", isRenderGroup: true })];
    const root = new Container();
    near.addChild(root);
    far.addChild(new Container());
    const asked: Bounds[] = [];
    const draws = chunksMeeting((area) => (asked.push(area), [root, undefined]))(box(0, 0, 10, 10))!;
    expect(asked).toEqual([box(0, 0, 10, 10)]);
    expect([draws(near), draws(far), draws(sketch)]).toEqual([true, false, true]);
  });

  it("keep a picture's texture for the next picture of its size though the pool was emptied in between", () => {
    const want = { width: 2000, height: 1000, resolution: 1, antialias: true };
    const picture = TexturePool.getOptimalTexture(want);
    TexturePool.clear(true); // as the renderer does whenever the frames stop
    keepPoolSize(picture);
    TexturePool.returnTexture(picture);
    expect(TexturePool.getOptimalTexture(want)).toBe(picture);
    expect(picture.destroyed).toBe(false);
    // Without it the pool destroys what it is given back and makes a new one.
    TexturePool.clear(true);
    TexturePool.returnTexture(picture);
    expect(picture.destroyed).toBe(true);
    expect(TexturePool.getOptimalTexture(want)).not.toBe(picture);
    TexturePool.clear(true);
  });
});
