// Page-side board generators, the wait for a page function's result and the program each measurement runs in,
// shared by the render benchmark, its census and the stress run.
import { readFileSync, readdirSync } from "node:fs";
import { descendantsOf, launch } from "../../e2e/harness.mjs";
import { printFrameLog, startFrameLog } from "./frameLog.mjs";

// The board is generated in the page: n mixed nodes on a square grid of 240-unit cells. Resolves with the page
// time just before the load call.
export function loadMixedBoard(n, done) {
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
  const t0 = performance.now();
  window.__nookpaneTest.editor.load({ version: 1, nodes }, { title: "Render bench", viewport: { x: 40, y: 60, zoom: 1 } }, { animate: true });
  window.__nookpaneTest.showBoard();
  done(t0);
}

// n items on a fixed 12,800 × 8,000 board, one per grid cell filling 80 % of it: a rectangle with a one-line
// label, an ellipse, a 30-point ink stroke and an arrow connector in turn ("mixed"), or items of one of those kinds
// alone ("rect", "ellipse", "ink", "arrow"; "rectbare" is a rectangle without a label, "filelink" a file link card
// without an icon, "nested" a nested board without a thumbnail).
export function loadDenseBoard(n, kind, done) {
  const W = 12800;
  const H = 8000;
  const cols = Math.max(1, Math.ceil(Math.sqrt((n * W) / H)));
  const rows = Math.max(1, Math.ceil(n / cols));
  const cw = W / cols;
  const ch = H / rows;
  const nodes = [];
  const id = (prefix, i) => `${prefix}_${i.toString(16).padStart(12, "0")}`;
  const alone = { rect: 0, ellipse: 1, ink: 2, arrow: 3, rectbare: 4, filelink: 5, nested: 6 }[kind];
  for (let i = 0; i < n; i++) {
    const w = cw * 0.8;
    const h = ch * 0.8;
    const x = (i % cols) * cw + cw * 0.1;
    const y = Math.floor(i / cols) * ch + ch * 0.1;
    const base = { x, y, width: w, height: h, rotation: 0, zIndex: 500000 + i };
    const k = alone ?? i % 4;
    if (k === 0) nodes.push({ ...base, id: id("rect", i), type: "shape", props: { kind: "rect", text: `Item ${i}`, fill: "#E3F2FD", stroke: "#1E88E5", strokeWidth: 2 } });
    else if (k === 4) nodes.push({ ...base, id: id("rect", i), type: "shape", props: { kind: "rect", fill: "#E3F2FD", stroke: "#1E88E5", strokeWidth: 2 } });
    else if (k === 5) nodes.push({ ...base, id: id("file", i), type: "fileLink", props: { name: `File ${i}.txt`, path: `/tmp/file-${i}.txt`, paths: [`/tmp/file-${i}.txt`] } });
    else if (k === 6) nodes.push({ ...base, id: id("board", i), type: "nestedBoard", props: { name: `Board ${i}`, path: `/tmp/board-${i}.nook`, paths: [`/tmp/board-${i}.nook`] } });
    else if (k === 1) nodes.push({ ...base, id: id("ellipse", i), type: "shape", props: { kind: "ellipse", fill: "#FCE4EC", stroke: "#D81B60", strokeWidth: 2 } });
    else if (k === 2) {
      const points = Array.from({ length: 30 }, (_, j) => ({ x: (w * j) / 29, y: h / 2 + (h / 3) * Math.sin(j / 3) }));
      nodes.push({ ...base, id: id("ink", i), type: "drawing", props: { points, stroke: "#172B4D", strokeWidth: 3 } });
    } else {
      nodes.push({ ...base, id: id("arrow", i), type: "connector", props: { startX: x, startY: y + h / 2, endX: x + w, endY: y + h / 2, waypoints: [], endCap: "arrow", stroke: "#37474F", strokeWidth: 2 } });
    }
  }
  window.__nookpaneRenderHistory = [];
  const t0 = performance.now();
  window.__nookpaneTest.editor.load({ version: 1, nodes }, { title: "Dense bench", viewport: { x: 0, y: 0, zoom: 1 } }, { animate: true });
  window.__nookpaneTest.showBoard();
  done(t0);
}

// Page time at which everything in the view was first shown (checked every frame), or null after `ms`. Answers
// at once; the result lands in window.__benchOut (see inPage).
export function viewShownAt(ms, done) {
  window.__benchOut = "pending";
  const limit = performance.now() + ms;
  const finish = (value) => void (window.__benchOut = value);
  const step = () => {
    const c = window.__nookpaneTest.canvas;
    if (c?.viewComplete()) return finish(performance.now());
    if (performance.now() > limit) return finish(null);
    requestAnimationFrame(step);
  };
  requestAnimationFrame(step);
  done();
}

