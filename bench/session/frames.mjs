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

// Page function: the frames recorded since `from` (a page time), summed up.
export function framesSince(from) {
  const after = window.__frames.filter(([t]) => t >= from).map(([, d]) => d);
  return { longest: Math.max(0, ...after), over100: after.filter((d) => d > 100).reduce((a, d) => a + d, 0), count: after.length };
}

// Page function: from now on, window.__loadedAt tells when the editor takes the next board it loads (while a file
// is read the editor holds an empty scene in its place), and window.__loadTaskMs what of the open's work was left
// then: its synchronous rest (the open goes on in a promise's step, and a step queued then runs after it).
export function markNextLoad() {
  const e = window.__nookpaneTest.editor;
  const serial = e.loadSerial;
  window.__clickAt = performance.now();
  const stop = e.subscribe(() => {
    if (e.loadSerial === serial || e.getScene().nodes.length === 0) return;
    window.__loadedAt = performance.now();
    queueMicrotask(() => void (window.__loadTaskMs = performance.now() - window.__loadedAt));
    stop();
  });
}

// Opens the board through the window's Open (its dialog answered by `launchWithFile`) and waits until the editor
// has taken it; `markNextLoad` must run first.
export async function openThroughWindow(browser) {
  await (await browser.$('[data-action="open"]')).click();
  await browser.waitUntil(() => browser.execute(() => window.__loadedAt !== undefined), {
    timeout: 20 * 60 * 1000,
    interval: 100,
    timeoutMsg: "the board was not loaded",
  });
}
