// The end of a drag in the real program: the render benchmark's mixed board is written to a file and opened through
// the window's Open, 20 nodes in view are selected and dragged with the pointer, and the page records its frame
// intervals from the release on for four seconds, while the dirty poll compares the board with its saved state.
// Prints per drag the longest frame after the release and the time spent in frames over 100 ms; drags during which
// a recovery snapshot was written are marked (a snapshot writes the whole board). Then the 20 nodes are moved one
// step through the automation seam and a hit test at the first is timed twice: the first pays what a hover after a
// change pays (the hit test's work per scene revision). Last, the recovery snapshot's cost to the page: one node
// is moved, the window's blur takes a snapshot, and the frames and the main thread's CPU until it is written are
// recorded (the first snapshot after the open, then later ones on a board written before). Runs inside
// bench/session/dragend [nodes] [drags] [rounds] [snapshots]; BENCH_BINARIES=a,b compares builds taken in turn
// (default the one bench/in-display points at).
import path from "node:path";
import { freshHome } from "../../e2e/harness.mjs";
import { writeBoardFile } from "../../e2e/session_helpers.mjs";
import { residentMb, webProcess } from "../render/page.mjs";
import { mixedBoardNodes } from "./board.mjs";
import { launchWithFile, mainThreadMs, startFrames } from "./frames.mjs";

const n = Number(process.argv[2]) || 100_000;
const count = (arg, fallback) => (arg === undefined ? fallback : Number(arg));
const drags = count(process.argv[3], 3);
const rounds = count(process.argv[4], 2);
const snapshots = count(process.argv[5], 3);
const binaries = (process.env.BENCH_BINARIES || process.env.NOOKPANE_BINARY).split(",");
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const file = path.join(freshHome("dragend-board").dirs.home, "Big.nook");
writeBoardFile(file, "Big", mixedBoardNodes(n));
const longest = new Map(binaries.map((b) => [b, []]));
const snapshotFrames = new Map(binaries.map((b) => [b, []]));
for (let round = 0; round < rounds; round++) {
  for (const program of binaries) {
    console.log(`round ${round + 1}, ${program}`);
    const out = await measure(program);
    longest.get(program).push(...out.drags);
    snapshotFrames.get(program).push(...out.snapshots);
  }
}
const medianOf = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];
for (const program of binaries) {
  const values = longest.get(program);
  if (values.length) console.log(`${program}: dragend-longest-frame-ms ${medianOf(values).toFixed(0)} (median of ${values.length})`);
  const shots = snapshotFrames.get(program);
  if (shots.length) {
    console.log(`${program}: snapshot-longest-frame-ms ${medianOf(shots.map((s) => s.longest)).toFixed(0)} (median of ${shots.length})`);
    console.log(`${program}: snapshot-main-ms ${medianOf(shots.map((s) => s.main)).toFixed(0)} (median of ${shots.length})`);
  }
}

// Page function: ends the recording startFrames began and sums it up.
function stopFrames() {
  window.__recording = false;
  const frames = window.__frames.map(([, d]) => d);
  return { longest: Math.max(0, ...frames), over50: frames.filter((d) => d > 50).reduce((a, d) => a + d, 0) };
}

// What the frames and the main thread read with no snapshot, on the machine as loaded now.
async function idleCost(browser, pid) {
  const cpu0 = mainThreadMs(pid);
  await browser.execute(startFrames);
  await sleep(3000);
  const main = mainThreadMs(pid) - cpu0;
  return { ...(await browser.execute(stopFrames)), main };
}

// One recovery snapshot of a board that differs from its last one, taken on blur as when the window loses focus.
async function snapshotCost(browser, pid) {
  const start = await browser.execute(() => {
    const e = window.__nookpaneTest.editor;
    const id = e.getScene().nodes[0].id;
    e.commit((_d, t) => void (t.node(id).x += 1));
    return performance.getEntriesByName("recovery-write-end").length;
  });
  await sleep(500);
  const cpu0 = mainThreadMs(pid);
  await browser.execute(startFrames);
  // Later, so that what the blur's handler does at once is not inside a script of ours.
  await browser.execute(() =>
    setTimeout(() => {
      window.__blurAt = performance.now();
      window.dispatchEvent(new Event("blur"));
    }, 100),
  );
  await browser.waitUntil(() => browser.execute((n) => performance.getEntriesByName("recovery-write-end").length > n, start), {
    timeout: 5 * 60 * 1000,
    interval: 100,
    timeoutMsg: "no snapshot was written",
  });
  const main = mainThreadMs(pid) - cpu0;
  const frames = await browser.execute(stopFrames);
  const elapsed = await browser.execute(() => performance.getEntriesByName("recovery-write-end").at(-1).startTime - window.__blurAt);
  return { ...frames, elapsed, main };
}

async function measure(program) {
  const app = await launchWithFile(freshHome("dragend"), program, file);
  try {
    const { browser } = app;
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
      await browser.execute(startFrames);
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
    const shots = [];
    const pid = webProcess();
    if (snapshots > 0) {
      const idle = await idleCost(browser, pid);
      console.log(
        `no snapshot, 3 s: longest frame ${idle.longest.toFixed(0)} ms, ${idle.over50.toFixed(0)} ms in frames over 50 ms, ` +
          `main thread ${idle.main} ms; web process ${residentMb().toFixed(0)} MB`,
      );
    }
    for (let k = 0; k < snapshots; k++) {
      const shot = await snapshotCost(browser, pid);
      console.log(
        `snapshot ${k + 1}${k === 0 ? " (the first since the open)" : ""}: longest frame ${shot.longest.toFixed(0)} ms, ` +
          `${shot.over50.toFixed(0)} ms in frames over 50 ms, main thread ${shot.main} ms, written ${shot.elapsed.toFixed(0)} ms after the blur; ` +
          `web process ${residentMb().toFixed(0)} MB`,
      );
      shots.push(shot);
      await sleep(1000);
    }
    return { drags: rows.filter((row) => row.moved && !row.snapshot).map((row) => row.longest), snapshots: shots };
  } finally {
    await app.close();
  }
}
