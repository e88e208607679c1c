import { afterEach, describe, expect, it, vi } from "vitest";
import { DIRTY_SETTLE_MS } from "../dirtyPoll";
import { startRecoveryTimer } from "./recoveryTimer";

describe("recovery timer", () => {
  afterEach(() => vi.useRealTimers());

  it.each([
    ["a drag", "docRev"],
    ["a pan", "viewportRev"],
  ] as const)("snapshots a still board every interval, lets %s finish first, and never waits twice in a row", async (_, moving) => {
    vi.useFakeTimers();
    const editor = { docRev: 0, viewportRev: 0 };
    const snapshot = vi.fn();
    const stop = startRecoveryTimer({ editor, snapshot, intervalMs: 1000 });
    await vi.advanceTimersByTimeAsync(1000 + DIRTY_SETTLE_MS);
    expect(snapshot).toHaveBeenCalledTimes(1);

    // A change every frame: the snapshot due at 2000 waits; the one at 3000 is taken anyway.
    const gesture = setInterval(() => void editor[moving]++, 16);
    await vi.advanceTimersByTimeAsync(1000);
    expect(snapshot).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1000);
    expect(snapshot).toHaveBeenCalledTimes(2);
    clearInterval(gesture);

    stop();
    await vi.advanceTimersByTimeAsync(5000);
    expect(snapshot).toHaveBeenCalledTimes(2);
  });
});
