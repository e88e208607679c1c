// Opening and saving a large board in the real program: the render benchmark's mixed board is written to a file and
// opened through the window's Open, and the page records its frame intervals from the click on. Prints the time to
// the editor's load, what of the open's task is left after it, and the time to the view being complete, then, from
// the load on for `[watch]` seconds (the scene's build,
// the dirty poll's first question, the clean state's digest), the longest frame, the time in frames over 100 ms and
// the main thread's CPU. Then one node is moved and the board is saved with Ctrl+S: the same figures from the key
// press until the file is written and `[watch]` seconds after. Runs inside bench/session/open [nodes] [rounds]
// [watch]; BENCH_BINARIES=a,b compares builds taken in turn (default the one bench/in-display points at).
import { statSync } from "node:fs";
import path from "node:path";
import { freshHome } from "../../e2e/harness.mjs";
import { status, writeBoardFile } from "../../e2e/session_helpers.mjs";
import { webProcess } from "../render/page.mjs";
import { mixedBoardNodes } from "./board.mjs";
import { framesSince, launchWithFile, mainThreadMs, markNextLoad, openThroughWindow, startFrames } from "./frames.mjs";

const n = Number(process.argv[2]) || 100_000;
const rounds = Number(process.argv[3]) || 2;
const watchMs = (Number(process.argv[4]) || 8) * 1000;
const binaries = (process.env.BENCH_BINARIES || process.env.NOOKPANE_BINARY).split(",");
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const nodes = mixedBoardNodes(n);
const results = new Map(binaries.map((b) => [b, { task: [], open: [], save: [] }]));
for (let round = 0; round < rounds; round++) {
  for (const program of binaries) {
    const out = await measure(program);
    console.log(`${program}, round ${round + 1}: ${out.lines.join("; ")}`);
    results.get(program).task.push(out.task);
    results.get(program).open.push(out.open);
    results.get(program).save.push(out.save);
  }
}
const medianOf = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];
for (const program of binaries) {
  const { task, open, save } = results.get(program);
  console.log(`${program}: open-task-after-load-ms ${medianOf(task).toFixed(0)} (median of ${task.length})`);
  console.log(`${program}: open-longest-frame-ms ${medianOf(open).toFixed(0)} (median of ${open.length})`);
  console.log(`${program}: save-longest-frame-ms ${medianOf(save).toFixed(0)} (median of ${save.length})`);
}

function figures(f, main) {
  return `longest frame ${f.longest.toFixed(0)} ms, ${f.over100.toFixed(0)} ms in frames over 100 ms, main thread ${main} ms`;
}

async function measure(program) {
  // In the program's own home, where it may write: each round opens the board as generated.
  const home = freshHome("open");
  const file = path.join(home.dirs.home, "Big.nook");
  writeBoardFile(file, "Big", nodes);
  const app = await launchWithFile(home, program, file);
  try {
    const { browser } = app;
    const pid = webProcess();
    await browser.execute(startFrames);
    // The moment the editor takes the board: what follows is the open's work after the file was read.
    await browser.execute(markNextLoad);
    const cpu0 = mainThreadMs(pid);
    await openThroughWindow(browser);
    const cpuLoad = mainThreadMs(pid);
    console.log(`${program}: loaded`);
    if (process.env.BENCH_WALK) {
      // A change at once and a blur: the recovery snapshot it asks for waits until the clean state's walk of every
      // node has ended, so its start tells when that was (it moves the figures below).
      await browser.execute(() => {
        const e = window.__nookpaneTest.editor;
        const id = e.getScene().nodes[0].id;
        e.commit((_d, t) => void (t.node(id).x += 1));
        window.dispatchEvent(new Event("blur"));
      });
      await browser.waitUntil(() => browser.execute(() => performance.getEntriesByName("recovery-write-start").length > 0), {
        timeout: 10 * 60 * 1000,
        interval: 100,
        timeoutMsg: "no snapshot was written",
      });
      const walked = await browser.execute(() => performance.getEntriesByName("recovery-write-start")[0].startTime - window.__loadedAt);
      console.log(`${program}: the first recovery snapshot began ${walked.toFixed(0)} ms after the load`);
    }
    await browser.waitUntil(() => browser.execute(() => !!window.__nookpaneTest.canvas?.viewComplete()), {
      timeout: 20 * 60 * 1000,
      interval: 100,
      timeoutMsg: "the board was not shown",
    });
    const shownAt = await browser.execute(() => performance.now());
    console.log(`${program}: shown`);
    await sleep(watchMs);
    const cpuOpen = mainThreadMs(pid);
    const open = await browser.execute(framesSince, await browser.execute(() => window.__loadedAt));
    const times = await browser.execute((shown) => [window.__loadedAt - window.__clickAt, shown - window.__loadedAt, window.__loadTaskMs], shownAt);

    await browser.execute(() => {
      const e = window.__nookpaneTest.editor;
      const id = e.getScene().nodes[0].id;
      e.commit((_d, t) => void (t.node(id).x += 1));
    });
    await sleep(3000);
    const mtime = statSync(file).mtimeMs;
    const cpuSave0 = mainThreadMs(pid);
    const pressAt = await browser.execute(() => performance.now());
    await browser.action("key").down("\uE009").down("s").up("s").up("\uE009").perform();
    console.log(`${program}: saving`);
    for (let waited = 0; statSync(file).mtimeMs === mtime; waited += 100) {
      if (waited >= 10 * 60 * 1000) throw new Error(`the board was not saved (status: ${JSON.stringify(await browser.execute(status))})`);
      if (waited % 20000 === 0) console.log(`${program}: status ${JSON.stringify(await browser.execute(status))}`);
      await sleep(100);
    }
    const savedIn = (await browser.execute(() => performance.now())) - pressAt;
    await sleep(watchMs);
    const save = await browser.execute(framesSince, pressAt);
    const cpuSave = mainThreadMs(pid) - cpuSave0;
    await browser.execute(() => void (window.__recording = false));
    return {
      open: open.longest,
      task: times[2],
      save: save.longest,
      lines: [
        `click to load ${times[0].toFixed(0)} ms (main thread ${cpuLoad - cpu0} ms), the open's task after the load ${times[2].toFixed(0)} ms, ` +
          `load to view complete ${times[1].toFixed(0)} ms`,
        `from the load on: ${figures(open, cpuOpen - cpuLoad)}`,
        `save written ${savedIn.toFixed(0)} ms after the key; from the key on: ${figures(save, cpuSave)}`,
      ],
    };
  } finally {
    await app.close();
  }
}
