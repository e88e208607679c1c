// Board tabs and the questions about unsaved work, driven as a person does: cards, tabs, the + button, the window's
// close button and keys. The page's storage is only used to set up the recent-board list.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { zipSync } from "fflate";
import { launch } from "./harness.mjs";
import { CTRL, reloadWithRecent, sceneOf, user, waitFor } from "./session_helpers.mjs";

const enc = new TextEncoder();
const ESCAPE = "\uE00C";

function boardFile(file, title) {
  const entries = {
    "manifest.json": enc.encode('{"boardId":"board_0123456789ab","contentHash":"","formatVersion":1}\n'),
    "meta/doc.json": enc.encode(JSON.stringify({ title, viewport: { x: 0, y: 0, zoom: 1 } })),
    "board/scene.json": enc.encode(
      JSON.stringify({ version: 1, nodes: [{ id: "node_1", type: "sticky", x: 40, y: 40, width: 200, height: 200, props: { text: title } }] }),
    ),
  };
  writeFileSync(file, zipSync(entries));
}

const nodesOnDisk = (file) => sceneOf(file).nodes.length;

const onBoard = () => !!document.querySelector('.nookpane-app[data-screen="board"] .nookpane-canvas-host canvas');
const onStart = () => !!document.querySelector(".nookpane-start");

async function startWith(app, files) {
  const list = files.map((file, i) => ({ path: file, title: path.basename(file, ".nook"), openedAt: `2026-03-0${i + 1}T10:00:00.000Z` }));
  await reloadWithRecent(app.browser, list);
}

function person(app) {
  const { browser } = app;
  return {
    async clickCard(name) {
      await waitFor(browser, () => document.querySelectorAll(".nookpane-start-card").length > 0, "no recent boards shown");
      const names = await browser.execute(() => [...document.querySelectorAll(".nookpane-start-card-name")].map((e) => e.textContent));
      const index = names.indexOf(name);
      if (index < 0) throw new Error(`no card named ${name} among ${JSON.stringify(names)}`);
      await (await browser.$$(".nookpane-start-card-main"))[index].click();
    },
    async clickTab(title) {
      const tab = await browser.$(`//div[@role="tab"][.//span[@class="nookpane-tab-title" and text()="${title}"]]`);
      await tab.click();
    },
    async closeTab(title) {
      const tab = await browser.$(`//div[@role="tab"][.//span[@class="nookpane-tab-title" and text()="${title}"]]`);
      await (await tab.$(".nookpane-tab-close")).click();
    },
    async clickCanvas(x, y) {
      const canvas = user(browser);
      await canvas.findCanvas();
      await canvas.click(x, y);
    },
    keys: (...keys) => user(browser).chord(...keys),
    async closeWindow() {
      await (await browser.$(".nookpane-win-btn-close")).click();
    },
  };
}

const tabStrip = () =>
  [...document.querySelectorAll(".nookpane-tab")].map((tab) => ({
    title: tab.querySelector(".nookpane-tab-title").textContent,
    active: tab.dataset.active === "true",
    dirty: !!tab.querySelector(".nookpane-tab-dirty"),
  }));
const nodeCount = () => window.__nookpaneTest.editor.getScene().nodes.length;

