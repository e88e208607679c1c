// The whole loop of a board in the real program, driven by pointer and key actions: a new board, nodes placed and
// moved, Ctrl+S and Save As through the file dialog, the program closed and started again, the board reopened from
// the recent files. Then two running instances: saving in one offers the other a reload. The automation seam only
// queues the file dialog's answer (native choosers cannot be driven from WebDriver; the answer takes the dialog's
// own road in the host) and reads state.
import { after, describe, test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readFileSync } from "node:fs";
import path from "node:path";
import { unzipSync } from "fflate";
import { freshHome, launch } from "./harness.mjs";

const CTRL = "\uE009";
const SHIFT = "\uE008";

async function waitFor(browser, fn, what, timeout = 20000, ...args) {
  await browser.waitUntil(async () => await browser.execute(fn, ...args), { timeout, interval: 100, timeoutMsg: what });
}

const status = () => document.querySelector('[data-testid="status"]')?.textContent ?? "";
const onBoard = () => !!document.querySelector(".nookpane-canvas-host canvas") && !!window.__nookpaneTest?.canvas;

async function useEnglish(browser) {
  await browser.execute(() => {
    localStorage.setItem("nookpane.app.settings.v2", JSON.stringify({ locale: "en" }));
    window.__beforeReload = true;
    location.reload();
  });
  await waitFor(browser, () => window.__beforeReload !== true && !!document.querySelector(".nookpane-start"), "the start screen did not come back");
}

/** The next file dialog answers `answer` (a path, or null for Cancel). */
async function answerNextDialog(browser, answer) {
  const r = await browser.executeAsync((a, done) => {
    window.__nookpaneBridge.invoke("plugin:dialog|automation_answer", { answer: a }).then(
      () => done("ok"),
      (e) => done(String(e?.message ?? e)),
    );
  }, answer);
  assert.equal(r, "ok");
}

function user(browser) {
  let origin = { left: 0, top: 0 };
  const at = (x, y) => ({ x: Math.round(origin.left + x), y: Math.round(origin.top + y), origin: "viewport" });
  return {
    async findCanvas() {
      origin = await browser.execute(() => {
        const r = document.querySelector(".nookpane-board-canvas").getBoundingClientRect();
        return { left: r.left, top: r.top };
      });
    },
    click: (x, y) => browser.action("pointer", { parameters: { pointerType: "mouse" } }).move(at(x, y)).down({ button: 0 }).up({ button: 0 }).perform(),
    drag: (x1, y1, x2, y2) =>
      browser
        .action("pointer", { parameters: { pointerType: "mouse" } })
        .move(at(x1, y1))
        .down({ button: 0 })
        .move({ ...at((x1 + x2) / 2, (y1 + y2) / 2), duration: 100 })
        .move({ ...at(x2, y2), duration: 100 })
        .up({ button: 0 })
        .perform(),
    chord(...keys) {
      let chain = browser.action("key");
      for (const k of keys) chain = chain.down(k);
      for (const k of [...keys].reverse()) chain = chain.up(k);
      return chain.perform();
    },
  };
}

function sceneOf(file) {
  const entries = unzipSync(new Uint8Array(readFileSync(file)));
  return JSON.parse(new TextDecoder().decode(entries["board/scene.json"]));
}

const nodesInEditor = () =>
  window.__nookpaneTest.editor.getScene().nodes.map((n) => ({ type: n.type, x: Math.round(n.x), y: Math.round(n.y) }));