// A page that crashed never answers again: polling it would only wait out the time-out.
export function sessionLost(err) {
  return /invalid session id|session deleted/i.test(String(err?.message ?? err));
}

// Runs a page function that answers at once and leaves its result in window.__benchOut, then waits for that:
// a long measurement on a loaded machine would outlast one WebDriver request.
export async function inPage(browser, fn, ...args) {
  await browser.executeAsync(fn, ...args);
  let out;
  await browser.waitUntil(
    async () => {
      try {
        out = await browser.execute(() => window.__benchOut);
      } catch (err) {
        if (sessionLost(err)) throw err;
        return false;
      }
      return out !== "pending";
    },
    { timeout: 30 * 60 * 1000, interval: 500 },
  );
  return out;
}

// Frame intervals while `kind` changes something every frame: "pan", "zoom", "select" (a different node in
// view each frame), "drag" (20 selected nodes moved live, unrecorded; "dragLast": the last 20 in view rather than the
// first, which a board opened at zoom 1 has not built when it is seen from further out), "circle" (the view panned along a
// circle of 300 screen pixels at 377 px/s) or "steppedCircle" (the same circle stepped as if at 30 frames a
// second whatever the frames take, so that a loaded machine pans as far per frame as a quiet one).
export function frames(kind, count, done) {
  window.__benchOut = "pending";
  done();
  const e = window.__nookpaneTest.editor;
  const start = { ...e.getMeta().viewport };
  const times = [];
  let prev = 0;
  let first = 0;
  let i = 0;
  const w = window.innerWidth / 2;
  const h = window.innerHeight / 2;
  let inView = [];
  const dragging = kind === "drag" || kind === "dragLast";
  if (kind === "select" || dragging) {
    const v = start;
    const x0 = -v.x / v.zoom;
    const y0 = -v.y / v.zoom;
    const x1 = x0 + window.innerWidth / v.zoom;
    const y1 = y0 + window.innerHeight / v.zoom;
    inView = e.getScene().nodes.filter((n) => n.x >= x0 && n.y >= y0 && n.x + n.width <= x1 && n.y + n.height <= y1).map((n) => n.id);
    inView = kind === "dragLast" ? inView.slice(-20) : inView.slice(0, 20);
    if (dragging) e.setSelection(inView);
  }
  const step = (t) => {
    if (prev) times.push(t - prev);
    prev = t;
    if (!first) first = t;
    const over = kind === "circle" || kind === "steppedCircle" ? (kind === "circle" ? t - first : (i * 1000) / 30) >= count : i >= count;
    if (over) {
      e.setViewport(start);
      if (kind === "select" || dragging) e.setSelection([]);
      times.sort((a, b) => a - b);
      const q = (p) => times[Math.min(times.length - 1, Math.round((times.length - 1) * p))];
      const long = times.filter((x) => x > 2 * q(0.5)).length;
      window.__benchOut = { median: q(0.5), p95: q(0.95), frames: times.length, long };
      return;
    }
    const v = e.getMeta().viewport;
    if (kind === "pan") e.setViewport({ x: v.x - 7, y: v.y - 4, zoom: v.zoom });
    else if (kind === "zoom") {
      const f = i < count / 2 ? 0.97 : 1 / 0.97;
      e.setViewport({ x: w - (w - v.x) * f, y: h - (h - v.y) * f, zoom: v.zoom * f });
    } else if (kind === "select") e.setSelection(inView.length ? [inView[i % inView.length]] : []);
    else if (dragging) {
      const dx = i % 40 < 20 ? 2 : -2;
      e.commit((d, tools) => {
        for (const id of inView) {
          const n = tools.node(id);
          if (n) n.x += dx;
        }
      }, { recordHistory: false });
    } else if (kind === "circle" || kind === "steppedCircle") {
      const a = ((kind === "circle" ? t - first : (i * 1000) / 30) / 1000) * (377 / 300);
      e.setViewport({ x: start.x + 300 * Math.cos(a) - 300, y: start.y + 300 * Math.sin(a), zoom: start.zoom });
    }
    i++;
    requestAnimationFrame(step);
  };
  requestAnimationFrame(step);
}

