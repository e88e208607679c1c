// Runs inside bench/render/run: opens generated boards in the real program through the automation seam and
// measures frame times (requestAnimationFrame intervals), the time until what is in view is shown, the web
// process's CPU and memory. Arguments: sizes of the mixed boards (default 1000,10000,100000), then the parts to
// run (default mixed,dense).
import { readFileSync } from "node:fs";
import { descendantsOf } from "../../e2e/harness.mjs";
import { printFrameLog, startFrameLog } from "./frameLog.mjs";
import { frames, inPage, loadDenseBoard, loadMixedBoard, sessionLost, withProgram } from "./page.mjs";

const sizes = (process.argv[2] || "1000,10000,100000").split(",").map(Number);
const parts = new Set((process.argv[3] || "mixed,dense").split(","));
// BENCH_DENSE_SIZES=0,20000 narrows the dense boards measured.
const DENSE_SIZES = (process.env.BENCH_DENSE_SIZES || "0,1000,5000,10000,20000").split(",").map(Number);

// Page time at which everything in the view was first shown (checked every frame), or null after `ms`. Answers
// at once; the result lands in window.__benchOut (see inPage).
function viewShownAt(ms, done) {
  window.__benchOut = "pending";
  const limit = performance.now() + ms;
  const finish = (value) => void (window.__benchOut = value);
  const step = () => {
    const c = window.__nookpaneTest.canvas;
    if (c?.viewComplete()) return finish(performance.now());
    if (performance.now() > limit) return finish(null);
    requestAnimationFrame(step);
  };
  requestAnimationFrame(step);
  done();
}

// 10,000 hit tests at points spread over the board, as the canvas input makes them; milliseconds in all.
function hitTimes(count) {
  const seam = window.__nookpaneTest;
  let maxX = 0;
  let maxY = 0;
  for (const n of seam.editor.getScene().nodes) {
    maxX = Math.max(maxX, n.x + n.width);
    maxY = Math.max(maxY, n.y + n.height);
  }
  let seed = 12345;
  const rand = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
  const points = Array.from({ length: count }, () => [rand() * maxX, rand() * maxY]);
  seam.hitTest(0, 0, 1);
  const t0 = performance.now();
  let found = 0;
  for (const [x, y] of points) if (seam.hitTest(x, y, 1) !== null) found++;
  return { ms: performance.now() - t0, found };
}

// Level-of-detail batches run until the batch count stops moving and every node in the view is built. A page
// busy with one long frame does not answer in time; that only means it has not settled yet. Returns the seconds
// it took.
async function settle(browser, limitMin = 20) {
  const t0 = Date.now();
  let batches = -1;
  const until = Date.now() + limitMin * 60 * 1000;
  while (Date.now() < until) {
    await browser.pause(2000);
    let now;
    try {
      now = await browser.execute(() => ({ batches: window.__nookpaneRenderStats?.lodBatches ?? 0, complete: window.__nookpaneTest.canvas?.viewComplete() === true }));
    } catch (err) {
      if (sessionLost(err)) throw err;
      continue;
    }
    if (now.batches === batches && now.complete) return (Date.now() - t0 - 2000) / 1000;
    batches = now.batches;
  }
  return Number.NaN;
}

function webProcess() {
  return descendantsOf(process.pid, "WebKitWebProc")[0]?.pid ?? null;
}

