// Runs inside bench/render/census: what a frame of a dense board costs in measures that a loaded machine does not
// bend: GL calls per frame (draw calls, indices drawn, stencil and texture switches) while the view is panned in
// a circle, and the web process's CPU per frame by thread (the software rasterizer's threads apart). Arguments:
// dense sizes (default 0,20000), item kinds (mixed as in the render benchmark, or one kind alone: rect, rectbare,
// ellipse, ink, arrow), the zoom (1 or fit) and the frames measured (default 120).
import { readFileSync, readdirSync } from "node:fs";
import { descendantsOf, launch } from "../../e2e/harness.mjs";
import { inPage, loadDenseBoard } from "./page.mjs";

const sizes = (process.argv[2] || "0,20000").split(",").map(Number);
const kinds = (process.argv[3] || "mixed").split(",");
const zoomMode = process.argv[4] || "1";
const FRAMES = Number(process.argv[5] || 120);

function runCircle(frames, done) {
  window.__benchOut = "pending";
  done();
  const canvas = document.querySelector(".nookpane-canvas-host canvas");
  const gl = canvas.getContext("webgl2") ?? canvas.getContext("webgl");
  if (!gl.__wrapped) {
    gl.__wrapped = true;
    gl.__counts = {};
    const cap = { [gl.STENCIL_TEST]: "stencil", [gl.SCISSOR_TEST]: "scissor", [gl.BLEND]: "blend" };
    for (const name of ["drawElements", "drawArrays", "clear", "stencilFunc", "colorMask", "bindTexture", "useProgram", "bindFramebuffer", "bufferData", "bufferSubData", "enable", "disable", "blitFramebuffer", "uniformMatrix3fv"]) {
      const orig = gl[name].bind(gl);
      gl[name] = (...a) => {
        const c = gl.__counts;
        const key = name === "enable" || name === "disable" ? `${name}:${cap[a[0]] ?? a[0]}` : name;
        c[key] = (c[key] || 0) + 1;
        if (name === "drawElements") c.indices = (c.indices || 0) + a[1];
        return orig(...a);
      };
    }
  }
  const e = window.__nookpaneTest.editor;
  const start = { ...e.getMeta().viewport };
  const times = [];
  let prev = 0;
  let first = 0;
  let i = 0;
  const step = (t) => {
    if (prev) times.push(t - prev);
    prev = t;
    if (!first) {
      first = t;
      gl.__counts = {};
    }
    if (i >= frames) {
      const c = gl.__counts;
      e.setViewport(start);
      times.sort((a, b) => a - b);
      const per = {};
      for (const k of Object.keys(c).sort()) per[k] = +(c[k] / frames).toFixed(1);
      window.__benchOut = { median: times[Math.floor(times.length / 2)], per };
      return;
    }
    const a = ((t - first) / 1000) * (377 / 300);
    e.setViewport({ x: start.x + 300 * Math.cos(a) - 300, y: start.y + 300 * Math.sin(a), zoom: start.zoom });
    i++;
    requestAnimationFrame(step);
  };
  requestAnimationFrame(step);
}

function threadTicks(pid) {
  const out = {};
  for (const t of readdirSync(`/proc/${pid}/task`)) {
    try {
      const stat = readFileSync(`/proc/${pid}/task/${t}/stat`, "utf8");
      const comm = stat.slice(stat.indexOf("(") + 1, stat.lastIndexOf(")")).replace(/[0-9]+$/, "#");
      const f = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      out[comm] = (out[comm] || 0) + Number(f[11]) + Number(f[12]);
    } catch {}
  }
  return out;
}

const app = await launch({ mountTimeout: 60000 });
try {
  const { browser } = app;
  await browser.setTimeout({ script: 30 * 60 * 1000 });
  await browser.waitUntil(() => browser.execute(() => !!window.__nookpaneTest?.editor), { timeout: 30000, interval: 100 });
  await browser.setWindowSize(1280, 800).catch(() => {});
  const pid = descendantsOf(process.pid, "WebKitWebProc")[0]?.pid;
  for (const kind of kinds) for (const n of sizes) {
    await browser.executeAsync(loadDenseBoard, n, kind);
    await browser.waitUntil(() => browser.execute(() => window.__nookpaneTest.canvas?.viewComplete() === true), { timeout: 10 * 60 * 1000, interval: 250 });
    if (zoomMode === "fit") {
      await browser.execute(() => window.__nookpaneTest.editor.setViewport({ x: 0, y: 0, zoom: Math.min(window.innerWidth / 12800, window.innerHeight / 8000) }));
    }
    await browser.pause(3000);
    await browser.waitUntil(() => browser.execute(() => window.__nookpaneTest.canvas?.viewComplete() === true), { timeout: 10 * 60 * 1000, interval: 250 });
    const t0 = threadTicks(pid);
    const r = await inPage(browser, runCircle, FRAMES);
    const t1 = threadTicks(pid);
    const cpu = {};
    for (const k of Object.keys(t1)) {
      const d = ((t1[k] - (t0[k] || 0)) * 10) / FRAMES;
      if (d > 0.05) cpu[k] = +d.toFixed(1);
    }
    console.log(`${kind} ${n} zoom ${zoomMode}: median ${r.median.toFixed(1)} ms; cpu ms/frame ${JSON.stringify(cpu)}`);
    console.log(`   gl/frame ${JSON.stringify(r.per)}`);
  }
} finally {
  await app.close();
}
