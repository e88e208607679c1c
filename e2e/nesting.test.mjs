// Packing notes into a nested board and going in and out of it, driven as a person does: keys select, pack and
// save, a double click enters the card's board in a new tab, a drag edits it, and the top bar's trail leads
// back, asking first about the unsaved drag. The page's storage is only used to list the board on the start page.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, readdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { freshHome, launch } from "./harness.mjs";
import { CTRL, SHIFT, reloadWithRecent, sceneOf, user, waitFor, writeBoardFile } from "./session_helpers.mjs";

const sticky = (id, x, text) => ({ id, type: "sticky", x, y: 40, width: 200, height: 200, rotation: 0, zIndex: 500000, props: { text } });


const board = () => {
  const e = window.__nookpaneTest.editor;
  return {
    nodes: e.getScene().nodes.map((n) => ({ type: n.type, x: Math.round(n.x), y: Math.round(n.y), props: n.props })),
    viewport: e.getMeta().viewport,
    tabs: [...document.querySelectorAll(".nookpane-tab-title")].map((t) => t.textContent),
  };
};

/** The PNG's width and height, read from its header. */
function pngSize(bytes) {
  const view = new DataView(Uint8Array.from(bytes).buffer);
  return [view.getUint32(16), view.getUint32(20)];
}

describe("nested boards", () => {
  let app;
  let folder;
  before(async () => {
    // A loaded machine can stretch a double click past the desktop's default.
    const home = freshHome();
    mkdirSync(path.join(home.dirs.config, "gtk-3.0"), { recursive: true });
    writeFileSync(path.join(home.dirs.config, "gtk-3.0", "settings.ini"), "[Settings]\ngtk-double-click-time=1500\n");
    app = await launch({ home });
    folder = path.join(app.dirs.home, "boards");
    mkdirSync(folder, { recursive: true });
    writeBoardFile(path.join(folder, "Plan.nook"), "Plan", [sticky("sticky_1", 40, "first"), sticky("sticky_2", 300, "second")]);
  });
  after(async () => {
    await app?.close();
  });

  test("two notes packed into a nested board, entered by a double click and left by the trail", async () => {
    const { browser } = app;
    const plan = path.join(folder, "Plan.nook");
    await reloadWithRecent(browser, [{ path: plan, title: "Plan", openedAt: "2026-03-01T10:00:00.000Z" }]);
    await waitFor(browser, () => document.querySelectorAll(".nookpane-start-card-main").length === 1, "Plan was not listed");
    await (await browser.$(".nookpane-start-card-main")).click();
    await waitFor(browser, () => window.__nookpaneTest?.editor?.getScene().nodes.length === 2, "Plan did not open");

    const me = user(browser);
    await me.findCanvas();
    await me.click(900, 500);
    await me.chord(CTRL, "a");
    await me.chord(CTRL, SHIFT, "p");
    await waitFor(browser, () => window.__nookpaneTest.editor.getScene().nodes.map((n) => n.type).join() === "nestedBoard", "the notes were not packed");

    const packs = readdirSync(path.join(folder, "Plan.boards"));
    assert.equal(packs.length, 1);
    assert.match(packs[0], /^Pack 2_\d{8}_\d{6}\.nook$/);
    const packFile = path.join(folder, "Plan.boards", packs[0]);
    assert.deepEqual(
      sceneOf(packFile).nodes.map((n) => [n.props.text, n.x, n.y]),
      [["first", 48, 48], ["second", 308, 48]],
    );
    let s = await browser.execute(board);
    const card = s.nodes[0];
    assert.deepEqual([card.x, card.y, card.props.path, card.props.name], [40, 40, packFile, "Pack 2"]);
    const thumb = await browser.execute((id) => Array.from(window.__nookpaneAssets?.get(id) ?? []), card.props.thumbAssetId);
    assert.deepEqual(pngSize(thumb), [96, 96]);

    await me.chord(CTRL, "s");
    await waitFor(browser, () => !document.querySelector(".nookpane-tab.is-active .nookpane-tab-dirty"), "Plan was not saved");
    await browser.waitUntil(async () => sceneOf(plan).nodes.some((n) => n.type === "nestedBoard"), { timeout: 20000, timeoutMsg: "the card was not saved" });

    // The card's middle on screen.
    const { x, y, zoom } = s.viewport;
    const cx = (card.x + 150) * zoom + x;
    const cy = (card.y + 40) * zoom + y;
    // The selection's toolbar covers the middle of a selected card this near the top; a click on empty board
    // puts it away first. Not where the first click went: two clicks on one spot can be taken as a double click,
    // which writes a text there.
    await me.click(760, 560);
    await waitFor(browser, () => window.__nookpaneTest.editor.getSelection().length === 0, "the card stayed selected");
    await browser
      .action("pointer", { parameters: { pointerType: "mouse" } })
      .move(await at(browser, cx, cy))
      // A person's pause after the click: presses close together count on as one multi-click.
      .pause(700)
      .down({ button: 0 })
      .up({ button: 0 })
      .pause(40)
      .down({ button: 0 })
      .up({ button: 0 })
      .perform();
    await waitFor(browser, () => window.__nookpaneTest.editor.getScene().nodes.filter((n) => n.type === "sticky").length === 2, "the nested board did not open");
    s = await browser.execute(board);
    assert.equal(s.tabs.length, 2);
    const packName = packs[0].replace(/\.nook$/, "");
    assert.equal(s.tabs[1], packName);

    // A drag of the first note leaves the nested board with unsaved changes.
    await me.findCanvas();
    const v = s.viewport;
    const nx = (48 + 100) * v.zoom + v.x;
    const ny = (48 + 100) * v.zoom + v.y;
    await me.drag(nx, ny, nx + 120, ny + 80);
    await waitFor(browser, () => !!document.querySelector(".nookpane-tab.is-active .nookpane-tab-dirty"), "the drag did not mark the board dirty");

    await (await browser.$(".nookpane-brand")).click();
    await waitFor(browser, () => document.querySelectorAll(".nookpane-menu-crumb").length === 2, "the menu shows no trail");
    const crumbs = await browser.execute(() => [...document.querySelectorAll(".nookpane-menu-crumb")].map((c) => c.textContent));
    assert.deepEqual(crumbs, ["Plan", packName]);
    await (await browser.$("button.nookpane-menu-crumb")).click();

    // Held: the nested board stays until the user answers.
    await waitFor(browser, () => !!document.querySelector('[data-unsaved-action="discard"]'), "the unsaved dialog did not ask");
    assert.equal((await browser.execute(board)).nodes.length, 2);
    await (await browser.$('[data-unsaved-action="discard"]')).click();
    await waitFor(browser, () => window.__nookpaneTest.editor.getScene().nodes.map((n) => n.type).join() === "nestedBoard", "Plan did not come back");
    assert.equal(sceneOf(packFile).nodes[0].x, 48, "the discarded drag was written");
  });
});

async function at(browser, x, y) {
  const origin = await browser.execute(() => {
    const r = document.querySelector(".nookpane-board-canvas").getBoundingClientRect();
    return { left: r.left, top: r.top };
  });
  return { x: Math.round(origin.left + x), y: Math.round(origin.top + y), origin: "viewport" };
}
