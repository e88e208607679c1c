import { launch, descendantsOf } from "/work/wt/i16r/e2e/harness.mjs";
import { readFileSync, readdirSync } from "node:fs";
function threads() { const pid = descendantsOf(process.pid, "WebKitWebProc")[0]?.pid; const out = {}; for (const t of readdirSync(`/proc/${pid}/task`)) { try { const st = readFileSync(`/proc/${pid}/task/${t}/stat`, "utf8"); const name = st.slice(st.indexOf("(") + 1, st.lastIndexOf(")")); const f = st.slice(st.lastIndexOf(")") + 2).split(" "); const key = t === String(pid) ? "MAIN" : name; out[key] = (out[key] ?? 0) + Number(f[11]) + Number(f[12]); } catch {} } return out; }
const wait = Number(process.argv[2] || 0);
const n = Number(process.argv[3] || 1000);
function loadMixedBoard(n, done) {
  const nodes = [];
  const side = Math.ceil(Math.sqrt(n));
  const id = (prefix, i) => `${prefix}_${i.toString(16).padStart(12, "0")}`;
  for (let i = 0; i < n; i++) {
    const x = (i % side) * 240; const y = Math.floor(i / side) * 240;
    const base = { x, y, rotation: 0, zIndex: 500000 + i };
    const k = i % 5;
    if (k === 0) nodes.push({ ...base, id: id("sticky", i), type: "sticky", width: 200, height: 200, props: { text: `Note ${i}`, fill: "#FFE84A", fontSize: "auto" } });
    else if (k === 1) nodes.push({ ...base, id: id("shape", i), type: "shape", width: 160, height: 100, props: { kind: "rect", text: `S${i}`, fill: "#E3F2FD", stroke: "#1E88E5", strokeWidth: 2 } });
    else if (k === 2) nodes.push({ ...base, id: id("text", i), type: "text", width: 200, height: 60, props: { text: `Text ${i}`, fontSize: 24 } });
    else if (k === 3) nodes.push({ ...base, id: id("image", i), type: "image", width: 200, height: 150, props: { assetId: `img_${(i % 1000).toString(16).padStart(8, "0")}`, mimeType: "image/png" } });
    else nodes.push({ ...base, id: id("frame", i), type: "frame", width: 220, height: 220, zIndex: 100000 + i, props: { title: `F${i}` } });
  }
  window.__frames = [];
  const t0 = performance.now();
  performance.mark("load-call");
  window.__nookpaneTest.editor.load({ version: 1, nodes }, { title: "Render bench", viewport: { x: 40, y: 60, zoom: 1 } }, { animate: true });
  window.__nookpaneTest.showBoard();
  window.__raf = []; window.__tmo = [];
  const tick = () => { window.__tmo.push(performance.now() - t0); if (window.__done === undefined) setTimeout(tick, 0); };
  setTimeout(tick, 0);
  const step = () => {
    window.__raf.push(performance.now() - t0);
    if (window.__raf.length <= 3) { const a = performance.now(); void document.body.getBoundingClientRect().width; void document.documentElement.offsetHeight; window.__raf.push("L" + Math.round(performance.now() - a) + "/" + document.getElementsByTagName("*").length); }
    const c = window.__nookpaneTest.canvas;
    if (c?.viewComplete()) { window.__done = performance.now() - t0; performance.mark("complete"); return; }
    requestAnimationFrame(step);
  };
  requestAnimationFrame(step);
  done(t0);
}
const app = await launch({ mountTimeout: 60000 });
try {
  const { browser } = app;
  await browser.waitUntil(() => browser.execute(() => !!window.__nookpaneTest?.editor), { timeout: 30000, interval: 100 });
  await browser.setWindowSize(1280, 800).catch(() => {});
  if (wait) await browser.pause(wait);
  await browser.execute(() => {
    window.__di = [];
    const orig = CanvasRenderingContext2D.prototype.drawImage;
    CanvasRenderingContext2D.prototype.drawImage = function (...a) { const t = performance.now(); const r = orig.apply(this, a); window.__di.push([Math.round(t), Math.round(performance.now() - t), a[0]?.constructor?.name]); return r; };
    for (const name of ["fillText", "measureText", "getImageData"]) { const o = CanvasRenderingContext2D.prototype[name]; CanvasRenderingContext2D.prototype[name] = function (...a) { const t = performance.now(); const r = o.apply(this, a); const d = performance.now() - t; if (d > 5) window.__di.push([Math.round(t), Math.round(d), name]); return r; }; }
    const gl = WebGL2RenderingContext.prototype; for (const name of ["texImage2D", "texSubImage2D", "linkProgram", "compileShader", "readPixels", "getProgramParameter", "getShaderParameter"]) { const o = gl[name]; gl[name] = function (...a) { const t = performance.now(); const r = o.apply(this, a); const d = performance.now() - t; if (d > 5) window.__di.push([Math.round(t), Math.round(d), "gl." + name + (a[a.length-1]?.constructor?.name ?? "")]); return r; }; }
  });
  if (process.env.PRE) {
    const r = await browser.executeAsync((done) => {
      const t0 = performance.now();
      const c = document.createElement("canvas"); c.width = 64; c.height = 32;
      const ctx = c.getContext("2d");
      ctx.font = '16px Segoe UI, "Noto Sans", "Noto Sans CJK SC", "DejaVu Sans", sans-serif';
      ctx.measureText("Note 1"); ctx.fillText("Note", 0, 16);
      const t1 = performance.now();
      const svg = `<svg xmlns="http://www.w3.org/2000/svg" width="64" height="32"><foreignObject width="64" height="32"><div xmlns="http://www.w3.org/1999/xhtml" style="font: 16px 'Segoe UI', 'Noto Sans', sans-serif">Note 1</div></foreignObject></svg>`;
      const img = new Image(); img.width = 64; img.height = 32;
      img.onload = () => { ctx.drawImage(img, 0, 0); done([t1 - t0, performance.now() - t1]); };
      img.onerror = () => done(["err"]);
      img.src = "data:image/svg+xml;charset=utf8," + encodeURIComponent(svg);
    });
    console.log("pre-warm canvas-text ms / svg ms", r);
    await browser.pause(1000);
  }
  { const pid = descendantsOf(process.pid, "WebKitWebProc")[0]?.pid; const m = /VmRSS:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/status`, "utf8")); console.log("idle home screen rss MB", (Number(m[1]) / 1024).toFixed(0)); }
  const c0 = threads(); const w0 = Date.now();
  const t0 = await browser.executeAsync(loadMixedBoard, n);
  await browser.waitUntil(() => browser.execute(() => window.__done !== undefined), { timeout: 60000, interval: 100 });
  const c1 = threads(); const w1 = Date.now();
  console.log("wall", w1 - w0, "cpu ms by thread:", Object.entries(c1).map(([k, v]) => [k, (v - (c0[k] ?? 0)) * 10]).filter(([, v]) => v > 0).map(([k, v]) => `${k}=${v}`).join(" "));
  if (process.env.IDLE) {
    await browser.pause(8000);
    const a = threads(); await browser.pause(10000); const b = threads();
    console.log("idle cpu ms over 10 s:", Object.entries(b).map(([k, v]) => [k, (v - (a[k] ?? 0)) * 10]).filter(([, v]) => v > 0).map(([k, v]) => `${k}=${v}`).join(" "));
    console.log("idle frames:", await browser.execute(() => { const s = window.__nookpaneRenderStats; return JSON.stringify({ reveal: s?.revealActive, lod: s?.lodBatches }); }));
  }
  const out = await browser.execute(() => ({ done: window.__done, marks: performance.getEntriesByType("mark").map((m) => [m.name, Math.round(m.startTime)]), raf: window.__raf.map((x) => typeof x === 'number' ? Math.round(x) : x), tmo: (() => { const g = []; let p = 0; for (const t of window.__tmo) { if (t - p > 60) g.push(`${Math.round(p)}-${Math.round(t)}`); p = t; } return g; })(), frames: (window.__frames ?? []).map((f) => f.map((x) => Math.round(x * 10) / 10)) }));
  console.log("reveal-1k-ms", out.done.toFixed(0), "loadAt", t0.toFixed(0));
  for (const [name, t] of out.marks) if (!/^(redraw|grid|nodes)-/.test(name)) console.log(name.padEnd(28), t, (t - t0).toFixed(0));
  console.log("raf:", out.raf.join(" "));
  console.log("main-thread gaps >60ms:", out.tmo.join(" "));
  const di = await browser.execute(() => window.__di);
  console.log("slow calls [t-rel, ms, what]:", di.filter((d) => d[0] >= t0 && (d[1] > 5)).map((d) => `${d[0] - Math.round(t0)}:${d[1]}:${d[2]}`).join(" "));
  console.log("frames [start-rel, frame ms, render ms, built]:");
  console.log(out.frames.filter((f) => f[0] >= t0).map((f) => `${(f[0] - t0).toFixed(0)}:${f[1]}/${f[2]}/${f[3]}`).join(" "));
} finally { await app.close(); }
