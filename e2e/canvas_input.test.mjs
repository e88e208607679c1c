// Canvas input in the real program, driven as a person does with WebDriver pointer and key actions: a drag is
// one undo step, a marquee selects what it touches, the rotation handle turns a node, undo takes it all back,
// and Escape during a drag puts the node where it was. The board is loaded through the automation seam.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { launch, showBoardThroughSeam } from "./harness.mjs";

const sticky = (id, x, y) => ({ id, type: "sticky", x, y, width: 100, height: 100, rotation: 0, zIndex: 500000, props: { text: id, fill: "#FFE84A" } });
const scene = { version: 1, nodes: [sticky("sticky_a", 100, 100), sticky("sticky_b", 300, 100), sticky("sticky_c", 500, 100), sticky("sticky_d", 100, 400)] };

describe("canvas input", () => {
  let app;
  let origin;
  before(async () => {
    app = await launch();
    origin = await showBoardThroughSeam(app.browser, scene, { title: "Input test", viewport: { x: 0, y: 0, zoom: 1 } });
  });
  after(async () => {
    await app?.close();
  });

  // World = host pixels at zoom 1 with the view at (0, 0); actions take viewport pixels.
  const at = (x, y) => ({ x: Math.round(origin.left + x), y: Math.round(origin.top + y), origin: "viewport" });
  async function drag(path, { release = true } = {}) {
    const [first, ...rest] = path;
    let chain = app.browser.action("pointer", { parameters: { pointerType: "mouse" } }).move(at(...first)).down({ button: 0 });
    for (const p of rest) chain = chain.move({ ...at(...p), duration: 30 });
    if (release) chain = chain.up({ button: 0 });
    await chain.perform(!release);
  }
  const state = () => app.browser.execute(() => {
    const e = window.__nookpaneTest.editor;
    return {
      nodes: Object.fromEntries(e.getScene().nodes.map((n) => [n.id, { x: n.x, y: n.y, rotation: n.rotation }])),
      selection: e.getSelection().sort(),
      undo: e.snapshotUndoState().undo.length,
    };
  });
  async function ctrlZ() {
    await app.browser.action("key").down("\uE009").down("z").up("z").up("\uE009").perform();
  }

  test("a drag is one undo step, a marquee selects three, a rotation turns one, and undo takes it all back", async () => {
    await drag([[150, 150], [160, 155], [200, 180], [250, 200]]);
    let s = await state();
    assert.deepEqual(s.nodes.sticky_a, { x: 200, y: 150, rotation: 0 });
    assert.equal(s.undo, 1);

    // From empty canvas below-left of a, across a (moved), b and c.
    await drag([[180, 60], [300, 120], [620, 280]]);
    s = await state();
    assert.deepEqual(s.selection, ["sticky_a", "sticky_b", "sticky_c"]);
    assert.equal(s.undo, 1);

    // Select d alone, then turn it by its handle 28 pixels above its top middle.
    await drag([[150, 450], [150, 450]]);
    await drag([[150, 372], [200, 420], [260, 450]]);
    s = await state();
    assert.deepEqual(s.selection, ["sticky_d"]);
    assert.ok(Math.abs(s.nodes.sticky_d.rotation - 90) < 2, `rotation ${s.nodes.sticky_d.rotation}`);
    assert.equal(s.undo, 2);

    await ctrlZ();
    await ctrlZ();
    s = await state();
    assert.equal(s.undo, 0);
    assert.deepEqual(s.nodes.sticky_a, { x: 100, y: 100, rotation: 0 });
    assert.deepEqual(s.nodes.sticky_d, { x: 100, y: 400, rotation: 0 });
  });

  test("Escape during a drag puts the node back and leaves no undo step", async () => {
    await drag([[350, 150], [380, 170], [450, 260]], { release: false });
    let s = await state();
    assert.deepEqual(s.nodes.sticky_b, { x: 400, y: 210, rotation: 0 });
    await app.browser.action("key").down("\uE00C").up("\uE00C").perform();
    s = await state();
    assert.deepEqual(s.nodes.sticky_b, { x: 300, y: 100, rotation: 0 });
    assert.equal(s.undo, 0);
    await app.browser.action("pointer", { parameters: { pointerType: "mouse" } }).up({ button: 0 }).perform();
    s = await state();
    assert.deepEqual(s.nodes.sticky_b, { x: 300, y: 100, rotation: 0 });
  });

  // The board shell turns a right-button drag into a move of the window, so the board itself stays put.
  test("a right-button drag is not taken by the web view's own menu and leaves the board where it is", async () => {
    const before = await app.browser.execute(() => window.__nookpaneTest.editor.getMeta().viewport);
    await app.browser.action("pointer", { parameters: { pointerType: "mouse" } })
      .move(at(700, 500)).down({ button: 2 }).move({ ...at(720, 510), duration: 30 }).move({ ...at(800, 540), duration: 30 }).up({ button: 2 })
      .perform();
    const after = await app.browser.execute(() => window.__nookpaneTest.editor.getMeta().viewport);
    assert.deepEqual(after, before);
    assert.equal(await app.browser.execute(() => document.querySelector(".nookpane-start") === null), true);
  });
});
