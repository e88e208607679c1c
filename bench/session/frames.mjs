// What the session benchmarks read from the running page.
import { threadTicks } from "../render/page.mjs";

// Page function: records each animation frame from now on as [time, interval since the one before] in
// window.__frames, until window.__recording is set false.
export function startFrames() {
  window.__frames = [];
  window.__recording = true;
  let prev = 0;
  const step = (t) => {
    if (prev) window.__frames.push([t, t - prev]);
    prev = t;
    if (window.__recording) requestAnimationFrame(step);
  };
  requestAnimationFrame(step);
}

// CPU milliseconds of the web process's main thread, the one whose id is the process's.
export const mainThreadMs = (pid) => (threadTicks(pid).find((t) => t.tid === pid)?.ticks ?? 0) * 10;
