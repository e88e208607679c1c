// Runs inside bench/stress/run: keeps the real program's web process busy with the software rasterizer on
// several threads at once and counts how often that process dies. Arguments: rounds, minutes per round, scenario:
// "boards" (dense boards loaded and panned in turn in one program), "churn" (the same beside the churn below),
// "launches" (a program of its own, with cold shader caches, for every board, beside a little churn) or "mixed"
// (the mixed render benchmark's steps on its 1,000- and 100,000-node boards in turn, in one program).
// STRESS_SETTINGS lists the environments to compare, "|" between them, each "default" or NAME=VALUE pairs joined
// by ","; rounds run them in turn, so a loaded machine weighs on each alike.
import { execFileSync } from "node:child_process";
import { readdirSync, readFileSync } from "node:fs";
import { setTimeout as sleep } from "node:timers/promises";
import { descendantsOf, launch } from "../../e2e/harness.mjs";
import { frames, loadDenseBoard, mixedSteps, pageUntil, residentMb } from "../render/page.mjs";

const rounds = Number(process.argv[2] || 3);
const minutes = Number(process.argv[3] || 5);
const scenario = process.argv[4] || "launches";
// WebGL canvases of the churn per scenario; "launches" starts a program (cold shader caches) for every board.
const churnCanvases = { boards: 0, churn: 4, launches: 1, mixed: 0 }[scenario];
if (churnCanvases === undefined) throw new Error(`unknown scenario ${scenario}: boards, churn, launches or mixed`);
const settings = (process.env.STRESS_SETTINGS || "default|WEBKIT_SKIA_ENABLE_CPU_RENDERING=0").split("|").map((text) => ({
  name: text,
  env: Object.fromEntries(text === "default" ? [] : text.split(",").map((pair) => pair.split("=", 2))),
}));
// A setting compared here must not leak into the others from the caller's environment.
for (const s of settings) for (const name of Object.keys(s.env)) delete process.env[name];

function threadsOf(pid) {
  const out = new Map();
  try {
    for (const tid of readdirSync(`/proc/${pid}/task`)) {
      try {
        out.set(Number(tid), readFileSync(`/proc/${pid}/task/${tid}/comm`, "utf8").trim());
      } catch {
        // the thread ended while we looked
      }
    }
  } catch {
    // the process ended while we looked
  }
  return out;
}

// Kernel log lines of killed processes: "name[tid]: segfault at …" and "traps: name[tid] trap …", with the
// timestamp in seconds since boot. Empty when the log cannot be read.
function kernelFaults() {
  let text = "";
  try {
    text = execFileSync("dmesg", { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] });
  } catch {
    return [];
  }
  const out = [];
  for (const line of text.split("\n")) {
    const m = /^\[\s*([\d.]+)\]\s+(?:traps: )?(.+?)\[(\d+)\]:? (segfault|trap \S+|general protection)/.exec(line);
    if (m) out.push({ at: Number(m[1]), name: m[2], tid: Number(m[3]), kind: m[4], line: line.trim() });
  }
  return out;
}

