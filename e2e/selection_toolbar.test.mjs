// The selection toolbar in the real program, used as a person does: a sticky is selected with the pointer, its
// colour changed from the toolbar's fill flyout, and the change undone with the keyboard.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { launch, showBoardThroughSeam } from "./harness.mjs";

const CTRL = "\uE009";
const sticky = (id, x, y) => ({
  id, type: "sticky", x, y, width: 200, height: 200, rotation: 0, zIndex: 500000,
  props: { text: id, fill: "#FFF9B1", fillSlot: "swatch:Light Yellow" },
});
const scene = { version: 1, nodes: [sticky("sticky_a", 200, 250)] };

describe("selection toolbar", () => {
  let app;
  let origin;
  before(async () => {
    app = await launch();
    origin = await showBoardThroughSeam(app.browser, scene, { title: "Toolbar", viewport: { x: 0, y: 0, zoom: 1 } });
  });
  after(async () => {
    await app?.close();
  });

  const mouse = () => app.browser.action("pointer", { parameters: { pointerType: "mouse" } });
  const clickAt = (x, y) => mouse().move({ x: Math.round(x), y: Math.round(y), origin: "viewport" }).down({ button: 0 }).up({ button: 0 }).perform();
  const clickWorld = (x, y) => clickAt(origin.left + x, origin.top + y);
  /** Clicks the middle of the first element the selector finds, waiting for it to show. */
  const clickElement = async (selector) => {
    let box = null;
    await app.browser.waitUntil(async () => {
      box = await app.browser.execute((sel) => {
        const el = document.querySelector(sel);
        if (!el) return null;
        const r = el.getBoundingClientRect();
        return r.width > 0 ? { x: r.left + r.width / 2, y: r.top + r.height / 2 } : null;
      }, selector);
      return !!box;
    }, { timeout: 10000, interval: 100, timeoutMsg: `${selector} did not show` });
    // Let the bar finish its entry animation and settle in its place before aiming at it.
    await new Promise((r) => setTimeout(r, 300));
    box = await app.browser.execute((sel) => {
      const r = document.querySelector(sel).getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
    }, selector);
    await clickAt(box.x, box.y);
  };
  const fill = () => app.browser.execute(() => {
    const p = window.__nookpaneTest.editor.getNode("sticky_a").props;
    return { fill: p.fill, fillSlot: p.fillSlot };
  });

  test("select a sticky, change its colour from the toolbar, undo with the keys", async () => {
    // The first click selects without popping up the bars; a second click on the selected note shows them. The
    // pause keeps the two clicks from making a double click, which would start editing the note's text.
    await clickWorld(300, 350);
    await new Promise((r) => setTimeout(r, 800));
    await clickWorld(300, 350);
    await clickElement('.nookpane-sel-toolbar button[title="Fill color"]');
    await clickElement('.nookpane-sel-flyout .nookpane-swatch[title="Red"]');
    const red = await app.browser.execute(() => window.__nookpaneTest.editor.getNode("sticky_a").props);
    assert.equal(red.fillSlot, "swatch:Red");
    assert.notEqual(red.fill, "#FFF9B1");

    // The key goes to the window, not to the flyout's controls.
    await clickWorld(900, 120);
    await app.browser.action("key").down(CTRL).down("z").up("z").up(CTRL).perform();
    assert.deepEqual(await fill(), { fill: "#FFF9B1", fillSlot: "swatch:Light Yellow" });
  });
});
