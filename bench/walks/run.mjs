// Times what the canvas pays on the first look after one scene revision of a large board: a hit test (draw order,
// index and positions brought up to date), a marquee, the scene's bounds and the kanban badge list, for moves,
// restyles, additions, deletions and their undos; plus the undo and redo themselves. The board is the render
// benchmark's mixed board (run in Node through Vite's module runner, over the real modules).
//   node bench/walks/run.mjs [nodes] [root,root…]
// Each root is a checkout of the repository (default: this one); with several, the rounds alternate between them.
import { fileURLToPath } from "node:url";
import path from "node:path";
import { existsSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import os from "node:os";
import { runnerImport } from "vite";
import { mixedBoardNodes } from "../session/board.mjs";

const here = path.resolve(fileURLToPath(new URL("../..", import.meta.url)));
const n = Number(process.argv[2]) || 100_000;
const roots = (process.argv[3] ?? here).split(",").map((r) => path.resolve(r));
const rounds = Number(process.env.BENCH_ROUNDS) || 5;
const tmp = mkdtempSync(path.join(os.tmpdir(), "walks-"));

// One module graph per root: modules imported apart would each get their own caches and journal.
async function load(root, k) {
  const parts = {
    board: "web/board/index.ts",
    hit: "web/canvas/spatial/hit.ts",
    editorIndex: "web/canvas/spatial/editorIndex.ts",
    quickAdd: "web/app/selection/KanbanQuickAdd.tsx",
  };
  if (existsSync(path.join(root, "web/canvas/spatial/sceneBounds.ts"))) parts.bounds = "web/canvas/spatial/sceneBounds.ts";
  const entry = path.join(tmp, `entry${k}.ts`);
  writeFileSync(entry, Object.entries(parts).map(([name, file]) => `export * as ${name} from ${JSON.stringify(path.join(root, file))};`).join("\n"));
  const m = (await runnerImport(entry, { configFile: false, logLevel: "error" })).module;
  return { ...m, bounds: m.bounds ?? null };
}

const median = (v) => {
  const s = [...v].sort((a, b) => a - b);
  return s.length % 2 ? s[s.length >> 1] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const time = (fn) => {
  const t0 = performance.now();
  fn();
  return performance.now() - t0;
};

function session(m, board) {
  const editor = new m.board.BoardEditor();
  const nodes = board.map((x) => m.board.deepCopy(x));
  editor.load({ version: 1, nodes }, { title: "walks", viewport: { x: 0, y: 0, zoom: 1 } });
  const stop = m.editorIndex.trackSpatialIndex(editor);
  const scene = () => editor.getScene().nodes;
  const bounds = () => (m.bounds ? m.bounds.sceneWorldBounds(scene(), editor.sceneRev) : m.board.worldBounds(scene()));
  const look = () => ({
    hit: time(() => m.hit.hitTest(scene(), { x: 1000 + 20, y: 1000 + 20 }, editor.sceneRev, 1)),
    marquee: time(() => m.hit.marqueeHits(scene(), { minX: 0, minY: 0, maxX: 2000, maxY: 2000 }, editor.sceneRev)),
    bounds: time(bounds),
    quickAdd: time(() => m.quickAdd.quickAddNodes(editor, "kanbanGroup")),
  });
  look();
  return { editor, look, stop, scene };
}

const ops = {
  move: (e, ids) => e.commit((_d, t) => { for (const id of ids) t.node(id).x += 10; }),
  restyle: (e, ids) => e.commit((_d, t) => { for (const id of ids) t.node(id).props.fill = "#123456"; }),
  add: (e) => e.commit((_d, t) => t.insert({ id: `added_${Math.random()}`, type: "sticky", x: 5, y: 5, width: 200, height: 200, rotation: 0, zIndex: 500000 + e.getScene().nodes.length, props: { text: "new" } })),
  delete: (e, ids) => e.commit((_d, t) => t.remove(ids.slice(0, 1))),
};

const board = mixedBoardNodes(n);
const mods = [];
for (const [k, root] of roots.entries()) mods.push(await load(root, k));
rmSync(tmp, { recursive: true });
const rows = roots.map(() => ({}));
const add = (r, key, v) => ((rows[r][key] ??= []).push(v));
for (let round = 0; round < rounds; round++) {
  for (let r = 0; r < roots.length; r++) {
    const s = session(mods[r], board);
    for (const [name, op] of Object.entries(ops)) {
      const ids = s.scene().slice(round * 1000 + 10, round * 1000 + 30).map((x) => x.id);
      add(r, `${name}-commit`, time(() => op(s.editor, ids)));
      for (const [k, v] of Object.entries(s.look())) add(r, `${name}-${k}`, v);
      add(r, `${name}-undo`, time(() => s.editor.undo()));
      for (const [k, v] of Object.entries(s.look())) add(r, `${name}-undo-${k}`, v);
      add(r, `${name}-redo`, time(() => s.editor.redo()));
      s.look();
    }
    s.stop();
  }
}
const keys = Object.keys(rows[0]);
console.log(["figure (median ms)", ...roots.map((r) => path.basename(r))].join("\t"));
for (const k of keys) console.log([k, ...rows.map((row) => median(row[k]).toFixed(2))].join("\t"));