// Churn of the kinds of work that reach the software rasterizer from different threads at once: WebGL canvases
// that compile a new shader program every frame (main thread), page content that changes its painted effects
// every frame (the page-painting workers) and composited layers that move (the compositor).
function startChurn(canvases, done) {
  const host = document.createElement("div");
  host.style.cssText = "position:fixed;left:0;top:0;width:100%;height:100%;pointer-events:none;z-index:2147483647;overflow:hidden";
  document.body.appendChild(host);
  const gls = [];
  for (let i = 0; i < canvases; i++) {
    const c = document.createElement("canvas");
    c.width = 192;
    c.height = 192;
    c.style.cssText = `position:absolute;left:${20 + i * 200}px;top:40px;opacity:0.6;will-change:transform`;
    host.appendChild(c);
    gls.push(c.getContext("webgl2"));
  }
  const boxes = [];
  for (let i = 0; i < 24; i++) {
    const b = document.createElement("div");
    b.textContent = `Churn ${i} ÄÖÜ 漢字`;
    b.style.cssText = `position:absolute;left:${(i % 8) * 150}px;top:${300 + Math.floor(i / 8) * 120}px;width:140px;height:100px;font:16px sans-serif`;
    host.appendChild(b);
    boxes.push(b);
  }
  const vs = "#version 300 es\nin vec2 p; void main() { gl_Position = vec4(p, 0.0, 1.0); }";
  let n = 0;
  const compile = (gl, type, text) => {
    const s = gl.createShader(type);
    gl.shaderSource(s, text);
    gl.compileShader(s);
    return s;
  };
  const frame = (t) => {
    if (!host.isConnected) return;
    for (const gl of gls) {
      if (!gl || gl.isContextLost()) continue;
      const k = n++;
      // A constant of its own per program: the rasterizer caches compiled shaders by their source.
      const fs = `#version 300 es
precision highp float; out vec4 o; uniform float t;
void main() { vec2 q = gl_FragCoord.xy * ${(1 + (k % 997) / 101).toFixed(4)}; float a = 0.0;
for (int i = 0; i < ${1 + (k % 6)}; i++) a += sin(q.x * ${(k % 13) + 1}.0 + float(i)) * cos(q.y * 0.${k} + t);
o = vec4(fract(a * ${(k % 50) + 1}.0), ${((k % 5) / 5).toFixed(2)}, 0.5, 1.0); }`;
      const p = gl.createProgram();
      const a = compile(gl, gl.VERTEX_SHADER, vs);
      const b = compile(gl, gl.FRAGMENT_SHADER, fs);
      gl.attachShader(p, a);
      gl.attachShader(p, b);
      gl.bindAttribLocation(p, 0, "p");
      gl.linkProgram(p);
      gl.useProgram(p);
      const buf = gl.createBuffer();
      gl.bindBuffer(gl.ARRAY_BUFFER, buf);
      gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 3, -1, -1, 3]), gl.STATIC_DRAW);
      gl.enableVertexAttribArray(0);
      gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
      gl.uniform1f(gl.getUniformLocation(p, "t"), t / 1000);
      gl.drawArrays(gl.TRIANGLES, 0, 3);
      gl.deleteBuffer(buf);
      gl.deleteShader(a);
      gl.deleteShader(b);
      gl.deleteProgram(p);
    }
    for (const [i, b] of boxes.entries()) {
      const k = n + i;
      const hue = (k * 37) % 360;
      const effects = [
        `background:linear-gradient(${k % 360}deg,hsl(${hue} 80% 60%),hsl(${(hue + 90) % 360} 70% 40%))`,
        `background:radial-gradient(circle,hsl(${hue} 80% 60%),transparent)`,
        `background:conic-gradient(from ${k % 360}deg,red,yellow,blue,red)`,
        `background:hsl(${hue} 60% 70%);box-shadow:0 ${k % 9}px ${4 + (k % 20)}px rgba(0,0,0,.5)`,
        `background:hsl(${hue} 60% 70%);filter:blur(${k % 4}px)`,
        `background:hsl(${hue} 60% 70%);border-radius:${k % 50}px;border:${1 + (k % 5)}px dashed black`,
      ];
      b.style.cssText = `${b.style.cssText.replace(/;?(background|box-shadow|filter|border-radius|border|transform|opacity):[^;]*/g, "")};${effects[k % effects.length]};transform:rotate(${k % 360}deg) scale(${0.8 + (k % 5) / 10});opacity:${0.5 + (k % 5) / 10}`;
      b.textContent = `Churn ${k} ÄÖÜ 漢字`;
    }
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
  done();
}

// One pass over dense boards: load, wait until what is in view is shown, pan, and load the next.
async function boardCycle(browser, size) {
  await browser.executeAsync(loadDenseBoard, size, "mixed");
  // Under the churn the view may never settle; the pan goes on after a while either way.
  await pageUntil(browser, () => window.__nookpaneTest?.canvas?.viewComplete() === true, churnCanvases ? 30000 : 120000).catch((err) => {
    if (!churnCanvases || /session/i.test(String(err?.message))) throw err;
  });
  await browser.executeAsync(frames, "steppedCircle", 3000);
  await pageUntil(browser, () => window.__benchOut !== "pending", 120000);
}

