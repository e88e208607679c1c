// Runs inside bench/render/census: what a frame of a dense board costs in measures that a loaded machine does not
// bend: GL calls per frame (draw calls, indices drawn, stencil and texture switches) while the view is panned in
// a circle, and the web process's CPU per frame by thread (the software rasterizer's threads apart). Arguments:
// dense sizes (default 0,20000), item kinds (mixed as in the render benchmark, or one kind alone: rect, rectbare,
// ellipse, ink, arrow, filelink, nested), the zoom (1, fit, or a zoom: 0.015 shows nodes as sketched boxes), how long the view is panned (milliseconds, default
// 3000) and "stepped" to advance the circle by frames rather than by time, or "drag" to move 20 nodes in view live
// instead of panning (a frame each 33 ms of the time given).
import { printFrameLog, startFrameLog } from "./frameLog.mjs";
import { countGl, countedGl, frames, inPage, loadDenseBoard, ticksByName, webProcess, withProgram } from "./page.mjs";

const sizes = (process.argv[2] || "0,20000").split(",").map(Number);
const kinds = (process.argv[3] || "mixed").split(",");
const zoomMode = process.argv[4] || "1";
const MS = Number(process.argv[5] || 3000);
// "stepped": the circle advances a 30th of a second's way each frame, however long the frames take.
// "drag": the view stays and 20 nodes in it are dragged live, one step a frame, for MS / 33 frames.
// The last 20 in view: the first were built at zoom 1 before the view moved out.
const MOTION = { stepped: "steppedCircle", drag: "dragLast" }[process.argv[6]] ?? "circle";

await withProgram(async (browser) => {
  const pid = webProcess();
  for (const kind of kinds) for (const n of sizes) {
    await browser.executeAsync(loadDenseBoard, n, kind);
    await browser.waitUntil(() => browser.execute(() => window.__nookpaneTest.canvas?.viewComplete() === true), { timeout: 10 * 60 * 1000, interval: 250 });
    if (zoomMode === "fit") {
      await browser.execute(() => window.__nookpaneTest.editor.setViewport({ x: 0, y: 0, zoom: Math.min(window.innerWidth / 12800, window.innerHeight / 8000) }));
    } else if (zoomMode !== "1") await browser.execute((zoom) => window.__nookpaneTest.editor.setViewport({ x: 0, y: 0, zoom }), Number(zoomMode));
    await browser.pause(3000);
    await browser.waitUntil(() => browser.execute(() => window.__nookpaneTest.canvas?.viewComplete() === true), { timeout: 10 * 60 * 1000, interval: 250 });
    await browser.execute(countGl);
    await startFrameLog(browser);
    const t0 = ticksByName(pid);
    const r = await inPage(browser, frames, MOTION, MOTION === "dragLast" ? Math.round(MS / 33) : MS);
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
    console.log(`${kind} ${n} zoom ${zoomMode}${MOTION === "dragLast" ? " drag" : ""}: median ${r.median.toFixed(1)} ms; cpu ms/frame ${JSON.stringify(cpu)}`);
    console.log(`   gl/frame ${JSON.stringify(per)}`);
  }
});
