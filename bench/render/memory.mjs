// Runs inside bench/render/memory: where the web process's resident memory is after each dense board, at zoom 1
// and at the fit zoom, split by kind of mapping: the main malloc heap ("heap": what the software GL driver and
// other C libraries allocate from the page's thread), anonymous maps ("anon": the script engine's heaps and
// large allocations), and mapped files. Arguments: dense sizes in the order they open in one program (default
// 0,20000; a single size shows what one board costs in a fresh program).
//
// The script engine's own heap is read from its collection log (JSC_logGC): "js" is its size after the latest
// collection, "js-live" what the latest full collection kept. The engine collects fully only now and then, so
// between two full collections the heap, and the resident memory with it, also holds the garbage made since:
// on a large board that can be hundreds of megabytes, and a reading taken just before or just after a full
// collection differs by as much.
import { readFileSync } from "node:fs";
import { frames, inPage, largeMaps, loadDenseBoard, pageUntil, settle, textureCensus, webProcess, wholeBoard, withProgram } from "./page.mjs";

const sizes = (process.argv[2] || "0,20000").split(",").map(Number);
// BENCH_STEPS=1: each board goes through the render benchmark's dense steps instead (a pan in its circle at zoom 1,
// the fit zoom, a pan there, the rest) and is read where the benchmark reads it, then for 30 s more; a timeline of
// the resident memory marks the steps and the recovery snapshot's writing, which on a board loaded into an untitled
// one (unsaved work) falls due about then, and the breakdown at its end says what stayed. BENCH_GC_TRACE=1 adds the engines' latest collections, each second that saw one.
const steps = !!process.env.BENCH_STEPS;
// BENCH_SPLIT=1: each point of the timeline also says the main malloc heap and the anonymous maps (rss/heap/anon).
const split = !!process.env.BENCH_SPLIT;

function regionMb(pid) {
  const mb = { rss: 0, heap: 0, anon: 0, files: 0, other: 0 };
  let kind = "other";
  for (const line of readFileSync(`/proc/${pid}/smaps`, "utf8").split("\n")) {
    const head = /^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \S+\s*(.*)$/.exec(line);
    if (head) {
      const name = head[1];
      kind = name === "[heap]" ? "heap" : name === "" ? "anon" : name.startsWith("/") && !name.includes("memfd") ? "files" : "other";
      continue;
    }
    const rss = /^Rss:\s+(\d+) kB/.exec(line);
    if (rss) {
      mb[kind] += Number(rss[1]) / 1024;
      mb.rss += Number(rss[1]) / 1024;
    }
  }
  return mb;
}

function regions(pid) {
  return Object.entries(regionMb(pid)).map(([k, v]) => `${k} ${v.toFixed(0)}`).join(", ");
}

// Until the reveal is over, every node in the view is built and at rest and no level-of-detail batch moves any more;
// then as long again as the canvas waits without frames before its picture lets go of what only moving needs.
async function settled(browser) {
  await pageUntil(browser, () => !window.__nookpaneRenderStats?.revealActive, 20 * 60 * 1000);
  await settle(browser);
  await browser.pause(2000);
}

// Roots built when the reading is taken: at the fit zoom the view settles before every node is built, so a reading
// is only comparable with one of as many roots.
const built = (browser) =>
  browser.execute(() => window.__nookpaneTest.editor.getScene().nodes.filter((n) => window.__nookpaneTest.canvas?.level(n.id) !== null).length);

// Which picture the layer is drawn from, if any: a picture of the whole board or of the view holds a texture and,
// unless kept still, its multisampled buffer.
const picture = (browser) =>
  browser.execute(() => {
    const c = window.__nookpaneTest.canvas;
    const still = c?.pictureStill?.() ? " (still)" : "";
    return c?.farPicture() ? `board${still}` : c?.viewPicture().showing ? `view${still}` : "none";
  });

