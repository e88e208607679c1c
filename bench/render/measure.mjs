// Runs inside bench/render/run: opens generated boards in the real program through the automation seam and
// measures frame times (requestAnimationFrame intervals), the time until what is in view is shown, the web
// process's CPU and memory. Arguments: sizes of the mixed boards (default 1000,10000,100000), then the parts to
// run (default mixed,dense).
import { readFileSync } from "node:fs";
import { printFrameLog, startFrameLog } from "./frameLog.mjs";
import {
  frameFigures, frames, inPage, largeMaps, loadDenseBoard, mixedSteps, residentMb, settle, textureCensus, viewShownAt, webProcess, wholeBoard, withProgram,
} from "./page.mjs";

const sizes = (process.argv[2] || "1000,10000,100000").split(",").map(Number);
const parts = new Set((process.argv[3] || "mixed,dense").split(","));
// BENCH_DENSE_SIZES=0,20000 narrows the dense boards measured.
const DENSE_SIZES = (process.env.BENCH_DENSE_SIZES || "0,1000,5000,10000,20000").split(",").map(Number);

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

function cpuTicks() {
  const pid = webProcess();
  if (!pid) return Number.NaN;
  const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
  const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
  return Number(fields[11]) + Number(fields[12]); // utime + stime, in clock ticks (1/100 s)
}

// Whether the board's recovery snapshot was written before the memory reading: the board is loaded into an
// untitled one, so it is unsaved work, and its first snapshot digests and writes every node; the resident memory
// read after it is 80–180 MB higher on the 20,000-item board than the same steps read before it.
function recoverySince(loadAt) {
  const marks = performance.getEntriesByType("mark").filter((m) => m.name.startsWith("recovery-write") && m.startTime >= loadAt);
  const end = marks.filter((m) => m.name === "recovery-write-end").pop();
  if (marks.length === 0) return "no recovery snapshot written since the load";
  if (!end || marks[marks.length - 1] !== end) return "a recovery snapshot being written";
  return `recovery snapshot written ${((performance.now() - end.startTime) / 1000).toFixed(1)} s before`;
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

const f = frameFigures;
const mixed = {};
const dense = {};
if (parts.has("mixed")) await withProgram(async (browser) => {
  for (const n of sizes) await part(`nodes ${n}`, async () => {
    let hit;
    let idlePct = Number.NaN;
    let wholeMb = Number.NaN;
    const r = await mixedSteps(browser, n, {
      log: (text) => console.log(text),
      afterReveal: async () => {
        hit = await browser.execute(hitTimes, 10000);
        console.log(`nodes ${n}: 10000 hit tests ${hit.ms.toFixed(1)} ms (${hit.found} found)`);
        await browser.pause(500);
        if (n !== 1000) return;
        await settle(browser);
        const c0 = cpuTicks();
        await browser.pause(10000);
        idlePct = (cpuTicks() - c0) / 10; // ticks of 10 ms over 10 s, as percent of one core
        console.log(`nodes ${n}: idle web process CPU ${idlePct.toFixed(1)} %`);
      },
      atWholeBoard: () => {
        wholeMb = residentMb();
        return `; web process ${wholeMb.toFixed(0)} MB`;
      },
    });
    mixed[n] = { ...r, wholeMb, idlePct, hit };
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
    // Memory of the board as it stays open: once the pan is over and the canvas has rested long enough to let go
    // of what only moving needs (as bench/render/memory reads it).
    await settle(browser);
    await browser.pause(2000);
    const mb = residentMb();
    dense[n] = { shownMs, pan, fit, mb };
    const snapshot = await browser.execute(recoverySince, loadAt);
    console.log(`dense ${n}: view shown ${shownMs.toFixed(0)} ms; pan at zoom 1 ${f(pan)}; fit view ${f(fit)}; web process ${mb.toFixed(0)} MB (${snapshot})`);
    if (process.env.BENCH_MAPS) console.log(`  ${await textureCensus(browser)}; maps: ${largeMaps(webProcess())}`);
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
