// Runs inside bench/render/edits: what a selection change and a live drag of 20 nodes cost per frame on the mixed
// boards, in measures a loaded machine bends less than frame times: the web process's CPU per frame by thread (its
// main thread apart from the software rasterizer's), GL calls per frame, and the canvas's own frame record (the
// time of each part of the frame, and the main thread's time outside it). Arguments: sizes (default 1000,100000),
// frames per edit (default 120) and rounds (default 1; the sizes take turns, each round on a fresh load).
import { countGl, countedGl, frames, inPage, loadMixedBoard, pageUntil, settle, ticksByName, viewShownAt, webProcess, withProgram } from "./page.mjs";

const sizes = (process.argv[2] || "1000,100000").split(",").map(Number);
const FRAMES = Number(process.argv[3] || 120);
const ROUNDS = Number(process.argv[4] || 1);

const round = (x) => Math.round(x * 10) / 10;

await withProgram(async (browser) => {
  const pid = webProcess();
  for (let k = 0; k < ROUNDS; k++) for (const n of sizes) {
    await browser.executeAsync(loadMixedBoard, n);
    await inPage(browser, viewShownAt, 10 * 60 * 1000);
    await pageUntil(browser, () => {
      const s = window.__nookpaneRenderStats;
      return !!s && !s.revealActive && s.sceneRev === window.__nookpaneTest.editor.sceneRev;
    }, 30 * 60 * 1000);
    await settle(browser);
    for (const kind of ["select", "drag"]) {
      await browser.execute(countGl);
      await browser.execute((limit) => window.__nookpaneTest.canvas.recordFrames(limit), FRAMES + 10);
      const t0 = ticksByName(pid);
      const r = await inPage(browser, frames, kind, FRAMES);
      const t1 = ticksByName(pid);
      const gl = await browser.execute(countedGl);
      const log = (await browser.execute(() => window.__nookpaneTest.canvas.recordedFrames())).slice(1);
      const cpu = {};
      for (const name of Object.keys(t1)) {
        const d = ((t1[name] - (t0[name] || 0)) * 10) / r.frames;
        if (d > 0.05) cpu[name] = round(d);
      }
      const spans = {};
      const counts = {};
      for (const f of log) {
        for (const [s, ms] of Object.entries(f.spans)) spans[s] = (spans[s] ?? 0) + ms;
        for (const [c, v] of Object.entries(f.counts)) counts[c] = (counts[c] ?? 0) + v;
      }
      const framed = Object.values(spans).reduce((a, b) => a + b, 0) / Math.max(1, log.length);
      const main = Object.entries(cpu).find(([name]) => name.startsWith("WebKitWebProc"))?.[1] ?? Number.NaN;
      const mean = Object.entries(spans).filter(([, ms]) => ms / log.length >= 0.1).map(([s, ms]) => `${s} ${round(ms / log.length)}`).join(", ");
      const per = Object.entries(gl).map(([c, v]) => `${c} ${round(v / r.frames)}`).join(", ");
      console.log(`${kind} ${n}: median ${r.median.toFixed(1)} p95 ${r.p95.toFixed(1)} ms; main thread ${main} ms/frame, in the canvas frame ${round(framed)}, outside it ${round(main - framed)}`);
      console.log(`   frame parts (ms/frame): ${mean}; counts in all: ${JSON.stringify(counts)}`);
      console.log(`   cpu ms/frame ${JSON.stringify(cpu)}`);
      console.log(`   gl/frame ${per}`);
    }
  }
}, { settled: true });