describe("document session", () => {
  const apps = [];
  after(async () => {
    for (const app of apps) await app.close();
  });

  test("new board, nodes, Ctrl+S and Save As through the dialog, restart, reopen from the recent files", async () => {
    const home = freshHome("users-path");
    const folder = path.join(home.dirs.home, "boards");
    mkdirSync(folder, { recursive: true });
    const plan = path.join(folder, "Plan.nook");
    const copy = path.join(folder, "Copy.nook");

    let app = await launch({ home });
    apps.push(app);
    let { browser } = app;
    await useEnglish(browser);
    await (await browser.$('[data-action="new"]')).click();
    await waitFor(browser, onBoard, "the new board's canvas did not start");
    const u = user(browser);
    await u.findCanvas();

    // A sticky note and an ellipse, each by its tool key and a click; then the note dragged to a new place.
    await u.chord("n");
    await u.click(200, 200);
    await u.chord("o");
    await u.click(500, 300);
    await waitFor(browser, () => window.__nookpaneTest.editor.getScene().nodes.length === 2, "the two nodes were not placed");
    await u.chord("\uE00C");
    const before = await browser.execute(nodesInEditor);
    const note = before.find((n) => n.type === "sticky");
    await u.drag(note.x + 20, note.y + 20, note.x + 120, note.y + 70);
    const placed = await browser.execute(nodesInEditor);
    const moved = placed.find((n) => n.type === "sticky");
    // Snapping may round the drop a little; the note went about 100 right and 50 down.
    assert.ok(Math.abs(moved.x - note.x - 100) <= 16 && Math.abs(moved.y - note.y - 50) <= 16, JSON.stringify({ note, moved }));

    // Ctrl+S on a board without a file asks where to save it.
    await answerNextDialog(browser, plan);
    await u.chord(CTRL, "s");
    await waitFor(browser, (s) => s() === "Saved Plan.nook", "Ctrl+S did not save the board", 20000, status);
    assert.deepEqual(
      sceneOf(plan).nodes.map((n) => ({ type: n.type, x: Math.round(n.x), y: Math.round(n.y) })).sort((a, b) => a.type.localeCompare(b.type)),
      [...placed].sort((a, b) => a.type.localeCompare(b.type)),
    );
    assert.equal(await browser.execute(() => document.querySelector(".nookpane-topbar-title")?.textContent), "Plan");

    // A second Ctrl+S has nothing to write.
    await u.chord(CTRL, "s");
    await waitFor(browser, (s) => s() === "No changes", "a clean board was saved again", 10000, status);

    // Save As always asks, even for a board with a file; a cancelled dialog writes nothing.
    await answerNextDialog(browser, null);
    await u.chord(CTRL, SHIFT, "s");
    await waitFor(browser, (s) => /cancel/i.test(s()), "a cancelled Save As was not reported", 10000, status);
    assert.equal(existsSync(copy), false);
    await answerNextDialog(browser, copy);
    await u.chord(CTRL, SHIFT, "s");
    await waitFor(browser, (s) => s() === "Saved as Copy.nook", "Save As did not save the copy", 20000, status);
    assert.equal(sceneOf(copy).nodes.length, 2);

    // The program closes and starts again in the same home: the recent files lead back to the same board.
    await app.close();
    apps.pop();
    app = await launch({ home });
    apps.push(app);
    browser = app.browser;
    await waitFor(browser, () => !!document.querySelector(".nookpane-start-card"), "the recent boards were not offered after the restart");
    const cards = await browser.execute(() => [...document.querySelectorAll(".nookpane-start-card-name")].map((e) => e.textContent));
    assert.deepEqual(cards, ["Copy", "Plan"]);
    await (await browser.$$(".nookpane-start-card-main"))[1].click();
    await waitFor(browser, onBoard, "the recent board did not open");
    await waitFor(browser, () => window.__nookpaneTest.editor.getScene().nodes.length === 2, "the board's nodes did not arrive");
    const reopened = await browser.execute(nodesInEditor);
    assert.deepEqual(
      [...reopened].sort((a, b) => a.type.localeCompare(b.type)),
      [...placed].sort((a, b) => a.type.localeCompare(b.type)),
    );
    assert.equal(await browser.execute(status), "Opened Plan.nook");
  });

  test("two running instances: saving in one reloads the board in the other, or asks when it has changes", async () => {
    const home = freshHome("two-instances");
    const folder = path.join(home.dirs.home, "boards");
    mkdirSync(folder, { recursive: true });
    const board = path.join(folder, "Shared.nook");

    const first = await launch({ home });
    apps.push(first);
    await useEnglish(first.browser);
    await (await first.browser.$('[data-action="new"]')).click();
    await waitFor(first.browser, onBoard, "the first instance's canvas did not start");
    const a = user(first.browser);
    await a.findCanvas();
    await a.chord("n");
    await a.click(200, 200);
    await answerNextDialog(first.browser, board);
    await a.chord(CTRL, "s");
    await waitFor(first.browser, (s) => s() === "Saved Shared.nook", "the first instance did not save", 20000, status);

    // The second instance has its own profile folder but the same session bus; it opens the file from the dialog.
    const second = await launch({ home: freshHome("second") });
    apps.push(second);
    await useEnglish(second.browser);
    await answerNextDialog(second.browser, board);
    await (await second.browser.$('[data-action="open"]')).click();
    await waitFor(second.browser, onBoard, "the second instance did not open the board");
    await waitFor(second.browser, () => window.__nookpaneTest.editor.getScene().nodes.length === 1, "the board did not arrive in the second instance");

    // A clean board in the other instance follows the save at once.
    await a.chord("o");
    await a.click(500, 300);
    await a.chord(CTRL, "s");
    await waitFor(first.browser, (s) => s() === "Saved Shared.nook", "the first instance did not save again", 20000, status);
    await waitFor(second.browser, () => window.__nookpaneTest.editor.getScene().nodes.length === 2, "the second instance did not reload the saved board", 20000);
    await waitFor(second.browser, (s) => s() === "Reloaded Shared.nook", "the reload was not reported", 10000, status);

    // With changes of its own the other instance asks instead of reloading.
    const b = user(second.browser);
    await b.findCanvas();
    await b.chord("n");
    await b.click(300, 500);
    await waitFor(second.browser, () => window.__nookpaneTest.editor.getScene().nodes.length === 3, "the second instance's note was not placed");
    await a.chord("n");
    await a.click(700, 200);
    await a.chord(CTRL, "s");
    await waitFor(first.browser, (s) => s() === "Saved Shared.nook", "the first instance did not save a third time", 20000, status);
    await waitFor(second.browser, () => !!document.getElementById("nookpane-disk-changed-title"), "the second instance did not ask about the change on disk", 20000);
    assert.equal(await second.browser.execute(() => window.__nookpaneTest.editor.getScene().nodes.length), 3);
  });
});