/** Waits until the window is gone: the WebDriver session then fails every command. */
async function waitForWindowGone(browser) {
  const deadline = Date.now() + 15000;
  while (Date.now() < deadline) {
    try {
      await browser.execute(() => 1);
    } catch {
      return;
    }
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
  throw new Error("the window stayed open");
}

describe("board tabs", () => {
  let app;
  let folder;
  before(async () => {
    app = await launch();
    folder = path.join(app.dirs.home, "boards");
    mkdirSync(folder, { recursive: true });
    boardFile(path.join(folder, "Alpha.nook"), "Alpha");
    boardFile(path.join(folder, "Beta.nook"), "Beta");
  });
  after(async () => {
    await app?.close();
  });

  test("each tab keeps its board; closing the window asks about a dirty background tab", async () => {
    const { browser } = app;
    const me = person(app);
    await startWith(app, [path.join(folder, "Alpha.nook"), path.join(folder, "Beta.nook")]);

    await me.clickCard("Alpha");
    await waitFor(browser, onBoard, "Alpha did not open");
    await waitFor(browser, () => window.__nookpaneTest.editor.getScene().nodes[0]?.props?.text === "Alpha", "Alpha's board did not load");
    assert.deepEqual(await browser.execute(tabStrip), [{ title: "Alpha", active: true, dirty: false }]);

    await (await browser.$(".nookpane-tab-add")).click();
    await waitFor(browser, onStart, "+ did not show a start page");
    await me.clickCard("Beta");
    await waitFor(browser, () => document.querySelector(".nookpane-tab.is-active .nookpane-tab-title")?.textContent === "Beta", "Beta did not open in the new tab");
    await waitFor(browser, onBoard, "Beta's canvas did not show");
    await waitFor(browser, () => window.__nookpaneTest.editor.getScene().nodes[0]?.props?.text === "Beta", "Beta's board did not load");

    // An ellipse makes Beta dirty; the strip marks it once the poll has seen the change.
    await me.keys("o");
    await me.clickCanvas(600, 400);
    await waitFor(browser, () => !!document.querySelector(".nookpane-tab.is-active .nookpane-tab-dirty"), "Beta's tab was not marked dirty");

    await me.clickTab("Alpha");
    await waitFor(browser, () => window.__nookpaneTest.editor.getScene().nodes[0]?.props?.text === "Alpha", "Alpha did not come back");
    assert.deepEqual(await browser.execute(tabStrip), [
      { title: "Alpha", active: true, dirty: false },
      { title: "Beta", active: false, dirty: true },
    ]);
    await me.clickTab("Beta");
    await waitFor(browser, () => window.__nookpaneTest.editor.getScene().nodes.length === 2, "Beta's unsaved ellipse did not come back");
    await me.clickTab("Alpha");
    await waitFor(browser, () => window.__nookpaneTest.editor.getScene().nodes.length === 1, "Alpha did not come back");

    // The window's close button asks about Beta although Alpha, the active tab, is clean. Escape keeps the window.
    await me.closeWindow();
    await waitFor(browser, () => !!document.querySelector("[data-unsaved-action]"), "closing did not ask about Beta");
    const body = await browser.execute(() => document.querySelector(".nookpane-modal-body").textContent);
    assert.equal(body, "“Beta” has unsaved changes. Save before continuing?");
    await me.keys(ESCAPE);
    await waitFor(browser, () => !document.querySelector("[data-unsaved-action]"), "Escape did not cancel");

    // Beta's close button asks the close-tab question; Don't save closes the tab.
    await me.closeTab("Beta");
    await waitFor(browser, () => document.querySelector("#nookpane-unsaved-title")?.textContent === "Close unsaved board?", "closing Beta's tab did not ask");
    await (await browser.$('[data-unsaved-action="discard"]')).click();
    await waitFor(browser, () => document.querySelectorAll(".nookpane-tab").length === 1, "Beta's tab did not close");
    assert.equal(await browser.execute(nodeCount), 1);
    assert.equal(nodesOnDisk(path.join(folder, "Beta.nook")), 1);
  });

  test("Ctrl+S saves the board; Save in the close question writes it once more and closes the window", async () => {
    const { browser } = app;
    const me = person(app);
    const file = path.join(folder, "Alpha.nook");
    await startWith(app, [file]);
    await me.clickCard("Alpha");
    await waitFor(browser, onBoard, "Alpha did not open");
    await waitFor(browser, () => window.__nookpaneTest.editor.getScene().nodes[0]?.props?.text === "Alpha", "Alpha's board did not load");

    await me.keys("o");
    await me.clickCanvas(600, 400);
    await waitFor(browser, () => window.__nookpaneTest.editor.getScene().nodes.length === 2, "the ellipse was not placed");
    await me.keys(CTRL, "s");
    await waitFor(browser, () => /^Sav(ed|e failed)/.test(document.querySelector(".nookpane-toast-text")?.textContent ?? ""), "Ctrl+S did not report the save");
    assert.equal(await browser.execute(() => document.querySelector(".nookpane-toast-text").textContent), "Saved");
    assert.equal(nodesOnDisk(file), 2);
    await waitFor(browser, () => !document.querySelector(".nookpane-tab-dirty"), "the saved tab stayed marked");

    await me.keys("o");
    await me.clickCanvas(700, 500);
    await waitFor(browser, () => window.__nookpaneTest.editor.getScene().nodes.length === 3, "the second ellipse was not placed");
    await me.closeWindow();
    await waitFor(browser, () => !!document.querySelector('[data-unsaved-action="save"]'), "closing did not ask about the unsaved ellipse");
    await (await browser.$('[data-unsaved-action="save"]')).click();
    await waitForWindowGone(browser);
    assert.equal(nodesOnDisk(file), 3);
  });
});
