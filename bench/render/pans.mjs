// Runs inside bench/render/pans: the render benchmark's pan of the mixed boards (120 frames, 7 × 4 px a frame),
// repeated from fresh places of each board, in programs built from one or more binaries taken in turn, so that an
// old and a new build are compared back to back on a shared machine. Per pan: the frame times, the frames over
// twice the median, pictures taken, recovery snapshots that fell into it (a slice of the scene walk each frame
// while one runs) and the web process's CPU per frame (its main thread and the rest apart), measures a loaded
// machine bends less than a 95th percentile. Arguments: board sizes (default 1000,100000), rounds (default 3), pans per board in
// a round (default 3). BENCH_BINARIES=a,b names the binaries (default the one bench/in-display points at);
// BENCH_FRAME_LOG=1 prints each pan's long frames. Each pan also reads the canvas's own time inside its frames
// (95th percentile and longest): a slow frame whose work is short lost its time outside the canvas (the compositor,
// the machine's load), one whose work is long is the canvas's; and the frames in which the script engine reported
// a collection (garbage collection pauses). BENCH_PAN_AFTER_LOAD=1 makes each board's first pan
// the render benchmark's: at the place the board opens, half a second after the reveal, without waiting for the
// canvas to settle.
import { frameLogOn, printFrames } from "./frameLog.mjs";
import { frames, inPage, loadMixedBoard, threadTicks, webProcess, withProgram } from "./page.mjs";

const sizes = (process.argv[2] || "1000,100000").split(",").map(Number);
const rounds = Number(process.argv[3] || 3);
const pansPerBoard = Number(process.argv[4] || 3);
const binaries = (process.env.BENCH_BINARIES || process.env.NOOKPANE_BINARY).split(",");

// Ticks of the page's main thread and of all the others.
function mainAndRest(pid) {
  let main = 0;
  let rest = 0;
  for (const t of threadTicks(pid)) {
    if (t.tid === pid) main += t.ticks;
    else rest += t.ticks;
  }
  return { main, rest };
}

async function settled(browser) {
  await browser.waitUntil(() => browser.execute(() => window.__nookpaneTest.canvas?.viewComplete() === true), { timeout: 10 * 60 * 1000, interval: 250 });
  await browser.pause(1500);
}

const afterLoad = process.env.BENCH_PAN_AFTER_LOAD === "1";

// The canvas's own time in each recorded frame (the first, begun before the pan, left out).
function frameWork(log) {
  const work = log.slice(1).map((f) => Object.values(f.spans).reduce((a, b) => a + b, 0)).sort((a, b) => a - b);
  if (work.length === 0) return { p95: Number.NaN, max: Number.NaN };
  return { p95: work[Math.min(work.length - 1, Math.round((work.length - 1) * 0.95))], max: work[work.length - 1] };
}

// Counts, until stopCollections(), the frames in which the script engine reported collected objects: an object
// made each frame and held by nothing but a finalization registry, so each collection (a young one too) shows up
// within a frame or two of it.
function watchCollections() {
  const watch = { on: true, frames: 0, reported: 0, seen: 0 };
  const registry = new FinalizationRegistry(() => void watch.reported++);
  const step = () => {
    if (!watch.on) return;
    registry.register({}, 0);
    if (watch.reported > watch.seen) watch.frames++;
    watch.seen = watch.reported;
    requestAnimationFrame(step);
  };
  window.__benchCollections = watch;
  requestAnimationFrame(step);
}

function stopCollections() {
  const watch = window.__benchCollections;
  watch.on = false;
  return watch.frames;
}

const results = {};
for (let round = 0; round < rounds; round++) {
  for (const bin of binaries) {
    await withProgram(async (browser) => {
      const pid = webProcess();
      for (const n of sizes) {
        await browser.executeAsync(loadMixedBoard, n);
        await browser.waitUntil(
          () => browser.execute(() => {
            const s = window.__nookpaneRenderStats;
            return !!s && !s.revealActive && s.sceneRev === window.__nookpaneTest.editor.sceneRev;
          }),
          { timeout: 30 * 60 * 1000, interval: 250 },
        );
        for (let k = 0; k < pansPerBoard; k++) {
          if (afterLoad && k === 0) await browser.pause(500);
          else {
            // Fresh ground each pan: nodes ahead of it have not been built by an earlier one.
            const j = afterLoad ? k - 1 : k;
            await browser.execute((x, y) => window.__nookpaneTest.editor.setViewport({ x, y, zoom: 1 }), 40 - 2200 * ((j % 3) + (afterLoad ? 1 : 0)), 60 - 2200 * Math.floor(j / 3));
            await settled(browser);
          }
          const takes0 = await browser.execute(() => window.__nookpaneTest.canvas.viewPicture().takes);
          const p0 = await browser.execute(() => performance.now());
          await browser.execute(() => window.__nookpaneTest.canvas.recordFrames(5000));
          await browser.execute(watchCollections);
          const t0 = mainAndRest(pid);
          const r = await inPage(browser, frames, "pan", 120);
          const t1 = mainAndRest(pid);
          const collections = await browser.execute(stopCollections);
          const p1 = await browser.execute(() => performance.now());
          const log = await browser.execute(() => window.__nookpaneTest.canvas.recordedFrames());
          if (frameLogOn) printFrames(log, `${bin} nodes ${n} pan ${k}`);
          const work = frameWork(log);
          const takes = (await browser.execute(() => window.__nookpaneTest.canvas.viewPicture().takes)) - takes0;
          const snapshots = await browser.execute(
            (from, to) => performance.getEntriesByName("recovery-write-start").filter((m) => m.startTime > from && m.startTime < to).length,
            p0,
            p1,
          );
          const mainCpu = ((t1.main - t0.main) * 10) / r.frames;
          const restCpu = ((t1.rest - t0.rest) * 10) / r.frames;
          const key = `${bin} ${n}`;
          (results[key] ??= []).push({ ...r, takes, mainCpu, restCpu, snapshots, work, collections });
          console.log(
            `${key} pan ${k}: median ${r.median.toFixed(1)} p95 ${r.p95.toFixed(1)} ms, over 2× median ${r.long}, canvas work p95 ${work.p95.toFixed(1)} longest ${work.max.toFixed(1)} ms, collections ${collections}, pictures ${takes}, snapshots ${snapshots}, cpu ms/frame main ${mainCpu.toFixed(1)} other ${restCpu.toFixed(1)}`,
          );
        }
      }
    }, { settled: true, program: bin });
  }
}

const med = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
for (const [key, rs] of Object.entries(results)) {
  console.log(
    `${key}: ${rs.length} pans; median of p95 ${med(rs.map((r) => r.p95)).toFixed(1)} ms, of medians ${med(rs.map((r) => r.median)).toFixed(1)}, of canvas work p95 ${med(rs.map((r) => r.work.p95)).toFixed(1)} and longest ${med(rs.map((r) => r.work.max)).toFixed(1)}, long frames ${rs.reduce((a, r) => a + r.long, 0)}, collections ${rs.reduce((a, r) => a + r.collections, 0)}, pictures ${rs.reduce((a, r) => a + r.takes, 0)}, snapshots ${rs.reduce((a, r) => a + r.snapshots, 0)}, cpu main ${med(rs.map((r) => r.mainCpu)).toFixed(1)} other ${med(rs.map((r) => r.restCpu)).toFixed(1)} ms/frame`,
  );
}
