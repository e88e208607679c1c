import { afterEach, describe, expect, it, vi } from "vitest";
import { VIEW_TRANSITION_CAP_MS, runWithViewTransition } from "./viewTransition";

type Start = (update: () => Promise<void>) => { finished: Promise<unknown> };

function withTransition(start: Start | undefined) {
  vi.stubGlobal("document", { startViewTransition: start });
  vi.stubGlobal("matchMedia", () => ({ matches: false }));
}

afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe("runWithViewTransition", () => {
  it.each([
    { name: "no transitions offered", start: undefined },
    { name: "a transition that runs the update", start: ((cb) => ({ finished: cb() })) as Start },
    { name: "a transition that never calls back", start: (() => ({ finished: new Promise(() => {}) })) as Start },
    {
      name: "a transition that fails to start",
      start: (() => {
        throw new Error("busy");
      }) as Start,
    },
  ])("runs the update exactly once with $name", async ({ start }) => {
    vi.useFakeTimers();
    withTransition(start);
    const update = vi.fn(async () => {});
    const done = runWithViewTransition(update);
    await vi.advanceTimersByTimeAsync(VIEW_TRANSITION_CAP_MS + 200);
    await done;
    expect(update).toHaveBeenCalledTimes(1);
  });
});