async function round(setting) {
  const web = new Map(); // pid → thread id → name, of every web process seen in this round
  const since = kernelFaults().at(-1)?.at ?? 0;
  const result = { setting: setting.name, cycles: 0, exits: 0, reported: 0, sessionsLost: 0, launches: 0, errors: [], figures: [] };
  // The last step of the mixed cycle that finished: a crash came in the step after it.
  let lastStep = "";
  const deadline = Date.now() + minutes * 60 * 1000;
  let app = null;
  const watch = setInterval(() => {
    for (const p of descendantsOf(process.pid, "WebKitWebProc")) {
      const known = web.get(p.pid) ?? new Map();
      for (const [tid, name] of threadsOf(p.pid)) known.set(tid, name);
      web.set(p.pid, known);
    }
  }, 500);
  const alive = () => new Set(descendantsOf(process.pid, "WebKitWebProc").map((p) => p.pid));
  let live = new Set();
  const closeApp = async () => {
    result.reported += app.driverLog.join("").split("web process terminated").length - 1;
    await app.close();
    app = null;
    live = new Set();
  };
  // Called between steps, never after closing the program ourselves: a web process that went meanwhile died.
  const noteExits = () => {
    const now = alive();
    for (const pid of live) if (!now.has(pid)) result.exits++;
    live = now;
  };
  try {
    while (Date.now() < deadline) {
      if (!app) {
        try {
          app = await launch({ env: setting.env, mountTimeout: 120000 });
          result.launches++;
          await app.browser.setTimeout({ script: 30 * 60 * 1000 });
          await app.browser.setWindowSize(1280, 800).catch(() => {});
          await pageUntil(app.browser, () => !!window.__nookpaneTest?.editor, 60000);
          if (churnCanvases) await app.browser.executeAsync(startChurn, churnCanvases);
          live = alive();
        } catch (err) {
          const text = String(err?.message ?? err).split("\n")[0];
          result.errors.push(`start: ${text}`);
          if (/crash|hang/i.test(text)) result.sessionsLost++;
          if (app) await closeApp();
          continue;
        }
      }
      try {
        if (scenario === "mixed") {
          const n = [1000, 100000][result.cycles % 2];
          lastStep = `nodes ${n}: start`;
          let wholeMb = Number.NaN;
          const atWholeBoard = () => ((wholeMb = residentMb()), "");
          const r = await mixedSteps(app.browser, n, { log: (text) => void (lastStep = text), atWholeBoard });
          result.figures.push({ n, ...r, wholeMb });
        } else await boardCycle(app.browser, [2000, 10000, 5000][result.cycles % 3]);
        result.cycles++;
      } catch (err) {
        const text = String(err?.message ?? err).split("\n")[0];
        result.errors.push(`${new Date().toISOString().slice(11, 19)} ${text}${lastStep ? ` (after "${lastStep}")` : ""}`);
        if (/session|crash|hang|ECONNREFUSED/i.test(text)) {
          result.sessionsLost++;
          noteExits();
          await closeApp();
          continue;
        }
        // The page crashed and was loaded again: its seam and churn are new.
        await pageUntil(app.browser, () => !!window.__nookpaneTest?.editor, 60000).catch(() => {});
        if (churnCanvases && scenario !== "launches") await app.browser.executeAsync(startChurn, churnCanvases).catch(() => {});
      }
      noteExits();
      if (scenario === "launches") await closeApp();
    }
  } finally {
    clearInterval(watch);
    noteExits();
    if (app) await closeApp();
  }
  // A web process that the program left behind hung is ended by WebKit's watchdog 10 s later.
  await sleep(12000);
  const ours = new Set([...web.keys()]);
  for (const threads of web.values()) for (const tid of threads.keys()) ours.add(tid);
  // The library and offset tell which function faulted.
  result.faults = kernelFaults()
    .filter((f) => f.at > since && ours.has(f.tid))
    .map((f) => `${f.name} ${f.kind}${/ in (\S+?)\[([0-9a-f]+),/.exec(f.line)?.slice(1).join("+0x").replace(/^/, " in ") ?? ""}`);
  result.othersFaults = kernelFaults().filter((f) => f.at > since && !ours.has(f.tid)).length;
  result.gpuWorkers = Math.max(0, ...[...web.values()].map((t) => [...t.values()].filter((n) => n.startsWith("SkiaGPU")).length));
  return result;
}

const totals = new Map(settings.map((s) => [s.name, { cycles: 0, exits: 0, faults: 0, minutes: 0, figures: [] }]));
for (let r = 0; r < rounds; r++) {
  for (const setting of settings) {
    const res = await round(setting);
    const t = totals.get(setting.name);
    t.cycles += res.cycles;
    t.figures.push(...res.figures);
    t.exits += res.exits;
    t.faults += res.faults.length;
    t.minutes += minutes;
    console.log(
      `round ${r + 1} ${setting.name}: ${res.cycles} board cycles, ${res.exits} web process exits, ${res.reported} reported by the host,` +
        ` ${res.sessionsLost} sessions lost, kernel: [${res.faults.join("; ")}] (${res.othersFaults} from other programs),` +
        ` page-painting GPU threads ${res.gpuWorkers}${res.errors.length ? `; errors: ${res.errors.join(" | ")}` : ""}`,
    );
  }
}
for (const [name, t] of totals)
  console.log(`total ${name}: ${t.exits} web process exits and ${t.faults} kernel-logged faults in ${t.minutes} min (${t.cycles} board cycles)`);
// What a setting costs, from the mixed cycles' figures: medians over the cycles of each board size.
const middle = (values) => {
  const v = values.filter(Number.isFinite).sort((a, b) => a - b);
  return v.length ? v[Math.floor(v.length / 2)].toFixed(1) : "-";
};
for (const [name, t] of totals) {
  for (const n of [...new Set(t.figures.map((r) => r.n))]) {
    const rs = t.figures.filter((r) => r.n === n);
    const frame = (key) => `${key} ${middle(rs.map((r) => r[key].median))}/${middle(rs.map((r) => r[key].p95))}`;
    console.log(
      `figures ${name} nodes ${n} (${rs.length} cycles, median/p95 ms): view shown ${middle(rs.map((r) => r.viewMs))}, revealed ${middle(rs.map((r) => r.revealMs))},` +
        ` ${["pan", "select", "drag", "whole", "zoom"].map(frame).join(", ")}, zoom-out settled ${middle(rs.map((r) => r.zoomoutS))} s,` +
        ` web process at the whole board ${middle(rs.map((r) => r.wholeMb))} MB`,
    );
  }
}
