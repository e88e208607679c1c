// Editing text in place in the real program, driven as a person does: a double click opens a sticky's text over
// the note, the keyboard types into it, a click on the board writes it back as one undo step, and a double
// click on empty board starts a text node that grows to its text. The board is loaded through the seam.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { chord as pressChord, freshHome, launch, showBoardThroughSeam, typeText as typeInto } from "./harness.mjs";

const CTRL = "\uE009";
const scene = {
  version: 1,
  nodes: [
    { id: "sticky_a", type: "sticky", x: 100, y: 100, width: 200, height: 200, rotation: 0, zIndex: 500000, props: { text: "old note", fill: "#FFE84A" } },
    { id: "code_a", type: "code", x: 100, y: 400, width: 320, height: 160, rotation: 0, zIndex: 500001, props: { text: "", language: "python" } },
  ],
};

describe("in-place editing", () => {
  let app;
  let origin;
  before(async () => {
    // A loaded machine can stretch the time between the two presses of a double click past the desktop's
    // default; a person's slower double click is still one.
    const home = freshHome();
    mkdirSync(path.join(home.dirs.config, "gtk-3.0"), { recursive: true });
    writeFileSync(path.join(home.dirs.config, "gtk-3.0", "settings.ini"), "[Settings]\ngtk-double-click-time=1500\n");
    app = await launch({ home });
    origin = await showBoardThroughSeam(app.browser, scene, { title: "Editing test", viewport: { x: 0, y: 0, zoom: 1 } });
  });
  after(async () => {
    await app?.close();
  });

  const at = (x, y) => ({ x: Math.round(origin.left + x), y: Math.round(origin.top + y), origin: "viewport" });
  const mouse = () => app.browser.action("pointer", { parameters: { pointerType: "mouse" } });
  const click = (x, y) => mouse().move(at(x, y)).down({ button: 0 }).up({ button: 0 }).perform();
  const doubleClick = (x, y) => mouse().move(at(x, y)).down({ button: 0 }).up({ button: 0 }).pause(40).down({ button: 0 }).up({ button: 0 }).perform();
  const chord = (...keys) => pressChord(app.browser, ...keys);
  const typeText = (text) => typeInto(app.browser, text);
  const state = () =>
    app.browser.execute(() => {
      const e = window.__nookpaneTest.editor;
      const box = document.querySelector(".nookpane-inline-edit-rich, .nookpane-code-edit-input");
      return {
        nodes: e.getScene().nodes.map((n) => ({ id: n.id, type: n.type, text: n.props.text, width: n.width, height: n.height })),
        undo: e.snapshotUndoState().undo.length,
        editorOpen: !!box,
        focused: !!box && document.activeElement === box,
        selection: e.getSelection(),
        active: document.activeElement?.className ?? null,
        windowFocused: document.hasFocus(),
      };
    });
  async function waitFor(check, message) {
    let last;
    try {
      await app.browser.waitUntil(async () => check((last = await state())), { timeout: 10000, interval: 50 });
    } catch {
      throw new Error(`${message}: ${JSON.stringify(last)}`);
    }
  }

  test("a sticky edited with the keyboard keeps its text, and one Ctrl+Z restores the old text", async () => {
    const before = await state();
    await doubleClick(200, 200);
    await waitFor((s) => s.focused, "the rich editor did not open focused over the sticky");
    await chord(CTRL, "a");
    await typeText("fresh words");
    // Click on empty board: the edit is written back.
    await click(600, 500);
    await waitFor((s) => !s.editorOpen, "the editor did not close on a click outside");
    let s = await state();
    assert.equal(s.nodes.find((n) => n.id === "sticky_a").text, "fresh words");
    assert.equal(s.undo, before.undo + 1);

    await chord(CTRL, "z");
    s = await state();
    assert.equal(s.nodes.find((n) => n.id === "sticky_a").text, "old note");
  });

  test("a double click on empty board starts a text node that keeps a short word at 192 wide", async () => {
    await doubleClick(500, 150);
    await waitFor((s) => s.focused, "no text node editor opened on empty board");
    await typeText("hi");
    await click(700, 550);
    await waitFor((s) => !s.editorOpen, "the text editor did not close");
    const text = (await state()).nodes.find((n) => n.type === "text");
    assert.equal(text?.text, "hi");
    assert.equal(text.width, 192);
    assert.equal(text.height % 32, 0);
  });

  test("code keeps the line's indentation on Enter, indents with Tab, and Escape keeps what was typed", async () => {
    await doubleClick(260, 480);
    await waitFor((s) => s.focused, "the code editor did not open focused");
    const TAB = "\uE004";
    const ENTER = "\uE007";
    await typeText("if a:");
    await chord(ENTER);
    await chord(TAB);
    await typeText("b");
    await chord(ENTER);
    await typeText("c");
    await chord("\uE00C");
    await waitFor((s) => !s.editorOpen, "Escape did not end the code edit");
    const code = (await state()).nodes.find((n) => n.id === "code_a");
    assert.equal(code.text, "if a:\n  b\n  c");
  });
});
