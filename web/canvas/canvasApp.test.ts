// @vitest-environment happy-dom
// Warming the spare application on real display objects, without a GPU: the application is a stage and a counter.
import { Container } from "pixi.js";
import { afterEach, describe, expect, it, vi } from "vitest";
import { warmCanvasApp } from "./canvasApp";

/** A stand-in application; with `renderer` set, rich text never gets its texture (nothing rasterises here). */
function fakeApp(renderer?: { uid: number }) {
  const stage = new Container();
  const drawn: number[] = [];
  const app = { stage, renderer, render: () => void drawn.push(stage.children[0]?.children.length ?? 0) } as never;
  return { app, stage, drawn };
}

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("warming the canvas application", () => {
  it("draws one node of each common kind, every one built without failing, and leaves nothing behind", async () => {
    const warn = vi.spyOn(console, "warn");
    const { app, stage, drawn } = fakeApp();
    await warmCanvasApp(app);
    expect(drawn).toEqual([7]);
    expect(warn).not.toHaveBeenCalled();
    expect(stage.children).toHaveLength(0);
  });

  it.each([
    { hurry: false, waitedMs: 600, draws: 2 },
    { hurry: true, waitedMs: 0, draws: 1 },
  ])("waits a bounded time for rich text, and not at all once a board wants it (hurry $hurry)", async ({ hurry, waitedMs, draws }) => {
    vi.useFakeTimers();
    const { app, stage, drawn } = fakeApp({ uid: 1 });
    let done = false;
    void warmCanvasApp(app, () => hurry).then(() => void (done = true));
    await vi.advanceTimersByTimeAsync(Math.max(0, waitedMs - 20));
    expect(done).toBe(waitedMs === 0);
    await vi.advanceTimersByTimeAsync(40);
    expect(done).toBe(true);
    expect(drawn).toHaveLength(draws);
    expect(stage.children).toHaveLength(0);
  });
});