/** Script heap figures from the collection log lines of the page's engine (the one with the largest heap). */
function scriptHeap(output) {
  const byEngine = new Map();
  for (const m of output.join("").matchAll(/\[GC<(\w+)>: START \w \d+kb => (\w+)[\s\S]*?=> (\d+)kb, p=/g)) {
    const runs = byEngine.get(m[1]) ?? [];
    runs.push({ full: m[2] === "FullCollection", after: Number(m[3]) / 1024 });
    byEngine.set(m[1], runs);
  }
  // The page's engine holds the board; the recovery worker's collects often but holds little.
  const largest = (runs) => Math.max(...runs.map((r) => r.after));
  const runs = [...byEngine.values()].sort((a, b) => largest(b) - largest(a))[0] ?? [];
  const full = runs.filter((r) => r.full);
  const mb = (r) => (r ? r.after.toFixed(0) : "-");
  return `js ${mb(runs[runs.length - 1])}, js-live ${mb(full[full.length - 1])}`;
}

const recoveryMarks = () =>
  performance.getEntriesByType("mark").filter((m) => m.name.startsWith("recovery")).map((m) => [performance.timeOrigin + m.startTime, m.name]);

/**
 * The render benchmark's dense steps on the board just loaded, the resident memory sampled every 250 ms meanwhile:
 * the breakdown where the benchmark reads, then a timeline (seconds since the load: MB) with the steps and the
 * recovery snapshot's marks in brackets.
 */
async function benchmarkSteps(browser, n, pid, breakdown, output) {
  const t0 = Date.now();
  const gcAt = [];
  const gcTimer = setInterval(() => gcAt.push([Date.now(), output.length]), 250);
  const timeline = [];
  const events = [];
  const mark = (name) => events.push([Date.now(), name]);
  const sampler = setInterval(() => {
    if (split) {
      const mb = regionMb(pid);
      timeline.push([Date.now(), mb.rss, `/${mb.heap.toFixed(0)}/${mb.anon.toFixed(0)}`]);
      return;
    }
    const m = /VmRSS:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/status`, "utf8"));
    if (m) timeline.push([Date.now(), Number(m[1]) / 1024, ""]);
  }, 250);
  try {
    await pageUntil(browser, () => !window.__nookpaneRenderStats?.revealActive, 20 * 60 * 1000);
    mark("revealed");
    await settle(browser);
    mark("pan");
    await inPage(browser, frames, "circle", 5000);
    mark("fit");
    await wholeBoard(browser);
    await settle(browser);
    mark("fit pan");
    await inPage(browser, frames, "circle", 5000);
    mark("rest");
    await settle(browser);
    await browser.pause(2000);
    mark("read");
    console.log(`dense ${n} where the benchmark reads: ${breakdown(pid)} MB; ${await built(browser)} roots built, picture ${await picture(browser)}; ${await textureCensus(browser)}`);
    if (process.env.BENCH_MAPS) console.log(`  maps: ${largeMaps(pid)}`);
    await browser.pause(30000);
    // What stays after the recovery snapshot, by kind of mapping.
    console.log(`dense ${n} 30 s later: ${breakdown(pid)} MB`);
    if (process.env.BENCH_MAPS) console.log(`  maps: ${largeMaps(pid)}`);
  } finally {
    clearInterval(sampler);
    clearInterval(gcTimer);
  }
  if (process.env.BENCH_GC_TRACE) {
    let seen = -1;
    for (const [at, len] of gcAt.filter((_, i) => i % 4 === 0)) {
      const text = output.slice(0, len).join("");
      const runs = [...text.matchAll(/\[GC<(\w+)>: START \w (\d+)kb => (\w+)[\s\S]*?=> (\d+)kb, p=/g)];
      if (runs.length === seen) continue;
      seen = runs.length;
      console.log(`  ${((at - t0) / 1000).toFixed(1)} s: ${runs.length} collections; last: ${runs.slice(-3).map((m) => `${m[1]} ${m[3]} ${(m[2] / 1024).toFixed(0)}→${(m[4] / 1024).toFixed(0)}`).join(", ")}`);
    }
  }
  events.push(...(await browser.execute(recoveryMarks)).filter(([at]) => at >= t0));
  events.sort((a, b) => a[0] - b[0]);
  const out = [];
  let e = 0;
  for (const [at, mb, parts] of timeline.filter((_, i) => i % 2 === 0)) {
    while (e < events.length && events[e][0] <= at) out.push(`[${events[e++][1]}]`);
    out.push(`${((at - t0) / 1000).toFixed(1)}:${mb.toFixed(0)}${parts}`);
  }
  console.log(`  ${out.join(" ")}`);
}

await withProgram(async (browser, output) => {
  const pid = webProcess();
  const breakdown = (p) => `${regions(p)}, ${scriptHeap(output)}`;
  console.log(`start: ${breakdown(pid)} MB`);
  for (const n of sizes) {
    await browser.executeAsync(loadDenseBoard, n, "mixed");
    if (steps) {
      await benchmarkSteps(browser, n, pid, breakdown, output);
      continue;
    }
    await settled(browser);
    console.log(`dense ${n} zoom 1: ${breakdown(pid)} MB; ${await built(browser)} roots built, picture ${await picture(browser)}; ${await textureCensus(browser)}`);
    if (process.env.BENCH_MAPS) console.log(`  maps: ${largeMaps(pid)}`);
    await browser.execute(() => window.__nookpaneTest.editor.setViewport({ x: 0, y: 0, zoom: Math.min(window.innerWidth / 12800, window.innerHeight / 8000) }));
    await settled(browser);
    console.log(`dense ${n} fit: ${breakdown(pid)} MB; ${await built(browser)} roots built, picture ${await picture(browser)}; ${await textureCensus(browser)}`);
    if (process.env.BENCH_MAPS) console.log(`  maps: ${largeMaps(pid)}`);
  }
}, { env: { JSC_logGC: "2" } });
