// What the session benchmarks read from the running page, and the program they read it from.
import { launch } from "../../e2e/harness.mjs";
import { answerNextDialog, useEnglish } from "../../e2e/session_helpers.mjs";
import { threadTicks } from "../render/page.mjs";

// Starts the program in `home` as the session benchmarks measure it: the render benchmark's window size, English
// texts, long page scripts allowed, and the next file dialog answered with `file`. The caller closes it.
export async function launchWithFile(home, program, file) {
  const app = await launch({ home, mountTimeout: 120000, program });
  try {
    const { browser } = app;
    await browser.setTimeout({ script: 30 * 60 * 1000 });
    await browser.setWindowSize(1280, 800).catch(() => {});
    await useEnglish(browser);
    await answerNextDialog(browser, file);
    return app;
  } catch (error) {
    await app.close();
    throw error;
  }
}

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