// Level-of-detail batches run until the batch count stops moving and every node in the view is built. A page
// busy with one long frame does not answer in time; that only means it has not settled yet. Returns the seconds
// it took.
export async function settle(browser, limitMin = 20) {
  const t0 = Date.now();
  let batches = -1;
  const until = Date.now() + limitMin * 60 * 1000;
  while (Date.now() < until) {
    await browser.pause(2000);
    let now;
    try {
      now = await browser.execute(() => ({ batches: window.__nookpaneRenderStats?.lodBatches ?? 0, complete: window.__nookpaneTest.canvas?.viewComplete() === true }));
    } catch (err) {
      if (sessionLost(err)) throw err;
      continue;
    }
    if (now.batches === batches && now.complete) return (Date.now() - t0 - 2000) / 1000;
    batches = now.batches;
  }
  return Number.NaN;
}

// Zooms out to the whole board (12,800 × 8,000 when it is empty); `margin` scales the fitting zoom.
export async function wholeBoard(browser, margin = 1) {
  await browser.execute((m) => {
    const e = window.__nookpaneTest.editor;
    let maxX = 0;
    let maxY = 0;
    for (const n of e.getScene().nodes) {
      maxX = Math.max(maxX, n.x + n.width);
      maxY = Math.max(maxY, n.y + n.height);
    }
    if (maxX === 0) maxX = 12800;
    if (maxY === 0) maxY = 8000;
    e.setViewport({ x: 0, y: 0, zoom: Math.max(0.01, Math.min(window.innerWidth / maxX, window.innerHeight / maxY) * m) });
  }, margin);
}

export function webProcess() {
  return descendantsOf(process.pid, "WebKitWebProc")[0]?.pid ?? null;
}

// CPU ticks (user and system) of each of a process's threads; a thread that ends while it is read is left out.
export function threadTicks(pid) {
  const out = [];
  for (const tid of readdirSync(`/proc/${pid}/task`)) {
    try {
      const stat = readFileSync(`/proc/${pid}/task/${tid}/stat`, "utf8");
      const f = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      out.push({ tid: Number(tid), comm: stat.slice(stat.indexOf("(") + 1, stat.lastIndexOf(")")), ticks: Number(f[11]) + Number(f[12]) });
    } catch {}
  }
  return out;
}

