// Keyboard commands in the real program, pressed as a person does: copy and paste, duplicate, a tool chosen by
// its key and used on the canvas, zoom keys, and Escape clearing the selection. The board is loaded through the
// automation seam; everything else goes through WebDriver pointer and key actions.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { launch, showBoardThroughSeam } from "./harness.mjs";

const CTRL = "\uE009";
const ESCAPE = "\uE00C";
const sticky = (id, x, y) => ({ id, type: "sticky", x, y, width: 100, height: 100, rotation: 0, zIndex: 500000, props: { text: id, fill: "#FFE84A" } });
const scene = { version: 1, nodes: [sticky("sticky_a", 100, 100)] };

describe("keyboard commands", () => {
  let app;
  let origin;
  before(async () => {
    app = await launch();
    origin = await showBoardThroughSeam(app.browser, scene, { title: "Keys", viewport: { x: 0, y: 0, zoom: 1 } });
  });
  after(async () => {
    await app?.close();
  });

  const at = (x, y) => ({ x: Math.round(origin.left + x), y: Math.round(origin.top + y), origin: "viewport" });
  const click = (x, y) => app.browser.action("pointer", { parameters: { pointerType: "mouse" } }).move(at(x, y)).down({ button: 0 }).up({ button: 0 }).perform();
  const chord = (...keys) => {
    let chain = app.browser.action("key");
    for (const k of keys) chain = chain.down(k);
    for (const k of [...keys].reverse()) chain = chain.up(k);
    return chain.perform();
  };
  const state = () => app.browser.execute(() => {
    const e = window.__nookpaneTest.editor;
    return { nodes: e.getScene().nodes.map((n) => ({ type: n.type, kind: n.props?.kind })), selection: e.getSelection(), zoom: e.getMeta().viewport.zoom };
  });

  test("copy, paste and duplicate the selection; Escape clears it", async () => {
    await click(150, 150);
    assert.deepEqual((await state()).selection, ["sticky_a"]);
    const stickies = async () => (await state()).nodes.filter((n) => n.type === "sticky").length;
    await chord(CTRL, "c");
    // A paste asks the desktop clipboard first, so it lands a moment after the keys.
    await chord(CTRL, "v");
    await app.browser.waitUntil(async () => (await stickies()) === 2, { timeout: 10000, interval: 100, timeoutMsg: "the paste did not land" });
    await chord(CTRL, "d");
    await app.browser.waitUntil(async () => (await stickies()) === 3, { timeout: 10000, interval: 100, timeoutMsg: "the duplicate did not land" });
    let s = await state();
    assert.equal(s.selection.length, 1);
    await chord(ESCAPE);
    s = await state();
    assert.deepEqual(s.selection, []);
  });

  test("O chooses the ellipse tool, a click places one; the zoom keys zoom and reset", async () => {
    await chord("o");
    await click(600, 500);
    const s = await state();
    assert.ok(s.nodes.some((n) => n.type === "shape" && n.kind === "ellipse"), JSON.stringify(s.nodes));
    await chord(CTRL, "=");
    assert.ok(Math.abs((await state()).zoom - 1.1) < 1e-9);
    await chord(CTRL, "0");
    assert.equal((await state()).zoom, 1);
  });
});
