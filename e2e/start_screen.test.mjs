// The start screen and the way into the board shell, driven as a person does: pointer clicks on the start
// screen's buttons and cards. The page's storage is only used to set up the recent-board list.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import path from "node:path";
import { launch } from "./harness.mjs";
import { reloadWithRecent, writeStickyBoard } from "./session_helpers.mjs";

async function waitFor(browser, fn, what, timeout = 20000) {
  await browser.waitUntil(async () => await browser.execute(fn), { timeout, interval: 100, timeoutMsg: what });
}

const onStart = () => !!document.querySelector(".nookpane-start");
const onBoard = () => !!document.querySelector('.nookpane-app[data-screen="board"] .nookpane-canvas-host canvas');

// The board screen shows its title and status line in the brand menu; a person opens it to read them.
async function openBrandMenu(browser) {
  await (await browser.$(".nookpane-brand")).click();
  await waitFor(browser, () => !!document.querySelector(".nookpane-nookpane-menu .nookpane-menu-title"), "the brand menu did not open");
}

describe("start screen", () => {
  let app;
  let folder;
  before(async () => {
    app = await launch();
    folder = path.join(app.dirs.home, "boards");
    mkdirSync(folder, { recursive: true });
    writeStickyBoard(path.join(folder, "Plan.nook"), "Plan", "hello from the file");
  });
  after(async () => {
    await app?.close();
  });

  test("a new board leads from the start screen to the board shell with its canvas", async () => {
    const { browser } = app;
    await reloadWithRecent(browser, []);
    const empty = await browser.execute(() => document.querySelector('[data-section="recent-files"] .nookpane-start-empty')?.textContent);
    assert.equal(empty, "No recent boards yet");
    await (await browser.$('[data-action="new"]')).click();
    await waitFor(browser, onBoard, "the board shell did not show a canvas after New board");
    await openBrandMenu(browser);
    const state = await browser.execute(() => ({
      nodes: window.__nookpaneTest.editor.getScene().nodes.length,
      status: document.querySelector('[data-testid="status"]')?.textContent,
      start: !!document.querySelector(".nookpane-start"),
    }));
    assert.deepEqual(state, { nodes: 0, status: "New board", start: false });
  });

  test("a recent board's card opens that board; × removes a card without opening it", async () => {
    const { browser } = app;
    const plan = path.join(folder, "Plan.nook");
    const gone = path.join(folder, "Gone.nook");
    await reloadWithRecent(browser, [
      { path: gone, title: "Gone", openedAt: "2026-03-01T10:00:00.000Z" },
      { path: plan, title: "Plan", openedAt: "2026-02-01T09:05:00.000Z" },
    ]);
    const cards = () => browser.execute(() => [...document.querySelectorAll(".nookpane-start-card-name")].map((e) => e.textContent));
    assert.deepEqual(await cards(), ["Gone", "Plan"]);

    // The remove button shows while the pointer is over its card.
    const goneCard = await browser.$(".nookpane-start-card");
    await goneCard.moveTo();
    await (await goneCard.$(".nookpane-start-card-remove")).click();
    await waitFor(browser, () => document.querySelectorAll(".nookpane-start-card").length === 1, "the removed card stayed");
    assert.equal(await browser.execute(onStart), true);
    assert.deepEqual(await cards(), ["Plan"]);
    assert.deepEqual(
      await browser.execute(() => JSON.parse(localStorage.getItem("nookpane.recentFiles")).map((e) => e.title)),
      ["Plan"],
    );

    await (await browser.$(".nookpane-start-card-main")).click();
    await waitFor(browser, onBoard, "the recent board did not open in the board shell");
    await waitFor(browser, () => window.__nookpaneTest.editor.getScene().nodes.length === 1, "the board's node did not arrive");
    await openBrandMenu(browser);
    const opened = await browser.execute(() => ({
      text: window.__nookpaneTest.editor.getScene().nodes[0].props.text,
      title: document.querySelector(".nookpane-menu-title")?.textContent,
      status: document.querySelector('[data-testid="status"]')?.textContent,
      recent: JSON.parse(localStorage.getItem("nookpane.recentFiles")).map((e) => e.title),
    }));
    assert.deepEqual(opened, { text: "hello from the file", title: "Plan", status: "Opened Plan.nook", recent: ["Plan"] });
  });

  test("a recent board that is gone reports the failure, stays on the start screen and leaves the list", async () => {
    const { browser } = app;
    await reloadWithRecent(browser, [{ path: path.join(folder, "Missing.nook"), title: "Missing", openedAt: "2026-03-01T10:00:00.000Z" }]);
    await (await browser.$(".nookpane-start-card-main")).click();
    await waitFor(browser, () => /Could not open the board/.test(document.querySelector('[data-testid="status"]')?.textContent ?? ""), "no failure was reported");
    await waitFor(browser, () => !!document.querySelector('[data-section="recent-files"] .nookpane-start-empty'), "the missing board stayed in the list");
    assert.equal(await browser.execute(onStart), true);
  });

  test("a right click on a card opens its menu inside the window; Escape closes it", async () => {
    const { browser } = app;
    await reloadWithRecent(browser, [{ path: path.join(folder, "Plan.nook"), title: "Plan", openedAt: "2026-03-01T10:00:00.000Z" }]);
    await browser
      .action("pointer")
      .move({ origin: await browser.$(".nookpane-start-card-main") })
      .down({ button: 2 })
      .up({ button: 2 })
      .perform();
    await waitFor(browser, () => !!document.querySelector('.nookpane-start-menu[role="menu"]'), "the card menu did not open");
    const items = await browser.execute(() => [...document.querySelectorAll(".nookpane-start-menu-item")].map((e) => e.textContent));
    assert.deepEqual(items, ["Copy full path", "Show in folder"]);
    await browser.keys("Escape");
    await waitFor(browser, () => !document.querySelector(".nookpane-start-menu"), "Escape did not close the card menu");
    // The secondary press opened nothing.
    assert.equal(await browser.execute(onStart), true);
  });
});
