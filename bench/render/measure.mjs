// Runs inside bench/render/run: opens generated boards in the real program through the automation seam and
// measures frame times (requestAnimationFrame intervals) while panning and zooming.
import { launch } from "../../e2e/harness.mjs";

const sizes = (process.argv[2] ?? "1000,10000,100000").split(",").map(Number);

// The board is generated in the page: n mixed nodes on a square grid of 240-unit cells.
function loadMixedBoard(n, done) {
  const nodes = [];
  const side = Math.ceil(Math.sqrt(n));
  const id = (prefix, i) => `${prefix}_${i.toString(16).padStart(12, "0")}`;
  for (let i = 0; i < n; i++) {
    const x = (i % side) * 240;
    const y = Math.floor(i / side) * 240;
    const base = { x, y, rotation: 0, zIndex: 500000 + i };
    const k = i % 5;
    if (k === 0) nodes.push({ ...base, id: id("sticky", i), type: "sticky", width: 200, height: 200, props: { text: `Note ${i}`, fill: "#FFE84A", fontSize: "auto" } });
    else if (k === 1) nodes.push({ ...base, id: id("shape", i), type: "shape", width: 160, height: 100, props: { kind: "rect", text: `S${i}`, fill: "#E3F2FD", stroke: "#1E88E5", strokeWidth: 2 } });
    else if (k === 2) nodes.push({ ...base, id: id("text", i), type: "text", width: 200, height: 60, props: { text: `Text ${i}`, fontSize: 24 } });
    else if (k === 3) nodes.push({ ...base, id: id("image", i), type: "image", width: 200, height: 150, props: { assetId: `img_${(i % 1000).toString(16).padStart(8, "0")}`, mimeType: "image/png" } });
    else nodes.push({ ...base, id: id("frame", i), type: "frame", width: 220, height: 220, zIndex: 100000 + i, props: { title: `F${i}` } });
  }
  window.__nookpaneRenderHistory = [];
  window.__nookpaneTest.editor.load({ version: 1, nodes }, { title: "Render bench", viewport: { x: 40, y: 60, zoom: 1 } }, { animate: true });
  done();
}

function frames(kind, count, done) {
  const e = window.__nookpaneTest.editor;
  const start = { ...e.getMeta().viewport };
  const times = [];
  let prev = 0;
  let i = 0;
  const w = window.innerWidth / 2;
  const h = window.innerHeight / 2;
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
      e.setViewport({ x: w - (w - v.x) * f, y: h - (h - v.y) * f, zoom: v.zoom * f });
    }
    i++;
    requestAnimationFrame(step);
  };
  requestAnimationFrame(step);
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

// Level-of-detail batches run until the batch count stops moving. A page busy with one long frame does not
// answer in time; that only means it has not settled yet.
async function settle(browser) {
  let batches = -1;
  const until = Date.now() + 20 * 60 * 1000;
  while (Date.now() < until) {
    await browser.pause(2000);
    let now;
    try {
      now = await browser.execute(() => window.__nookpaneRenderStats?.lodBatches ?? 0);
    } catch {
      continue;
    }
    if (now === batches) return;
    batches = now;
  }
}

const app = await launch({ mountTimeout: 60000 });
const { browser } = app;
const results = {};
try {
  await browser.setTimeout({ script: 30 * 60 * 1000 });
  await browser.waitUntil(() => browser.execute(() => !!window.__nookpaneTest?.editor), { timeout: 30000, interval: 100 });
  for (const n of sizes) {
    const t0 = Date.now();
    await browser.executeAsync(loadMixedBoard, n);
    // The reveal has ended when a published redraw had it running and the latest one has not.
    await browser.waitUntil(
      () => browser.execute(() => {
        const s = window.__nookpaneRenderStats;
        return !!s && !s.revealActive && (window.__nookpaneRenderHistory ?? []).some((h) => h.revealActive);
      }),
      // 100,000 nodes at the reveal's floor of four a frame take about half an hour under software GL.
      { timeout: 75 * 60 * 1000, interval: 250 },
    );
    const revealMs = Date.now() - t0;
    const hit = await browser.execute(hitTimes, 10000);
    console.log(`nodes ${n}: 10000 hit tests ${hit.ms.toFixed(1)} ms (${hit.found} found)`);
    await browser.pause(500);
    const pan = await browser.executeAsync(frames, "pan", 120);
    const f = (r) => `median ${r.median.toFixed(1)} p95 ${r.p95.toFixed(1)} ms`;
    console.log(`nodes ${n}: load-to-revealed ${revealMs} ms; pan ${f(pan)}`);
    await browser.execute(() => {
      const e = window.__nookpaneTest.editor;
      let maxX = 0;
      let maxY = 0;
      for (const n of e.getScene().nodes) {
        maxX = Math.max(maxX, n.x + n.width);
        maxY = Math.max(maxY, n.y + n.height);
      }
      e.setViewport({ x: 0, y: 0, zoom: Math.max(0.01, Math.min(window.innerWidth / maxX, window.innerHeight / maxY)) });
    });
    await settle(browser);
    const whole = await browser.executeAsync(frames, "pan", 60);
    await browser.execute(() => window.__nookpaneTest.editor.setViewport({ x: 40, y: 60, zoom: 1 }));
    await settle(browser);
    const zoom = await browser.executeAsync(frames, "zoom", 80);
    results[n] = { revealMs, pan, whole, zoom, hit };
    console.log(`nodes ${n}: whole-board pan ${f(whole)}; zoom ${f(zoom)}`);
  }
} finally {
  await app.close();
}
const small = results[sizes[0]];
const big = results[sizes[sizes.length - 1]];
if (small && big) {
  console.log(`whole-ratio ${(big.whole.p95 / small.pan.p95).toFixed(2)}`);
  console.log(`pan-ratio ${(big.pan.p95 / small.pan.p95).toFixed(2)}`);
  console.log(`hit-ratio ${(big.hit.ms / small.hit.ms).toFixed(2)}`);
}
