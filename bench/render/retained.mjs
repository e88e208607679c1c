// What the canvas keeps of boards it showed before: the real scene renderer and node builders run in Node (a DOM
// from happy-dom, no GPU, as bench/render/garbage) on the dense boards one after another, each settled at zoom 1,
// after a move of the view there and at the fit zoom, and the live script heap is printed after each (collected
// twice first, so garbage is out of it); then the last board alone in a fresh process. A difference between the
// last line of the sequence and the fresh one is what the earlier boards left. The page's own figures move by the
// tens of megabytes with when its engine last collected, which hides a leftover of this size there.
//   node --expose-gc bench/render/retained.mjs [0,1000,5000,10000,20000]
import { execFileSync } from "node:child_process";
import { fileURLToPath } from "node:url";
import { Window } from "happy-dom";
import { runnerImport } from "vite";

if (typeof gc !== "function") throw new Error("run with node --expose-gc");
const sizes = (process.argv[2] || "0,1000,5000,10000,20000").split(",").map(Number);
const WIDTH = 1280;
const HEIGHT = 800;

const window = new Window({ width: WIDTH, height: HEIGHT });
for (const key of Object.getOwnPropertyNames(window)) {
  if (!(key in globalThis)) Object.defineProperty(globalThis, key, { value: window[key], configurable: true, writable: true });
}
Object.defineProperty(globalThis, "window", { value: globalThis, configurable: true, writable: true });

const { loadDenseBoard } = await import("./page.mjs");
const { module } = await runnerImport(fileURLToPath(new URL("./garbageBench.ts", import.meta.url)), { configFile: false, logLevel: "error" });
const canvas = module.createCanvas(WIDTH, HEIGHT);
globalThis.__nookpaneTest = { editor: canvas.editor, showBoard: () => canvas.redraw() };

const liveMb = () => {
  gc();
  gc();
  return (process.memoryUsage().heapUsed / 1048576).toFixed(1);
};
const label = sizes.length > 1 ? "sequence" : "alone";
console.log(`${label}: before any board ${liveMb()} MB`);
for (const n of sizes) {
  loadDenseBoard(n, "mixed", () => {});
  await canvas.settle();
  const atOne = liveMb();
  canvas.setViewport({ x: -2000, y: -1500, zoom: 1 });
  await canvas.settle();
  canvas.setViewport({ x: 0, y: 0, zoom: Math.min(WIDTH / 12800, HEIGHT / 8000) });
  await canvas.settle();
  console.log(`${label}: dense ${n} zoom 1 ${atOne} MB, fit ${liveMb()} MB, ${canvas.views()} roots built`);
}
if (sizes.length > 1) {
  const last = String(sizes[sizes.length - 1]);
  process.stdout.write(execFileSync(process.execPath, ["--expose-gc", fileURLToPath(import.meta.url), last], { encoding: "utf8" }));
}
process.exit(0);
