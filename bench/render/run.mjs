// Render benchmark: frame times while panning and zooming generated boards of 1,000, 10,000 and 100,000 mixed
// nodes in the real web view (software WebGL under Xvfb), and the time from load to the last node revealed.
// Usage: node bench/render/run.mjs [sizes, e.g. 1000,10000,100000]

import { startBench } from "./driver.mjs";

const sizes = (process.argv[2] ?? "1000,10000,100000").split(",").map(Number);
const { browser, url, stop } = await startBench();

async function frames(kind, count) {
  return browser.executeAsync(
    (kind, count, done) => {
      const e = window.__editor;
      const start = { ...e.getMeta().viewport };
      const times = [];
      let prev = 0;
      let i = 0;
      const step = (t) => {
        if (prev) times.push(t - prev);
        prev = t;
        if (i >= count) {
          e.setViewport(start);
          times.sort((a, b) => a - b);
          const q = (p) => times[Math.min(times.length - 1, Math.round((times.length - 1) * p))];
          done({ median: q(0.5), p95: q(0.95) });
          return;
        }
        const v = e.getMeta().viewport;
        if (kind === "pan") e.setViewport({ x: v.x - 7, y: v.y - 4, zoom: v.zoom });
        else {
          const f = i < count / 2 ? 0.97 : 1 / 0.97;
          e.setViewport({ x: 640 - (640 - v.x) * f, y: 400 - (400 - v.y) * f, zoom: v.zoom * f });
        }
        i++;
        requestAnimationFrame(step);
      };
      requestAnimationFrame(step);
    },
    kind,
    count,
  );
}

const results = {};
await browser.setTimeout({ script: 1800000 });
try {
  for (const n of sizes) {
    const t0 = Date.now();
    await browser.url(`${url}?scene=mixed&n=${n}&animate=1`);
    // Wait for the reveal to finish; its end is when every node of the plan is built.
    await browser.waitUntil(() => browser.execute(() => {
      const s = window.__nookpaneRenderStats;
      return !!s && !s.revealActive && (window.__nookpaneRenderHistory ?? []).some((h) => h.revealActive);
    }), { timeout: 900000, interval: 200 });
    const revealMs = Date.now() - t0;
    await browser.pause(500);
    const pan = await frames("pan", 120);
    // Zoomed to the whole board, level of detail keeps the frame affordable.
    await browser.execute(() => {
      const e = window.__editor;
      const nodes = e.getScene().nodes;
      let maxX = 0, maxY = 0;
      for (const n of nodes) { maxX = Math.max(maxX, n.x + n.width); maxY = Math.max(maxY, n.y + n.height); }
      const zoom = Math.max(0.03, Math.min(1280 / maxX, 800 / maxY));
      e.setViewport({ x: 0, y: 0, zoom });
    });
    // Let the level-of-detail batches finish (the batch count stops moving) before measuring.
    let batches = -1;
    for (let waited = 0; waited < 300000; waited += 2000) {
      await browser.pause(2000);
      const now = await browser.execute(() => window.__nookpaneRenderStats?.lodBatches ?? 0);
      if (now === batches) break;
      batches = now;
    }
    const whole = await frames("pan", 60);
    await browser.execute(() => window.__editor.setViewport({ x: 40, y: 60, zoom: 1 }));
    await browser.pause(800);
    const zoom = await frames("zoom", 80);
    results[n] = { revealMs, pan, whole, zoom };
    console.log(`nodes ${n}: load-to-revealed ${revealMs} ms; pan median ${pan.median.toFixed(1)} p95 ${pan.p95.toFixed(1)} ms; whole-board pan median ${whole.median.toFixed(1)} p95 ${whole.p95.toFixed(1)} ms; zoom median ${zoom.median.toFixed(1)} p95 ${zoom.p95.toFixed(1)} ms`);
  }
} finally {
  await stop();
}
const small = results[sizes[0]];
const big = results[sizes[sizes.length - 1]];
if (small && big) console.log(`pan-ratio ${(big.pan.p95 / small.pan.p95).toFixed(2)}`);