// Counts the GL calls of the page's canvas from now on; countedGl() reads them and starts again.
export function countGl() {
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

export function countedGl() {
  const canvas = document.querySelector(".nookpane-canvas-host canvas");
  const gl = canvas.getContext("webgl2") ?? canvas.getContext("webgl");
  const c = gl.__counts;
  gl.__counts = {};
  return c;
}

// Ticks per thread name, numbered workers of one pool counted together.
export function ticksByName(pid) {
  const out = {};
  for (const t of threadTicks(pid)) {
    const comm = t.comm.replace(/[0-9]+$/, "#");
    out[comm] = (out[comm] || 0) + t.ticks;
  }
  return out;
}

// Resident memory of the program's web process, in MB.
export function residentMb() {
  const pid = webProcess();
  if (!pid) return Number.NaN;
  const m = /VmRSS:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/status`, "utf8"));
  return m ? Number(m[1]) / 1024 : Number.NaN;
}

// The anonymous maps and the heap with at least 8 MB resident, largest first: with BENCH_MAPS=1, to tell whose a
// region is by its size against the textures in use.
export function largeMaps(pid) {
  const out = [];
  let cur = null;
  for (const line of readFileSync(`/proc/${pid}/smaps`, "utf8").split("\n")) {
    const head = /^([0-9a-f]+)-([0-9a-f]+) \S+ \S+ \S+ \S+\s*(.*)$/.exec(line);
    if (head) {
      cur = { name: head[3] || "anon", size: (parseInt(head[2], 16) - parseInt(head[1], 16)) / 1048576, at: head[1] };
      continue;
    }
    const rss = /^Rss:\s+(\d+) kB/.exec(line);
    if (rss && cur && (cur.name === "anon" || cur.name === "[heap]") && Number(rss[1]) >= 8192) out.push({ ...cur, rss: Number(rss[1]) / 1024 });
  }
  return out.sort((a, b) => b.rss - a.rss).map((m) => `${m.name}@${m.at} ${m.rss.toFixed(1)}/${m.size.toFixed(1)}`).join("; ");
}

// What the canvas's textures hold: those uploaded to GL (with the multisampled buffers of those drawn antialiased)
// and the idle ones the pool keeps; with BENCH_MAPS=1 also the largest.
export const textureCensus = (browser) =>
  browser.execute((largest) => {
    const t = window.__nookpaneTest.canvas?.textures?.();
    if (!t) return "textures unknown";
    const sizes = largest ? ` [${t.largest.join(", ")}]` : "";
    return `textures ${t.live} ${t.liveMb.toFixed(0)} MB + multisampled ${t.multisampled} ${t.multisampledMb.toFixed(0)} MB, pooled ${t.pooled} ${t.pooledMb.toFixed(0)} MB${sizes}${t.buffers === undefined ? "" : `; GL buffers ${t.buffers} ${t.buffersMb.toFixed(0)} MB`}`;
  }, !!process.env.BENCH_MAPS);

// Polls a page function until it answers true. Unlike webdriverio's waitUntil it gives up at once when the
// session is gone (the driver ends it when the page crashes), instead of polling a dead session until it times out.
export async function pageUntil(browser, fn, ms) {
  const deadline = Date.now() + ms;
  while (Date.now() < deadline) {
    try {
      if (await browser.execute(fn)) return;
    } catch (err) {
      if (sessionLost(err)) throw err;
    }
    await browser.pause(250);
  }
  throw new Error(`no answer within ${ms} ms`);
}

export const frameFigures = (r) => `median ${r.median.toFixed(1)} p95 ${r.p95.toFixed(1)} ms`;

// The mixed render benchmark's steps on a generated board of n mixed nodes, in the page the browser shows: load,
// view shown, reveal ended, `afterReveal`, pan, selection changes, a live drag of 20 nodes, zoom-out to the whole
// board until the level of detail settles, a pan of the whole board (`atWholeBoard` adds to its line), back to
// zoom 1 and a zoom. Progress lines go to `log`; resolves with the figures.
export async function mixedSteps(browser, n, { log = () => {}, afterReveal = async () => {}, atWholeBoard = () => "" } = {}) {
  const t0 = Date.now();
  const loadAt = await browser.executeAsync(loadMixedBoard, n);
  const shownAt = await inPage(browser, viewShownAt, 10 * 60 * 1000);
  const viewMs = shownAt === null ? Number.NaN : shownAt - loadAt;
  log(`nodes ${n}: load-to-view-shown ${viewMs.toFixed(0)} ms`);
  // The reveal has ended when a published redraw had it running and the latest one has not.
  await pageUntil(
    browser,
    () => {
      const s = window.__nookpaneRenderStats;
      return !!s && !s.revealActive && s.sceneRev === window.__nookpaneTest.editor.sceneRev;
    },
    75 * 60 * 1000,
  );
  const revealMs = Date.now() - t0;
  await afterReveal();
  await startFrameLog(browser);
  const pan = await inPage(browser, frames, "pan", 120);
  await printFrameLog(browser, `nodes ${n} pan`);
  log(`nodes ${n}: load-to-revealed ${revealMs} ms; pan ${frameFigures(pan)}`);
  const select = await inPage(browser, frames, "select", 60);
  const drag = await inPage(browser, frames, "drag", 60);
  log(`nodes ${n}: selection change ${frameFigures(select)}; live drag of 20 ${frameFigures(drag)}`);
  await wholeBoard(browser);
  const zoomoutS = await settle(browser);
  const whole = await inPage(browser, frames, "pan", 60);
  log(`nodes ${n}: zoom-out settled in ${zoomoutS.toFixed(1)} s; whole-board pan ${frameFigures(whole)}${atWholeBoard()}`);
  await browser.execute(() => window.__nookpaneTest.editor.setViewport({ x: 40, y: 60, zoom: 1 }));
  await settle(browser);
  const zoom = await inPage(browser, frames, "zoom", 80);
  log(`nodes ${n}: zoom ${frameFigures(zoom)}`);
  return { revealMs, viewMs, pan, whole, zoom, select, drag, zoomoutS };
}

// Each scenario runs in a program of its own: memory a web process took for the 100,000-node board is not given
// back to the system, so the dense boards' figures would otherwise measure the mixed ones. `settled`: the first
// board opens once the home screen has prepared the canvas, as when a person picks a board there; otherwise as
// soon as the page is up, as when the program starts with a board. `program`: a binary other than the built one;
// `env`: variables the program starts with. `fn` gets the browser and the program's output so far (lines).
export async function withProgram(fn, { settled = false, program, env = {} } = {}) {
  const app = await launch({ mountTimeout: 60000, env, ...(program ? { program } : {}) });
  try {
    const { browser } = app;
    await browser.setTimeout({ script: 30 * 60 * 1000 });
    await browser.waitUntil(() => browser.execute(() => !!window.__nookpaneTest?.editor), { timeout: 30000, interval: 100 });
    await browser.setWindowSize(1280, 800).catch(() => {});
    if (settled) {
      await browser
        .waitUntil(() => browser.execute(() => window.__nookpaneLateParts?.().includes("canvas application") === true), { timeout: 60000, interval: 100 })
        .catch(() => console.log("the home screen did not prepare the canvas within a minute; measuring anyway"));
    }
    await fn(browser, app.driverLog);
  } finally {
    await app.close();
  }
}
