import type { WebGLRenderer } from "pixi.js";
import { describe, expect, it } from "vitest";
import { finishCounter, finishLongFrames } from "./glFinish";

describe("waiting inside long frames", () => {
  it.each<[string, number[], boolean[]]>([
    ["a frame of small draws", [6, 6, 6, 6, 6, 6], [false, false, false, false, false, false]],
    ["large draws: once they add up, and again after as many", [100, 100, 100, 100, 100, 100], [false, false, true, false, false, true]],
    ["one huge draw", [1000, 10], [true, false]],
  ])("%s", (_what, draws, waits) => {
    const counter = finishCounter(250);
    expect(draws.map((n) => counter.drawn(n))).toEqual(waits);
  });

  it("starts counting again with each frame", () => {
    const counter = finishCounter(250);
    const frame = () => [100, 100].map((n) => counter.drawn(n));
    expect(frame()).toEqual([false, false]);
    counter.frameEnd();
    expect(frame()).toEqual([false, false]);
    // Without the frame's end between them, the third pair adds up.
    expect(frame()).toEqual([true, false]);
  });

  it("waits on the renderer's own context after the draw that calls for it, counting what PixiJS draws", () => {
    const calls: string[] = [];
    let postrender: (() => void) | undefined;
    const geometry = {
      _activeGeometry: undefined as object | undefined,
      draw: (_topology: unknown, size?: number) => void calls.push(`draw ${size ?? "all"}`),
    };
    const renderer = {
      geometry,
      gl: { finish: () => void calls.push("finish") },
      runners: { postrender: { add: (r: { postrender: () => void }) => void (postrender = r.postrender) } },
    };
    finishLongFrames(renderer as unknown as WebGLRenderer, finishCounter(250));
    const indexed = (n: number) => ({ indexBuffer: { data: new Uint16Array(n) }, indexCount: 0, vertexCount: 4 });
    const draw = (bound: object, size?: number) => {
      geometry._activeGeometry = bound;
      geometry.draw("triangle-list", size);
    };
    draw(indexed(120));
    draw(indexed(600), 30);
    draw({ indexBuffer: null, vertexCount: 90 });
    draw(indexed(120));
    postrender!();
    draw(indexed(200));
    expect(calls).toEqual(["draw all", "draw 30", "draw all", "draw all", "finish", "draw all"]);
  });
});
