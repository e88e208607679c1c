// The window's chrome as a person uses it: the caption, the pin and the window buttons of the top bar under a
// real window manager, read back with xprop; the left toolbar and its flyouts placing nodes on the board.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { setTimeout as sleep } from "node:timers/promises";
import { findAppWindow, launch, showBoardThroughSeam, x11 } from "./harness.mjs";

const EMPTY = { version: 1, nodes: [] };
const META = { title: "Chrome", viewport: { x: 0, y: 0, zoom: 1 } };

async function until(fn, ms, what) {
  const deadline = Date.now() + ms;
  for (;;) {
    if (await fn()) return;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

const netState = (wid) => x11("xprop", ["-id", wid, "_NET_WM_STATE"]);
const maximised = (wid) => /_NET_WM_STATE_MAXIMIZED_HORZ/.test(netState(wid));
const keptAbove = (wid) => /_NET_WM_STATE_ABOVE/.test(netState(wid));
const iconic = (wid) => /Iconic/.test(x11("xprop", ["-id", wid, "WM_STATE"]));

// A press of the primary button at a point of the page, as a person's click.
async function clickAt(browser, x, y) {
  await browser
    .action("pointer", { parameters: { pointerType: "mouse" } })
    .move({ x: Math.round(x), y: Math.round(y), origin: "viewport" })
    .down({ button: 0 })
    .up({ button: 0 })
    .perform();
}

describe("top bar under a window manager", () => {
  let app;
  let wid;
  before(async () => {
    app = await launch();
    wid = await findAppWindow();
    await showBoardThroughSeam(app.browser, EMPTY, META);
  });
  after(async () => {
    await app?.close();
  });

  test("double-clicking an empty stretch of the caption maximises the window, and again restores it", async () => {
    const { browser } = app;
    const tabs = await browser.$(".nookpane-topbar-tabs");
    const middleLabel = () => browser.execute(() => document.querySelectorAll(".nookpane-window-controls .nookpane-win-btn")[1]?.getAttribute("aria-label"));
    const maximiseLabel = await middleLabel();
    assert.equal(maximised(wid), false);
    await tabs.doubleClick();
    await until(() => maximised(wid), 5000, "the window to maximise");
    await until(async () => (await middleLabel()) !== maximiseLabel, 5000, "the maximise button to offer restoring");
    // A person pauses between the two double clicks; presses in quick succession at one spot count on as a
    // triple click.
    await sleep(800);
    await tabs.doubleClick();
    await until(() => !maximised(wid), 5000, "the window to be restored");
  });

  test("the pin keeps the window above others and lets it go again", async () => {
    const { browser } = app;
    const pin = await browser.$(".nookpane-topbar-pin");
    assert.equal(keptAbove(wid), false);
    await pin.click();
    await until(() => keptAbove(wid), 5000, "_NET_WM_STATE_ABOVE to be set");
    assert.equal(await pin.getAttribute("aria-pressed"), "true");
    await pin.click();
    await until(() => !keptAbove(wid), 5000, "_NET_WM_STATE_ABOVE to be cleared");
    assert.equal(await pin.getAttribute("aria-pressed"), "false");
  });

  test("the brand menu shows the board's title, and a menu entry changes the setting it names", async () => {
    const { browser } = app;
    await (await browser.$(".nookpane-brand")).click();
    await (await browser.$(".nookpane-menu-title")).waitForDisplayed({ timeout: 5000 });
    assert.equal(await browser.execute(() => document.querySelector(".nookpane-menu-title").textContent), "Chrome");
    const entry = await browser.$('//button[contains(@class, "nookpane-menu-item")][.//span[text()="Show file names"]]');
    assert.equal(await (await entry.$(".nookpane-menu-check")).getText(), "✓");
    await entry.click();
    await until(async () => (await browser.execute(() => JSON.parse(localStorage.getItem("nookpane.app.settings.v2") ?? "{}").showFileNames)) === false,
      5000, "showFileNames to be stored as false");
    assert.equal(await browser.execute(() => !!document.querySelector(".nookpane-nookpane-menu:not(.is-exiting)")), false);
  });

  test("Escape closes the open menu and leaves the outline panel under it open", async () => {
    const { browser } = app;
    const outlineOpen = () => browser.execute(() => !!document.querySelector(".nookpane-app.is-outline-open"));
    await browser.keys("Tab");
    await until(outlineOpen, 5000, "Tab to open the outline");
    await (await browser.$(".nookpane-brand")).click();
    await (await browser.$(".nookpane-menu-title")).waitForDisplayed({ timeout: 5000 });
    await browser.keys("Escape");
    await until(async () => !(await browser.execute(() => !!document.querySelector(".nookpane-nookpane-menu"))), 5000, "Escape to close the menu");
    assert.equal(await outlineOpen(), true);
    assert.equal(await browser.execute(() => document.activeElement?.classList.contains("nookpane-brand")), true);
    await browser.keys("Escape");
    await until(async () => !(await outlineOpen()), 5000, "a second Escape to close the outline");
  });

  test("the minimise button iconifies the window", async () => {
    const { browser } = app;
    const minimise = await browser.$(".nookpane-window-controls .nookpane-win-btn");
    // The driver answers a click once the page has drawn again, which an iconic window does not do: the click is
    // awaited only after the window is back.
    const clicking = minimise.click();
    await until(() => iconic(wid), 5000, "the window to be iconic");
    x11("xdotool", ["windowactivate", "--sync", wid]);
    await until(() => !iconic(wid), 5000, "the window to come back");
    await clicking;
  });
});

describe("left toolbar", () => {
  let app;
  let canvas;
  before(async () => {
    app = await launch();
    canvas = await showBoardThroughSeam(app.browser, EMPTY, META);
  });
  after(async () => {
    await app?.close();
  });

  const nodes = () => app.browser.execute(() => window.__nookpaneTest.editor.getScene().nodes);
  const activeTool = () => app.browser.execute(() => document.querySelector(".nookpane-leftbar .nookpane-tool.active")?.dataset.toolButton ?? null);

  test("a sticky colour chosen from the palette goes onto the sticky placed with the next press", async () => {
    const { browser } = app;
    await (await browser.$('[data-tool-button="sticky"]')).click();
    await (await browser.$('.nookpane-sticky-palette [aria-label="Light Blue"]')).click();
    assert.equal(await browser.execute(() => !!document.querySelector(".nookpane-sticky-palette")), false);
    await clickAt(browser, canvas.left + 500, canvas.top + 300);
    await until(async () => (await nodes()).length === 1, 5000, "a sticky on the board");
    const [sticky] = await nodes();
    assert.equal(sticky.type, "sticky");
    assert.deepEqual([sticky.x + sticky.width / 2, sticky.y + sticky.height / 2], [500, 300]);
    assert.equal(sticky.props.fillSlot, "swatch:Light Blue");
    // One node placed, the tool goes back to select.
    assert.equal(await activeTool(), "select");
  });

  test("the shapes menu opens from its key, and a shape picked there is what the next press places", async () => {
    const { browser } = app;
    await browser.execute(() => window.__nookpaneTest.editor.setSelection([]));
    await browser.keys("s");
    await (await browser.$(".nookpane-shapes-menu")).waitForDisplayed({ timeout: 5000 });
    await browser.keys("Escape");
    await until(async () => !(await browser.execute(() => !!document.querySelector(".nookpane-shapes-menu"))), 5000, "Escape to close the menu");

    await (await browser.$('[data-tool-button="shapes"]')).click();
    await (await browser.$('.nookpane-shape-cell[data-shape="diamond"]')).click();
    assert.equal(await activeTool(), "shapes");
    await clickAt(browser, canvas.left + 800, canvas.top + 500);
    await until(async () => (await nodes()).length === 2, 5000, "a shape on the board");
    const shape = (await nodes())[1];
    assert.equal(shape.type, "shape");
    assert.equal(shape.props.kind, "diamond");
  });

  test("the insertion buttons add a web card, a kanban board and a frame around the selection", async () => {
    const { browser } = app;
    const before = (await nodes()).length;
    await (await browser.$("[data-nookpane-web-tool]")).click();
    const field = await browser.$(".nookpane-web-menu input");
    await field.waitForDisplayed({ timeout: 5000 });
    await browser.keys([..."example.com", "Enter"]);
    await until(async () => (await nodes()).length === before + 1, 5000, "a web card on the board");
    const web = (await nodes()).at(-1);
    assert.deepEqual([web.type, web.props.mode, web.props.url], ["web", "remote", "https://example.com"]);
    assert.equal(await browser.execute(() => !!document.querySelector(".nookpane-web-menu")), false);

    await (await browser.$('[data-tool-button="kanban"]')).click();
    await until(async () => (await nodes()).some((n) => n.type === "kanbanBoard"), 5000, "a kanban board on the board");

    // The first sticky, selected, gets a frame around it instead of the frame menu.
    const sticky = (await nodes()).find((n) => n.type === "sticky");
    await browser.execute((id) => window.__nookpaneTest.editor.setSelection([id]), sticky.id);
    await (await browser.$('[data-tool-button="frame"]')).click();
    await until(async () => (await nodes()).some((n) => n.type === "frame"), 5000, "a frame on the board");
    const frame = (await nodes()).find((n) => n.type === "frame");
    assert.ok(frame.x < sticky.x && frame.y < sticky.y && frame.x + frame.width > sticky.x + sticky.width, JSON.stringify(frame));
    assert.equal(await browser.execute(() => !!document.querySelector(".nookpane-frame-menu")), false);
    assert.equal(await activeTool(), "select");
  });
});
