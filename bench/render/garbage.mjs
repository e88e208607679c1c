// What the canvas allocates while a dense board settles at the fit zoom, and where: the real renderer and node
// builders run in Node (a DOM from happy-dom, no GPU, so PixiJS's own drawing work is left out) under the engine's
// sampling heap profiler, which also counts what was collected since. Garbage is what resident memory pays for
// between collections in the page, so this is where to look when a dense board's memory grows.
//   node bench/render/garbage.mjs [items] [kind] [zoom]
// items: dense items (default 20000); kind as bench/render/census (default mixed); zoom: the zoom to settle at
// (default the one that fits the board).
import { Session } from "node:inspector/promises";
import { fileURLToPath } from "node:url";
import { Window } from "happy-dom";
import { runnerImport } from "vite";

const n = Number(process.argv[2]) || 20000;
const kind = process.argv[3] || "mixed";
const WIDTH = 1280;
const HEIGHT = 800;
const zoom = Number(process.argv[4]) || Math.min(WIDTH / 12800, HEIGHT / 8000);

const window = new Window({ width: WIDTH, height: HEIGHT });
for (const key of Object.getOwnPropertyNames(window)) {
  if (!(key in globalThis)) Object.defineProperty(globalThis, key, { value: window[key], configurable: true, writable: true });
}
Object.defineProperty(globalThis, "window", { value: globalThis, configurable: true, writable: true });

const { loadDenseBoard } = await import("./page.mjs");
const entry = fileURLToPath(new URL("./garbageBench.ts", import.meta.url));
const { module } = await runnerImport(entry, { configFile: false, logLevel: "error" });
const canvas = module.createCanvas(WIDTH, HEIGHT);

globalThis.__nookpaneTest = { editor: canvas.editor, showBoard: () => canvas.redraw() };
loadDenseBoard(n, kind, () => {});
console.log(`${n} ${kind} items at zoom 1: ${await canvas.settle()} frames, ${canvas.views()} roots built`);

const session = new Session();
session.connect();
await session.post("HeapProfiler.startSampling", { samplingInterval: 4096, includeObjectsCollectedByMajorGC: true, includeObjectsCollectedByMinorGC: true });
const t0 = performance.now();
canvas.setViewport({ x: 0, y: 0, zoom });
const frames = await canvas.settle();
const ms = performance.now() - t0;
const { profile } = await session.post("HeapProfiler.stopSampling");

const self = new Map();
const total = new Map();
let all = 0;
const name = (f) => `${f.functionName || "(anonymous)"} ${f.url.replace(/^.*?\/(web|node_modules)\//, "$1/")}:${f.lineNumber + 1}`;
// Total counts a frame once per stack, however often it recurs in it.
function walk(node, onStack) {
  const key = name(node.callFrame);
  self.set(key, (self.get(key) ?? 0) + node.selfSize);
  all += node.selfSize;
  let sum = node.selfSize;
  const inner = new Set(onStack).add(key);
  for (const child of node.children) sum += walk(child, inner);
  if (!onStack.has(key)) total.set(key, (total.get(key) ?? 0) + sum);
  return sum;
}
walk(profile.head, new Set());
const mb = (b) => (b / 1048576).toFixed(1).padStart(8);
const top = (m, count) => [...m].sort((a, b) => b[1] - a[1]).slice(0, count).map(([k, v]) => `${mb(v)} ${k}`).join("\n");
console.log(`zoom ${zoom}: ${frames} frames, ${ms.toFixed(0)} ms, ${canvas.views()} roots built; ${mb(all).trim()} MB allocated`);
console.log(`allocated by the function itself (MB):\n${top(self, 25)}`);
console.log(`allocated by the function and what it called (MB):\n${top(total, 40)}`);
process.exit(0);
