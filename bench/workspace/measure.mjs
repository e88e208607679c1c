// Driver of bench/workspace/run. Last lines, `key value` each: `scan-ms` (page start to every board listed, on
// the warm start), `thumbs-cold-ms` and `thumbs-warm-ms` (page start to every card's thumbnail shown).
import { mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { zipSync } from "fflate";
import { freshHome, launch } from "../../e2e/harness.mjs";

const boards = Number(process.argv[2] ?? 40);
const notes = Number(process.argv[3] ?? 300);
const enc = new TextEncoder();

function writeBoards(folder) {
  for (let b = 0; b < boards; b++) {
    const nodes = Array.from({ length: notes }, (_, i) => ({
      id: `sticky_${(b * notes + i).toString(16).padStart(12, "0")}`,
      type: "sticky",
      x: (i % 20) * 240,
      y: Math.floor(i / 20) * 240,
      width: 200,
      height: 200,
      rotation: 0,
      zIndex: i,
      props: { text: `Board ${b} note ${i}`, fill: "#FFE84A" },
    }));
    const file = path.join(folder, `sub${b % 4}`, `Board ${b}.nook`);
    mkdirSync(path.dirname(file), { recursive: true });
    writeFileSync(
      file,
      zipSync({
        "manifest.json": enc.encode('{"boardId":"board_0123456789ab","contentHash":"","formatVersion":1}\n'),
        "meta/doc.json": enc.encode(JSON.stringify({ title: `Board ${b}`, viewport: { x: 0, y: 0, zoom: 1 } })),
        "board/scene.json": enc.encode(JSON.stringify({ version: 1, nodes })),
      }),
    );
  }
}

// Page start to every board listed and to every card's thumbnail shown, in ms since the page began.
async function measure(app, count) {
  const { browser } = app;
  await browser.waitUntil(async () => await browser.execute(() => !!window.__nookpaneTest), { timeout: 60000, interval: 100 });
  let listed = null;
  let shown = null;
  await browser.waitUntil(
    async () => {
      const now = await browser.execute(() => ({
        cards: document.querySelectorAll(".nookpane-start-card-name").length,
        thumbs: document.querySelectorAll(".nookpane-start-card-thumb img").length,
        at: performance.now(),
      }));
      if (listed === null && now.cards >= count) listed = now.at;
      if (now.thumbs >= count) shown = now.at;
      return shown !== null;
    },
    { timeout: 600000, interval: 50, timeoutMsg: "the thumbnails did not all show" },
  );
  return { listed, shown };
}

const home = freshHome("workspace-bench");
const folder = path.join(home.dirs.home, "Boards");
writeBoards(folder);

let app = await launch({ home });
await app.browser.execute((dir) => {
  localStorage.setItem("nookpane.app.settings.v2", JSON.stringify({ locale: "en" }));
  localStorage.setItem("nookpane.workspace.dir.v1", dir);
  localStorage.setItem("nookpane.recentWorkspaces.v1", JSON.stringify([{ path: dir, name: "Boards", openedAt: new Date().toISOString() }]));
  location.reload();
}, folder);
await new Promise((r) => setTimeout(r, 500));
const cold = await measure(app, boards);
await app.close();

app = await launch({ home });
const warm = await measure(app, boards);
await app.close();

console.log(`${boards} boards of ${notes} notes`);
console.log(`cold start: listed ${Math.round(cold.listed)} ms, thumbnails ${Math.round(cold.shown)} ms`);
console.log(`warm start: listed ${Math.round(warm.listed)} ms, thumbnails ${Math.round(warm.shown)} ms`);
console.log(`scan-ms ${Math.round(warm.listed)}`);
console.log(`thumbs-cold-ms ${Math.round(cold.shown)}`);
console.log(`thumbs-warm-ms ${Math.round(warm.shown)}`);
