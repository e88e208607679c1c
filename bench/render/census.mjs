// Runs inside bench/render/census: what a frame of a dense board costs in measures that a loaded machine does not
// bend: GL calls per frame (draw calls, indices drawn, stencil and texture switches) while the view is panned in
// a circle, and the web process's CPU per frame by thread (the software rasterizer's threads apart). Arguments:
// dense sizes (default 0,20000), item kinds (mixed as in the render benchmark, or one kind alone: rect, rectbare,
// ellipse, ink, arrow, filelink, nested), the zoom (1 or fit), how long the view is panned (milliseconds, default
// 3000) and "stepped" to advance the circle by frames rather than by time.
import { printFrameLog, startFrameLog } from "./frameLog.mjs";
import { frames, inPage, loadDenseBoard, threadTicks, webProcess, withProgram } from "./page.mjs";

const sizes = (process.argv[2] || "0,20000").split(",").map(Number);
const kinds = (process.argv[3] || "mixed").split(",");
const zoomMode = process.argv[4] || "1";
const MS = Number(process.argv[5] || 3000);
// "stepped": the circle advances a 30th of a second's way each frame, however long the frames take.
const CIRCLE = process.argv[6] === "stepped" ? "steppedCircle" : "circle";

// Counts the GL calls of the page's canvas from now on; countedGl() reads them and starts again.
function countGl() {
  const canvas = document.querySelector(".nookpane-canvas-host canvas");
  const gl = canvas.getContext("webgl2") ?? canvas.getContext("webgl");
  gl.__counts = {};
  if (gl.__wrapped) return;
  gl.__wrapped = true;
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

function countedGl() {
  const canvas = document.querySelector(".nookpane-canvas-host canvas");
  const gl = canvas.getContext("webgl2") ?? canvas.getContext("webgl");
  const c = gl.__counts;
  gl.__counts = {};
  return c;
}

// Ticks per thread name, numbered workers of one pool counted together.
function ticksByName(pid) {
  const out = {};
  for (const t of threadTicks(pid)) {
    const comm = t.comm.replace(/[0-9]+$/, "#");
    out[comm] = (out[comm] || 0) + t.ticks;
  }
  return out;
}

await withProgram(async (browser) => {
  const pid = webProcess();
  for (const kind of kinds) for (const n of sizes) {
    await browser.executeAsync(loadDenseBoard, n, kind);
    await browser.waitUntil(() => browser.execute(() => window.__nookpaneTest.canvas?.viewComplete() === true), { timeout: 10 * 60 * 1000, interval: 250 });
    if (zoomMode === "fit") {
      await browser.execute(() => window.__nookpaneTest.editor.setViewport({ x: 0, y: 0, zoom: Math.min(window.innerWidth / 12800, window.innerHeight / 8000) }));
    }
    await browser.pause(3000);
    await browser.waitUntil(() => browser.execute(() => window.__nookpaneTest.canvas?.viewComplete() === true), { timeout: 10 * 60 * 1000, interval: 250 });
    await browser.execute(countGl);
    await startFrameLog(browser);
    const t0 = ticksByName(pid);
    const r = await inPage(browser, frames, CIRCLE, MS);
    const t1 = ticksByName(pid);
    const gl = await browser.execute(countedGl);
    await printFrameLog(browser, `${kind} ${n}`);
    const per = {};
    for (const k of Object.keys(gl).sort()) per[k] = +(gl[k] / r.frames).toFixed(1);
    const cpu = {};
    for (const k of Object.keys(t1)) {
      const d = ((t1[k] - (t0[k] || 0)) * 10) / r.frames;
      if (d > 0.05) cpu[k] = +d.toFixed(1);
    }
    console.log(`${kind} ${n} zoom ${zoomMode}: median ${r.median.toFixed(1)} ms; cpu ms/frame ${JSON.stringify(cpu)}`);
    console.log(`   gl/frame ${JSON.stringify(per)}`);
  }
});
