// A canvas's frames run by hand in tests, with time that passes as work is done: each reading of the clock moves it
// half a millisecond, so a frame's budgets run out as they would, and a frame comes 16 ms after the last.
import { vi } from "vitest";

export function workingFrames() {
  let t = 1000;
  let frames: (() => void)[] = [];
  return {
    now: () => (t += 0.5),
    requestAnimationFrame: (cb: () => void) => void frames.push(cb),
    /** Runs the frames asked for, timers included, 16 ms on. */
    tick(): void {
      t += 16;
      vi.advanceTimersByTime(16);
      const due = frames;
      frames = [];
      for (const f of due) f();
    },
  };
}
