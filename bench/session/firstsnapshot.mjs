// The first recovery snapshot of a board generated straight into the editor (the render benchmark's mixed board
// through the automation seam): the session has no digest of its nodes yet, so this pass walks every node before
// it writes. The window's blur starts it; the page records its frame intervals meanwhile and prints the time from
// the blur to the write's start, the longest frame in that time and up to the write's end, and the main thread's
// CPU (which counts the frames the recording itself asks for). Runs inside bench/session/firstsnapshot [nodes]
// [rounds]; BENCH_BINARIES=a,b compares builds taken in turn (default the one bench/in-display points at).
import { inPage, loadMixedBoard, settle, viewShownAt, webProcess, withProgram } from "../render/page.mjs";
import { mainThreadMs, startFrames } from "./frames.mjs";

const n = Number(process.argv[2]) || 100_000;
const rounds = Number(process.argv[3]) || 2;
const programs = (process.env.BENCH_BINARIES || process.env.NOOKPANE_BINARY).split(",");

for (let r = 0; r < rounds; r++) {
  for (const program of programs) {
    await withProgram(
      async (browser) => {
        const pid = webProcess();
        await browser.executeAsync(loadMixedBoard, n);
        await inPage(browser, viewShownAt, 10 * 60 * 1000);
        await settle(browser);
        const earlier = await browser.execute(() => performance.getEntriesByName("recovery-write-end").length);
        const cpu0 = mainThreadMs(pid);
        await browser.execute(startFrames);
        await browser.execute(() => {
          // Later, so that what the blur's handler does at once is not inside a script of ours.
          setTimeout(() => {
            window.__blurAt = performance.now();
            window.dispatchEvent(new Event("blur"));
          }, 100);
        });
        await browser.waitUntil(() => browser.execute((k) => performance.getEntriesByName("recovery-write-end").length > k, earlier), {
          timeout: 5 * 60 * 1000,
          interval: 100,
          timeoutMsg: "no snapshot was written",
        });
        const main = mainThreadMs(pid) - cpu0;
        const out = await browser.execute(() => {
          window.__recording = false;
          const start = performance.getEntriesByName("recovery-write-start").at(-1).startTime;
          const after = window.__frames.filter(([t]) => t >= window.__blurAt);
          const longest = (frames) => Math.max(0, ...frames.map(([, d]) => d));
          // A frame that ends just after the start still holds the work before it.
          return { toStart: start - window.__blurAt, longestToStart: longest(after.filter(([t]) => t <= start + 50)), longest: longest(after) };
        });
        console.log(
          `${program}, round ${r + 1}: ${earlier} snapshots before; blur to write start ${out.toStart.toFixed(0)} ms, longest frame in it ` +
            `${out.longestToStart.toFixed(0)} ms; longest frame to the write's end ${out.longest.toFixed(0)} ms; main thread ${main} ms`,
        );
      },
      { settled: true, program },
    );
  }
}
