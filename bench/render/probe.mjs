// TEMP i16r probe: where the time from load to view complete goes.
import { launch } from "../../e2e/harness.mjs";
const sizes = (process.argv[2] || "1000").split(",").map(Number);
const kind = process.argv[3] || "mixed";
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
  window.__i16r ??= [];
  const t0 = performance.now();
  window.__i16r.push(["t0", t0]);
  window.__nookpaneTest.editor.load({ version: 1, nodes }, { title: "Render bench", viewport: { x: 40, y: 60, zoom: 1 } }, { animate: true });
  window.__i16r.push(["after-load", performance.now()]);
  window.__nookpaneTest.showBoard();
  window.__i16r.push(["after-show", performance.now()]);
  const step = () => {
    const c = window.__nookpaneTest.canvas;
    if (c?.viewComplete()) { window.__i16r.push(["complete", performance.now()]); return; }
    requestAnimationFrame(step);
  };
  requestAnimationFrame(step);
  done(t0);
}
const app = await launch({ mountTimeout: 60000, env: process.env.PROF ? { JSC_useSamplingProfiler: "1", JSC_samplingProfilerPath: "/tmp/i16r-jscprof", JSC_samplingProfilerTopFunctionsCount: "60", JSC_samplingProfilerTopBytecodesCount: "0" } : {} });
import { writeFileSync } from "node:fs";
const { browser } = app;
try {
  await browser.waitUntil(() => browser.execute(() => !!window.__nookpaneTest?.editor), { timeout: 30000, interval: 100 });
  await browser.setWindowSize(1280, 800).catch(() => {});
  for (const n of sizes) {
    const t0 = await browser.executeAsync(loadMixedBoard, n);
    await browser.waitUntil(() => browser.execute(() => window.__i16r.some((e) => e[0] === "complete")), { timeout: 600000, interval: 200 });
    await browser.pause(1500);
    const tr = await browser.execute(() => window.__i16r);

    console.log(`==== ${n}`);
    for (const [name, t, x] of tr) console.log(`${(t - t0).toFixed(1).padStart(8)} ${name} ${x === undefined ? "" : JSON.stringify(x, (k, v) => typeof v === "number" ? Math.round(v * 10) / 10 : v)}`);
  }
  await browser.execute(() => window.__nookpaneTest.editor.load({ version: 1, nodes: [] }, { title: "x", viewport: { x: 0, y: 0, zoom: 1 } }, {}));
  await browser.pause(3000);
} finally {
  await app.close();
}