function residentMb() {
  const pid = webProcess();
  if (!pid) return Number.NaN;
  const m = /VmRSS:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/status`, "utf8"));
  return m ? Number(m[1]) / 1024 : Number.NaN;
}

function cpuTicks() {
  const pid = webProcess();
  if (!pid) return Number.NaN;
  const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
  const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
  return Number(fields[11]) + Number(fields[12]); // utime + stime, in clock ticks (1/100 s)
}

async function wholeBoard(browser, margin = 1) {
  await browser.execute((m) => {
    const e = window.__nookpaneTest.editor;
    let maxX = 0;
    let maxY = 0;
    for (const n of e.getScene().nodes) {
      maxX = Math.max(maxX, n.x + n.width);
      maxY = Math.max(maxY, n.y + n.height);
    }
    if (maxX === 0) maxX = 12800;
    if (maxY === 0) maxY = 8000;
    e.setViewport({ x: 0, y: 0, zoom: Math.max(0.01, Math.min(window.innerWidth / maxX, window.innerHeight / maxY) * m) });
  }, margin);
}

// One board's measurements: a failure is reported and the run goes on to the next board, so the figures of the
// others still print.
async function part(name, fn) {
  try {
    await fn();
  } catch (err) {
    console.log(`${name}: failed: ${String(err?.message ?? err).split("\n")[0]}`);
  }
}

const f = (r) => `median ${r.median.toFixed(1)} p95 ${r.p95.toFixed(1)} ms`;
const mixed = {};
const dense = {};
if (parts.has("mixed")) await withProgram(async (browser) => {
  for (const n of sizes) await part(`nodes ${n}`, async () => {
    const t0 = Date.now();
    const loadAt = await browser.executeAsync(loadMixedBoard, n);
    const shownAt = await inPage(browser, viewShownAt, 10 * 60 * 1000);
    const viewMs = shownAt === null ? Number.NaN : shownAt - loadAt;
    console.log(`nodes ${n}: load-to-view-shown ${viewMs.toFixed(0)} ms`);
    // The reveal has ended when a published redraw had it running and the latest one has not.
    await browser.waitUntil(
      () => browser.execute(() => {
        const s = window.__nookpaneRenderStats;
        return !!s && !s.revealActive && s.sceneRev === window.__nookpaneTest.editor.sceneRev;
      }),
      { timeout: 75 * 60 * 1000, interval: 250 },
    );
    const revealMs = Date.now() - t0;
    const hit = await browser.execute(hitTimes, 10000);
    console.log(`nodes ${n}: 10000 hit tests ${hit.ms.toFixed(1)} ms (${hit.found} found)`);
    await browser.pause(500);
    let idlePct = Number.NaN;
    if (n === 1000) {
      await settle(browser);
      const c0 = cpuTicks();
      await browser.pause(10000);
      idlePct = (cpuTicks() - c0) / 10; // ticks of 10 ms over 10 s, as percent of one core
      console.log(`nodes ${n}: idle web process CPU ${idlePct.toFixed(1)} %`);
    }
    await startFrameLog(browser);
    const pan = await inPage(browser, frames, "pan", 120);
    await printFrameLog(browser, `nodes ${n} pan`);
    console.log(`nodes ${n}: load-to-revealed ${revealMs} ms; pan ${f(pan)}`);
    const select = await inPage(browser, frames, "select", 60);
    const drag = await inPage(browser, frames, "drag", 60);
    console.log(`nodes ${n}: selection change ${f(select)}; live drag of 20 ${f(drag)}`);
    await wholeBoard(browser);
    const zoomoutS = await settle(browser);
    const whole = await inPage(browser, frames, "pan", 60);
    const wholeMb = residentMb();
    console.log(`nodes ${n}: zoom-out settled in ${zoomoutS.toFixed(1)} s; whole-board pan ${f(whole)}; web process ${wholeMb.toFixed(0)} MB`);
    await browser.execute(() => window.__nookpaneTest.editor.setViewport({ x: 40, y: 60, zoom: 1 }));
    await settle(browser);
    const zoom = await inPage(browser, frames, "zoom", 80);
    console.log(`nodes ${n}: zoom ${f(zoom)}`);
    mixed[n] = { revealMs, viewMs, pan, whole, zoom, select, drag, zoomoutS, wholeMb, idlePct, hit };
  });
}, { settled: true });
if (parts.has("dense")) await withProgram(async (browser) => {
  for (const n of DENSE_SIZES) await part(`dense ${n}`, async () => {
    const loadAt = await browser.executeAsync(loadDenseBoard, n, "mixed");
    const shownAt = await inPage(browser, viewShownAt, 10 * 60 * 1000);
    const shownMs = shownAt === null ? Number.NaN : shownAt - loadAt;
    await browser.waitUntil(() => browser.execute(() => !window.__nookpaneRenderStats?.revealActive), { timeout: 30 * 60 * 1000, interval: 250 });
    await settle(browser);
    await startFrameLog(browser);
    const pan = await inPage(browser, frames, "circle", 5000);
    await printFrameLog(browser, `dense ${n} pan`);
    await wholeBoard(browser);
    await settle(browser);
    await startFrameLog(browser);
    const fit = await inPage(browser, frames, "circle", 5000);
    await printFrameLog(browser, `dense ${n} fit`);
    const mb = residentMb();
    dense[n] = { shownMs, pan, fit, mb };
    console.log(`dense ${n}: view shown ${shownMs.toFixed(0)} ms; pan at zoom 1 ${f(pan)}; fit view ${f(fit)}; web process ${mb.toFixed(0)} MB`);
  });
});
const line = (key, value, digits = 0) => Number.isFinite(value) && console.log(`${key} ${value.toFixed(digits)}`);
const small = mixed[sizes[0]];
const big = mixed[sizes[sizes.length - 1]];
line("reveal-1k-ms", mixed[1000]?.viewMs);
line("view-100k-ms", mixed[100000]?.viewMs);
if (mixed[1000] && mixed[100000]) {
  line("select-ratio", mixed[100000].select.median / mixed[1000].select.median, 2);
  line("drag-ratio", mixed[100000].drag.median / mixed[1000].drag.median, 2);
}
line("zoomout-100k-s", mixed[100000]?.zoomoutS, 1);
line("idle-cpu-pct", mixed[1000]?.idlePct, 1);
line("web-mb-100k", mixed[100000]?.wholeMb);
line("dense-shown-ms-20k", dense[20000]?.shownMs);
if (dense[0] && dense[20000]) {
  line("dense-pan-ratio-20k", dense[20000].pan.median / dense[0].pan.median, 2);
  line("dense-fit-ratio-20k", dense[20000].fit.median / dense[0].fit.median, 2);
}
line("dense-mb-20k", dense[20000]?.mb);
if (small && big && small !== big) {
  line("whole-ratio", big.whole.p95 / small.pan.p95, 2);
  line("pan-ratio", big.pan.p95 / small.pan.p95, 2);
  line("hit-ratio", big.hit.ms / small.hit.ms, 2);
}
