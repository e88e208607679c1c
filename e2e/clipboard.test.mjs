// The desktop clipboard in the real program: what Ctrl+C, the context menu and Ctrl+V exchange with another
// program (xclip stands in for it) on the CLIPBOARD selection: text, pictures and files, and a copied picture
// that the window renders after announcing it. Boards load through the automation seam; the rest is keys and
// pointer as a person uses them.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { bmp, png } from "./pictures.mjs";
import { chord, findAppWindow, launch, showBoardThroughSeam, x11 } from "./harness.mjs";
import { CTRL, SHIFT, waitFor, waitForStatus } from "./session_helpers.mjs";

const pngSize = (b) => ({ width: b.readUInt32BE(16), height: b.readUInt32BE(20) });

// Reads the CLIPBOARD as another program does; `ms` bounds a read the window makes wait.
function readClipboard(target, ms = 20000) {
  return execFileSync("xclip", ["-selection", "clipboard", "-t", target, "-o"], { timeout: ms, maxBuffer: 64 << 20 });
}

// Another program takes the CLIPBOARD with `bytes` as `target`; xclip keeps serving it until someone else owns it.
function offerClipboard(target, bytes) {
  const child = spawn("xclip", ["-selection", "clipboard", "-t", target, "-i"], { stdio: ["pipe", "ignore", "ignore"], detached: true });
  child.stdin.end(bytes);
  child.unref();
}

const text = (id, x, y, body) => ({ id, type: "text", x, y, width: 200, height: 40, rotation: 0, zIndex: 500000, props: { text: body } });
const sticky = (id, x, y, body) => ({ id, type: "sticky", x, y, width: 100, height: 100, rotation: 0, zIndex: 500001, props: { text: body, fill: "#FFE84A" } });

