// The workspace folder as the program sees it on disk: which files it lists, that it follows changes made in the
// folder by other programs without being asked, and that board thumbnails are kept in the profile. The folder
// dialog cannot be driven, so the recent-workspace list is set up in the page's storage and opened by a click.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, readdirSync, rmSync, statSync, utimesSync, writeFileSync } from "node:fs";
import path from "node:path";
import { zipSync } from "fflate";
import { launch } from "./harness.mjs";
import { reloadInEnglish } from "./session_helpers.mjs";

const enc = new TextEncoder();

function boardFile(file, text, mtimeSec) {
  mkdirSync(path.dirname(file), { recursive: true });
  const entries = {
    "manifest.json": enc.encode('{"boardId":"board_0123456789ab","contentHash":"","formatVersion":1}\n'),
    "meta/doc.json": enc.encode(JSON.stringify({ title: text, viewport: { x: 0, y: 0, zoom: 1 } })),
    "board/scene.json": enc.encode(
      JSON.stringify({ version: 1, nodes: [{ id: "node_1", type: "sticky", x: 0, y: 0, width: 200, height: 200, props: { text } }] }),
    ),
  };
  writeFileSync(file, zipSync(entries));
  if (mtimeSec) utimesSync(file, mtimeSec, mtimeSec);
}

/** Every file below `dir` whose folder is named `name`. */
function filesIn(dir, name) {
  const found = [];
  const walk = (d) => {
    for (const e of readdirSync(d, { withFileTypes: true })) {
      const p = path.join(d, e.name);
      if (e.isDirectory()) walk(p);
      else if (path.basename(d) === name) found.push(p);
    }
  };
  walk(dir);
  return found;
}

async function waitFor(browser, fn, what, timeout = 20000, arg) {
  await browser.waitUntil(async () => await browser.execute(fn, arg), { timeout, interval: 100, timeoutMsg: what });
}

const cardNames = () => [...document.querySelectorAll(".nookpane-start-card-name")].map((e) => e.textContent).sort();

describe("workspace folder", () => {
  let app;
  let folder;
  before(async () => {
    app = await launch();
    folder = path.join(app.dirs.home, "Boards");
    boardFile(path.join(folder, "Alpha.nook"), "alpha", 1_700_000_000);
    boardFile(path.join(folder, "deep", "a", "b", "Deep.NOOK"), "deep", 1_700_000_100);
    boardFile(path.join(folder, ".git", "Hidden.nook"), "hidden");
    boardFile(path.join(folder, "node_modules", "pkg", "Module.nook"), "module");
    boardFile(path.join(folder, "v1.history", "Old.nook"), "old");
    boardFile(path.join(folder, ".Dot.nook"), "dot");
    mkdirSync(folder, { recursive: true });
    writeFileSync(path.join(folder, "Secret.nook"), Buffer.concat([Buffer.from("NOOK01"), Buffer.alloc(200)]));
    writeFileSync(path.join(folder, "notes.txt"), "not a board");
  });
  after(async () => {
    await app?.close();
  });

  test("lists the folder's boards by its rules, follows changes on disk and keeps thumbnails in the profile", async () => {
    const { browser } = app;
    await reloadInEnglish(browser, {
      "nookpane.recentWorkspaces.v1": JSON.stringify([{ path: folder, name: "Boards", openedAt: "2026-03-01T10:00:00.000Z" }]),
    });
    await waitFor(
      browser,
      () => !!document.querySelector('[data-section="recent-workspaces"] .nookpane-start-card-main'),
      "the recent workspace was not offered",
    );
    await (await browser.$('[data-section="recent-workspaces"] .nookpane-start-card-main')).click();
    await waitFor(browser, () => document.querySelector(".nookpane-start-brand")?.textContent === "Boards", "the workspace view did not show");
    await waitFor(browser, () => document.querySelectorAll(".nookpane-start-card-name").length === 3, "the folder's boards were not listed");
    assert.deepEqual(await browser.execute(cardNames), ["Alpha", "Deep", "Secret"]);

    // The readable boards get thumbnails, written to the profile; the encrypted one is never drawn.
    await waitFor(browser, () => document.querySelectorAll(".nookpane-start-card-thumb img").length === 2, "the thumbnails did not show", 60000);
    const thumbs = filesIn(app.dirs.data, "workspace-thumbs");
    assert.equal(thumbs.length, 2);
    for (const file of thumbs) assert.ok(statSync(file).size > 0);

    // Another program adds a board in a new sub-folder and deletes one: the list follows by itself.
    boardFile(path.join(folder, "later", "Gamma.nook"), "gamma");
    rmSync(path.join(folder, "Alpha.nook"));
    await waitFor(
      browser,
      () => JSON.stringify([...document.querySelectorAll(".nookpane-start-card-name")].map((e) => e.textContent).sort()) === '["Deep","Gamma","Secret"]',
      "the folder's changes were not picked up",
    );
    const stored = await browser.execute(() => JSON.parse(localStorage.getItem("nookpane.recentWorkspaces.v1"))[0]);
    assert.equal(stored.count, 3);
    assert.equal(stored.previewPath, path.join(folder, "later", "Gamma.nook"));
  });
});
