// The board's context menu and outline in the real program, used as a person does: a right click on a node and a
// pointer click on a menu entry; the find key, typing in the outline's search and the arrow key that jumps to the
// result. The board is loaded through the automation seam, which also reads the outcome. The right click goes
// through the X server: WebKitWebDriver delivers no pointer release for a secondary button, so the canvas would
// never see the click end.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { setTimeout as sleep } from "node:timers/promises";
import { findAppWindow, launch, showBoardThroughSeam, typeText, x11 } from "./harness.mjs";

const CTRL = "\uE009";
const ENTER = "\uE007";
const ARROW_DOWN = "\uE015";
const sticky = (id, x, y, text) => ({ id, type: "sticky", x, y, width: 100, height: 100, rotation: 0, zIndex: 500000, props: { text, fill: "#FFE84A" } });
const scene = {
  version: 1,
  nodes: [sticky("sticky_a", 100, 100, "first"), sticky("sticky_b", 300, 100, "second"), sticky("sticky_far", 3000, 2000, "the lantern")],
};

describe("context menu and outline", () => {
  let app;
  let origin;
  before(async () => {
    app = await launch();
    origin = await showBoardThroughSeam(app.browser, scene, { title: "Menus", viewport: { x: 0, y: 0, zoom: 1 } });
  });
  after(async () => {
    await app?.close();
  });

  const at = (x, y) => ({ x: Math.round(origin.left + x), y: Math.round(origin.top + y), origin: "viewport" });
  const pointer = () => app.browser.action("pointer", { parameters: { pointerType: "mouse" } });
  const waitFor = (fn, what) => app.browser.waitUntil(async () => await app.browser.execute(fn), { timeout: 10000, interval: 100, timeoutMsg: what });

  test("a right click on a node opens its menu; choosing Delete removes the node", async () => {
    const wid = await findAppWindow();
    const p = at(350, 150);
    x11("xdotool", ["mousemove", "--window", wid, String(p.x), String(p.y)]);
    await sleep(100);
    x11("xdotool", ["click", "3"]);
    await waitFor(() => !!document.querySelector('.nookpane-ctx-menu[data-ctx-menu="node"]:not(.is-exiting)'), "the node menu did not open");
    assert.deepEqual(await app.browser.execute(() => window.__nookpaneTest.editor.getSelection()), ["sticky_b"]);
    const del = await app.browser.$('.nookpane-ctx-menu:not(.is-exiting) [data-ctx-entry="ctx.delete"]');
    assert.equal(await app.browser.execute((el) => el.textContent, del), "DeleteDelete / Backspace");
    await pointer().move({ origin: del }).down({ button: 0 }).up({ button: 0 }).perform();
    await waitFor(() => !document.querySelector(".nookpane-ctx-menu"), "the menu did not close after Delete");
    const ids = await app.browser.execute(() => window.__nookpaneTest.editor.getScene().nodes.map((n) => n.id));
    assert.deepEqual(ids, ["sticky_a", "sticky_far"]);
  });

  test("the find key opens the outline; the search finds a node and the arrow key jumps to it", async () => {
    await app.browser.action("key").down(CTRL).down("f").up("f").up(CTRL).perform();
    await waitFor(() => document.activeElement?.matches?.("[data-outline-search]") === true, "the outline's search did not take the focus");
    await typeText(app.browser, "lantern");
    await waitFor(() => document.querySelectorAll("[data-outline-row]").length === 1, "the search did not narrow the outline to one row");
    await app.browser.keys([ENTER]);
    await app.browser.keys([ARROW_DOWN]);
    await waitFor(() => window.__nookpaneTest.editor.getSelection().join() === "sticky_far", "the found node was not selected");
    const view = await app.browser.execute(() => {
      const { x, y, zoom } = window.__nookpaneTest.editor.getMeta().viewport;
      const r = document.querySelector(".nookpane-canvas-host").getBoundingClientRect();
      // The board point in the middle of the canvas.
      return { cx: (r.width / 2 - x) / zoom, cy: (r.height / 2 - y) / zoom, zoom };
    });
    assert.equal(view.zoom, 1);
    assert.ok(Math.abs(view.cx - 3050) <= 1 && Math.abs(view.cy - 2050) <= 1, `view centre ${JSON.stringify(view)}`);
  });
});