describe("desktop clipboard", () => {
  let app;
  let origin;
  let dir;
  before(async () => {
    app = await launch();
    // Inside the home folder, where the page may read files.
    dir = fs.mkdtempSync(path.join(app.dirs.home, "clip-"));
    origin = await showBoardThroughSeam(app.browser, { version: 1, nodes: [text("text_a", 100, 100, "hello desktop"), sticky("sticky_b", 400, 100, "note")] },
      { title: "Clipboard", viewport: { x: 0, y: 0, zoom: 1 } });
  });
  after(async () => {
    await app?.close();
  });

  const at = (x, y) => ({ x: Math.round(origin.left + x), y: Math.round(origin.top + y), origin: "viewport" });
  const click = (x, y) => app.browser.action("pointer", { parameters: { pointerType: "mouse" } }).move(at(x, y)).down({ button: 0 }).up({ button: 0 }).perform();
  const rightClick = async (x, y) => {
    const wid = await findAppWindow();
    const p = at(x, y);
    x11("xdotool", ["mousemove", "--window", wid, String(p.x), String(p.y)]);
    await new Promise((r) => setTimeout(r, 100));
    x11("xdotool", ["click", "3"]);
  };
  const nodes = () => app.browser.execute(() => window.__nookpaneTest.editor.getScene().nodes.map((n) => ({ id: n.id, type: n.type, w: n.width, h: n.height, text: n.props.text, path: n.props.path })));
  const select = (ids) => app.browser.execute((i) => window.__nookpaneTest.editor.setSelection(i), ids);
  const count = async () => (await nodes()).length;
  // Another program offers `bytes` as `target`; a click on empty board and Ctrl+V paste it. Answers the new node.
  const pasteOffered = async (target, bytes, x, y) => {
    offerClipboard(target, bytes);
    await click(x, y);
    const before = await count();
    await chord(app.browser, CTRL, "v");
    await app.browser.waitUntil(async () => (await count()) === before + 1, { timeout: 15000, interval: 100, timeoutMsg: `nothing was pasted from ${target}` });
    return (await nodes()).at(-1);
  };

  test("Ctrl+C on a text box hands its text to other programs; that text pasted back pastes the board's own copy", async () => {
    await click(150, 120);
    await chord(app.browser, CTRL, "c");
    await app.browser.waitUntil(async () => readClipboard("UTF8_STRING").toString() === "hello desktop", { timeout: 10000, interval: 200 });
    const before = await count();
    await click(800, 500);
    await chord(app.browser, CTRL, "v");
    await waitFor(app.browser, () => window.__nookpaneTest.editor.getScene().nodes.length === 3, "the copy was not pasted");
    const pasted = (await nodes()).at(-1);
    assert.equal(before, 2);
    assert.deepEqual([pasted.type, pasted.w], ["text", 200]);  // the board's copy, not a new text node
  });

  test("text from another program is pasted as a text node sized by its lines", async () => {
    const pasted = await pasteOffered("UTF8_STRING", "abcdefghij", 700, 600);
    assert.deepEqual([pasted.type, pasted.text, pasted.w, pasted.h], ["text", "abcdefghij", 160, 40]);
  });

  test("a picture from another program is pasted as an image; copied again it leaves with its own bytes", async () => {
    const picture = png(300, 200);
    const image = await pasteOffered("image/png", picture, 600, 400);
    assert.deepEqual([image.type, image.w, image.h], ["image", 300, 200]);

    await select([image.id]);
    await chord(app.browser, CTRL, "c");
    await waitForStatus(app.browser, (s) => s.includes("300×200") && !s.includes("…"), "the copy did not finish");
    assert.ok(readClipboard("image/png").equals(picture), "the PNG on the clipboard is not the pasted file");
    const bmp = readClipboard("image/bmp");
    assert.equal(bmp.toString("latin1", 0, 2), "BM");
    assert.deepEqual([bmp.readInt32LE(18), bmp.readInt32LE(22), bmp.readUInt16LE(28)], [300, 200, 32]);
    assert.equal(bmp.length, 14 + 40 + 300 * 200 * 4);
  });

  test("a bitmap from another program is pasted as an image of its size", async () => {
    const image = await pasteOffered("image/bmp", bmp(41, 30), 300, 600);
    assert.deepEqual([image.type, image.w, image.h], ["image", 41, 30]);
  });

  test("copy as image from the context menu renders a sticky at twice its size while a paste waits for it", async () => {
    await click(450, 150);
    await rightClick(450, 150);
    await waitFor(app.browser, () => !!document.querySelector('.nookpane-ctx-menu:not(.is-exiting) [data-ctx-entry="ctx.copyImage"]'), "the node menu did not open");
    await app.browser.$('[data-ctx-entry="ctx.copyImage"]').click();
    await app.browser.$('[data-ctx-scale="1"]').click();
    // Another program asks at once; its read waits until the window has rendered and handed over the picture.
    const read = readClipboard("image/png", 30000);
    const size = pngSize(read);
    await waitForStatus(app.browser, (s) => s.includes(`${size.width}×${size.height}`), "the copy did not report its size");
    // A sticky of 100 × 100 with a 16-unit margin each side, drawn at scale 2 (its shadow may widen the bounds).
    assert.ok(size.width >= 264 && size.height >= 264 && size.width < 320, JSON.stringify(size));
  });

  test("copy as .nook puts a package file on the clipboard, and files from another program paste as nodes", async () => {
    await click(450, 150);
    await chord(app.browser, CTRL, SHIFT, "c");
    await waitForStatus(app.browser, (s) => s.startsWith("Copied nook_selection_"), "the package was not copied");
    const uris = readClipboard("text/uri-list").toString().split("\r\n").filter(Boolean);
    assert.equal(uris.length, 1);
    const packagePath = decodeURIComponent(new URL(uris[0]).pathname);
    assert.ok(packagePath.endsWith(".nook") && fs.statSync(packagePath).size > 0, packagePath);

    const photo = path.join(dir, "photo one.png");
    const notes = path.join(dir, "notes.txt");
    fs.writeFileSync(photo, png(40, 30));
    fs.writeFileSync(notes, "notes");
    offerClipboard("text/uri-list", [photo, notes].map((p) => new URL(`file://${p}`).href).join("\r\n") + "\r\n");
    const before = await count();
    await click(900, 300);
    await chord(app.browser, CTRL, "v");
    await waitForStatus(app.browser, (s) => s === "Pasted 1 image(s), 1 file(s)", "the files were not pasted").catch(async (e) => {
      throw new Error(`${e.message}; nodes ${JSON.stringify((await nodes()).slice(before))}`);
    });
    const added = (await nodes()).slice(before);
    assert.deepEqual(added.map((n) => n.type).sort(), ["fileLink", "image"]);
    assert.equal(added.find((n) => n.type === "fileLink").path, notes);
  });
});
