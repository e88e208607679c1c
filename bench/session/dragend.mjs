// The end of a drag in the real program: the render benchmark's mixed board is written to a file and opened through
// the window's Open, 20 nodes in view are selected and dragged with the pointer, and the page records its frame
// intervals from the release on for four seconds, while the dirty poll compares the board with its saved state.
// Prints per drag the longest frame after the release and the time spent in frames over 100 ms; drags during which
// a recovery snapshot was written are marked (a snapshot writes the whole board). Then the 20 nodes are moved one
// step through the automation seam and a hit test at the first is timed twice: the first pays what a hover after a
// change pays (the hit test's work per scene revision). Runs inside bench/session/dragend
// [nodes] [drags] [rounds]; BENCH_BINARIES=a,b compares builds taken in turn (default the one bench/in-display
// points at).
import path from "node:path";
import { freshHome, launch } from "../../e2e/harness.mjs";
import { answerNextDialog, useEnglish, writeBoardFile } from "../../e2e/session_helpers.mjs";
import { mixedBoardNodes } from "./board.mjs";

const n = Number(process.argv[2]) || 100_000;
const drags = Number(process.argv[3]) || 3;
const rounds = Number(process.argv[4]) || 2;
const binaries = (process.env.BENCH_BINARIES || process.env.NOOKPANE_BINARY).split(",");
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const file = path.join(freshHome("dragend-board").dirs.home, "Big.nook");
writeBoardFile(file, "Big", mixedBoardNodes(n));
const longest = new Map(binaries.map((b) => [b, []]));
for (let round = 0; round < rounds; round++) {
  for (const program of binaries) {
    console.log(`round ${round + 1}, ${program}`);
    longest.get(program).push(...(await measure(program)));
  }
}
for (const [program, values] of longest) {
  values.sort((a, b) => a - b);
  if (values.length) console.log(`${program}: dragend-longest-frame-ms ${values[values.length >> 1].toFixed(0)} (median of ${values.length})`);
}

async function measure(program) {
  const app = await launch({ home: freshHome("dragend"), mountTimeout: 120000, program });
  try {
    const { browser } = app;
    await browser.setTimeout({ script: 30 * 60 * 1000 });
    await browser.setWindowSize(1280, 800).catch(() => {});
    await useEnglish(browser);
    await answerNextDialog(browser, file);
    const t0 = Date.now();
    await (await browser.$('[data-action="open"]')).click();
    await browser.waitUntil(
      () => browser.execute((k) => window.__nookpaneTest?.editor.getScene().nodes.length === k && !!window.__nookpaneTest.canvas?.viewComplete(), n),
      { timeout: 20 * 60 * 1000, interval: 500, timeoutMsg: "the board did not open" },
    );
    console.log(`nodes ${n}: opened and shown in ${Date.now() - t0} ms`);
    // The first dirty check after the open, then quiet.
    await sleep(5000);
    const rows = [];
    for (let r = 0; r < drags; r++) {
      const start = await browser.execute((round) => {
        const e = window.__nookpaneTest.editor;
        const v = e.getMeta().viewport;
        const x0 = -v.x / v.zoom;
        const y0 = -v.y / v.zoom;
        const x1 = x0 + window.innerWidth / v.zoom;
        const y1 = y0 + (window.innerHeight - 100) / v.zoom;
        const inView = e.getScene().nodes.filter((m) => m.type !== "frame" && m.x >= x0 && m.y >= y0 && m.x + m.width <= x1 && m.y + m.height <= y1);
        const ids = inView.slice(round, round + 20).map((m) => m.id);
        e.setSelection(ids);
        const first = e.getNode(ids[0]);
        window.__frames = [];
        window.__recording = true;
        let prev = 0;
        const step = (t) => {
          if (prev) window.__frames.push([t, t - prev]);
          prev = t;
          if (window.__recording) requestAnimationFrame(step);
        };
        requestAnimationFrame(step);
        const canvas = document.querySelector(".nookpane-board-canvas").getBoundingClientRect();
        return { x: canvas.left + (first.x + first.width / 2) * v.zoom + v.x, y: canvas.top + (first.y + first.height / 2) * v.zoom + v.y, rev: e.docRev };
      }, r);
      await sleep(300);
      const pointer = browser.action("pointer", { parameters: { pointerType: "mouse" } });
      const at = (dx) => ({ x: Math.round(start.x + dx), y: Math.round(start.y + dx / 2), origin: "viewport" });
      pointer.move(at(0)).down({ button: 0 });
      for (let i = 1; i <= 12; i++) pointer.move({ ...at(i * 6), duration: 40 });
      pointer.up({ button: 0 });
      await pointer.perform();
      const released = await browser.execute(() => [performance.now(), performance.getEntriesByName("recovery-write-start").length]);
      await sleep(4000);
      const out = await browser.execute(([from, writes], rev) => {
        window.__recording = false;
        const after = window.__frames.filter(([t]) => t >= from).map(([, d]) => d);
        return {
          moved: window.__nookpaneTest.editor.docRev !== rev,
          longest: Math.max(0, ...after),
          over100: after.filter((d) => d > 100).reduce((a, d) => a + d, 0),
          frames: after.length,
          snapshot: performance.getEntriesByName("recovery-write-start").length > writes,
        };
      }, released, start.rev);
      // What the next hover pays after a change: the hit test's per-revision work (draw order, positions).
      out.hit = await browser.execute(() => {
        const seam = window.__nookpaneTest;
        const e = seam.editor;
        const ids = e.getSelection();
        e.commit((_d, t) => ids.forEach((id) => void (t.node(id).x += 1)), { recordHistory: false });
        const first = e.getNode(ids[0]);
        const time = () => {
          const t0 = performance.now();
          seam.hitTest(first.x + first.width / 2, first.y + first.height / 2);
          return performance.now() - t0;
        };
        return [time(), time()];
      });
      rows.push(out);
      console.log(
        `drag ${r + 1}: ${out.moved ? "moved" : "DID NOT MOVE"}; longest frame after the release ${out.longest.toFixed(0)} ms, ` +
          `${out.over100.toFixed(0)} ms in frames over 100 ms (${out.frames} frames)${out.snapshot ? "; a recovery snapshot was written" : ""}; ` +
          `hit test after a one-step move ${out.hit[0].toFixed(1)} ms, again ${out.hit[1].toFixed(1)} ms`,
      );
    }
    return rows.filter((row) => row.moved && !row.snapshot).map((row) => row.longest);
  } finally {
    await app.close();
  }
}
