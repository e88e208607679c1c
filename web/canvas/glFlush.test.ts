import { describe, expect, it } from "vitest";
import type { WebGLRenderer } from "pixi.js";
import { type FlushStep, flushCounter, flushLongFrames } from "./glFlush";

const limits = { indices: 100, draws: 4, finishIndices: 250 };

describe("flushing long frames", () => {
  it.each<[string, number[], FlushStep[]]>([
    ["a frame of few small draws", [6, 6, 6], ["none", "none", "none"]],
    ["many small draws: every fourth", [6, 6, 6, 6, 6, 6, 6, 6], ["none", "none", "none", "flush", "none", "none", "none", "flush"]],
    ["large draws: once the indices add up", [60, 60, 60, 60], ["none", "flush", "none", "flush"]],
    ["one draw over the limit", [150, 6], ["flush", "none"]],
    // Flushes do not end what the driver has to finish: a frame that keeps drawing waits now and then.
    ["very large draws: a wait once the frame has drawn much", [100, 100, 100, 100, 100, 100], ["flush", "flush", "finish", "flush", "flush", "finish"]],
    ["one huge draw", [1000, 10], ["finish", "none"]],
  ])("%s", (_what, draws, steps) => {
    const counter = flushCounter(limits);
    expect(draws.map((n) => counter.drawn(n))).toEqual(steps);
  });

  it("starts counting again with each frame", () => {
    const counter = flushCounter(limits);
    const frame = () => [90, 90].map((n) => counter.drawn(n));
    expect(frame()).toEqual(["none", "flush"]);
    counter.frameEnd();
    expect(frame()).toEqual(["none", "flush"]);
    // Without the frame's end between them, the third pair's indices call for a wait.
    expect(frame()).toEqual(["finish", "none"]);
  });

  it("flushes and waits on the renderer's own context after the draws that call for it, counting what PixiJS draws", () => {
    const calls: string[] = [];
    let postrender: (() => void) | undefined;
    const geometry = {
      _activeGeometry: undefined as object | undefined,
      draw: (_topology: unknown, size?: number) => void calls.push(`draw ${size ?? "all"}`),
    };
    const renderer = {
      geometry,
      gl: { flush: () => void calls.push("flush"), finish: () => void calls.push("finish") },
      runners: { postrender: { add: (r: { postrender: () => void }) => void (postrender = r.postrender) } },
    };
    flushLongFrames(renderer as unknown as WebGLRenderer, flushCounter(limits));
    const indexed = (n: number) => ({ indexBuffer: { data: new Uint16Array(n) }, indexCount: 0, vertexCount: 4 });
    const draw = (bound: object, size?: number) => {
      geometry._activeGeometry = bound;
      geometry.draw("triangle-list", size);
    };
    draw(indexed(120));
    draw(indexed(600), 30);
    draw({ indexBuffer: null, vertexCount: 90 });
    draw({ indexBuffer: null, vertexCount: 90 });
    postrender!();
    draw(indexed(120));
    expect(calls).toEqual(["draw all", "flush", "draw 30", "draw all", "flush", "draw all", "finish", "draw all", "flush"]);
  });
});
