// Drops from another program in the real program: a small GTK window of ours (drag_source.py) is dragged with
// the pointer onto the board, as a person drags a file out of the file manager.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { png } from "./pictures.mjs";
import { findAppWindow, launch, showBoardThroughSeam, x11 } from "./harness.mjs";
import { answerNextDialog, canvasPixels, useEnglish, waitFor, writeStickyBoard } from "./session_helpers.mjs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
async function until(fn, what, ms) {
  const deadline = Date.now() + ms;
  while (!(await fn())) {
    if (Date.now() > deadline) throw new Error("timed out: " + what);
    await sleep(100);
  }
}
const here = path.dirname(fileURLToPath(import.meta.url));

describe("drops from other programs", () => {
  let app;
  let origin;
  let dir;
  let source;
  before(async () => {
    app = await launch();
    dir = fs.mkdtempSync(path.join(app.dirs.home, "drop-"));
    origin = await showBoardThroughSeam(app.browser, { version: 1, nodes: [] }, { title: "Drops", viewport: { x: 0, y: 0, zoom: 1 } });
  });
  after(async () => {
    source?.kill();
    await app?.close();
  });

  // Presses on a source window offering `uris` and moves it off the source, as a person starts a drag.
  async function pickUp(uris) {
    // One source window at a time, so the search below finds this drag's.
    if (source && source.exitCode === null) {
      const old = source;
      old.kill();
      await new Promise((r) => old.once("exit", r));
    }
    source = spawn("/usr/bin/python3", [path.join(here, "drag_source.py"), ...uris], { stdio: "ignore" });
    let sourceId = "";
    await until(async () => {
      try {
        sourceId = x11("xdotool", ["search", "--onlyvisible", "--name", "^drag-source$"]).trim().split("\n")[0];
      } catch {
        sourceId = "";
      }
      return !!sourceId;
    }, "the drag source's window", 10000);
    x11("xdotool", ["windowactivate", "--sync", sourceId]);
    x11("xdotool", ["mousemove", "--window", sourceId, "60", "60"]);
    await sleep(200);
    x11("xdotool", ["mousedown", "1"]);
    for (let i = 1; i <= 10; i++) {
      x11("xdotool", ["mousemove", "--window", sourceId, String(60 + i * 8), String(60 + i * 8)]);
      await sleep(50);
    }
  }

  // Moves the held drag over the program's window to window point (x, y) in small steps.
  async function moveOver(x, y) {
    const appId = await findAppWindow();
    for (let i = 0; i < 6; i++) {
      x11("xdotool", ["mousemove", "--window", appId, String(Math.round(x) - 5 + i), String(Math.round(y))]);
      await sleep(120);
    }
  }

  // Drags `uris` from another program and lets go at board point (x, y).
  async function dragOnto(uris, x, y) {
    await pickUp(uris);
    await moveOver(origin.left + x, origin.top + y);
    x11("xdotool", ["mouseup", "1"]);
  }

  test("a picture file and another file dropped on the board land at the drop point, the picture embedded", async () => {
    const picture = path.join(dir, "dropped pic.png");
    fs.writeFileSync(picture, png(40, 30));
    const notes = path.join(dir, "notes.txt");
    fs.writeFileSync(notes, "hello");
    await dragOnto([pathToFileURL(picture).href, pathToFileURL(notes).href], 400, 300);

    const nodes = () => app.browser.execute(() => window.__nookpaneTest.editor.getScene().nodes.map((n) => ({ type: n.type, x: n.x, y: n.y, w: n.width, h: n.height, path: n.props.path, icon: n.props.iconAssetId })));
    await until(async () => (await nodes()).length === 2, "two dropped nodes", 20000);
    const placed = await nodes();
    assert.deepEqual(placed.map((n) => n.type).sort(), ["fileLink", "image"].sort());
    const card = placed.find((n) => n.type !== "image");
    assert.equal(card.path, notes);
    // The card shows the desktop's icon for a text file.
    assert.match(card.icon ?? "", /^icon_[0-9a-f]{8}$/);
    await until(async () => /^ready:static:\d+x\d+$/.test(await app.browser.execute((id) => window.__nookpaneTest.imageStatus(id), card.icon)), "the card's icon", 10000);
    // The two sit side by side, their grid's corner on the drop point.
    const left = Math.min(...placed.map((n) => n.x)), top = Math.min(...placed.map((n) => n.y));
    assert.ok(Math.abs(left - 400) <= 2 && Math.abs(top - 300) <= 2, JSON.stringify(placed));
    const selected = await app.browser.execute(() => window.__nookpaneTest.editor.getSelection().length);
    assert.equal(selected, 2);
  });

  test("a dropped PDF asks how to take it in; embedded, its first page shows on the board", { timeout: 120000 }, async () => {
    const pdf = path.join(dir, "pages.pdf");
    fs.copyFileSync(path.resolve("testdata/media/pages.pdf"), pdf);
    await dragOnto([pathToFileURL(pdf).href], 700, 360);

    const embed = await app.browser.$('.nookpane-video-ask[data-kind="pdf"] [data-choice="embed"]');
    await embed.waitForDisplayed({ timeout: 20000 });
    await embed.click();
    const node = () => app.browser.execute(() => window.__nookpaneTest.editor.getScene().nodes.find((n) => n.type === "pdf") ?? null);
    await until(async () => !!(await node()), "the PDF node", 30000);
    const added = await node();
    assert.equal(added.props.srcPath, undefined, "an embedded PDF keeps no path");
    assert.ok(Math.abs(added.x + added.width / 2 - 700) <= 2 && Math.abs(added.y + added.height / 2 - 360) <= 2, JSON.stringify(added));
    // The first page's colour field, well inside the node.
    const red = [204, 51, 51];
    await until(async () => {
      const rgb = [...((await canvasPixels(app.browser, { x: 640, y: 300, w: 1, h: 1 })) ?? [])];
      return red.every((v, i) => Math.abs(rgb[i] - v) <= 16);
    }, "page one's red on the screen", 30000);
  });

  test("a dropped web address loads under a progress toast whose Cancel stops the download and places nothing", async () => {
    origin = await showBoardThroughSeam(app.browser, { version: 1, nodes: [] }, { title: "Drops", viewport: { x: 0, y: 0, zoom: 1 } });
    // A server that starts the picture and then never finishes it.
    let requested = false;
    let closed = false;
    const server = http.createServer((req, res) => {
      requested = true;
      req.socket.on("close", () => (closed = true));
      res.writeHead(200, { "Content-Type": "image/png", "Content-Length": "100000" });
      res.write(png(40, 30).subarray(0, 40));
    });
    await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
    try {
      source?.kill();
      await dragOnto([`http://127.0.0.1:${server.address().port}/slow.png`], 400, 300);
      const toastText = () => app.browser.execute(() => document.querySelector(".nookpane-toast-text")?.textContent ?? "");
      await until(async () => requested && (await toastText()) === "Pasting…", "the progress toast while the picture loads", 20000);
      const cancel = await app.browser.$(".nookpane-toast-action");
      assert.equal(await cancel.getText(), "Cancel");
      await cancel.click();
      await until(async () => closed, "the host to stop the download", 10000);
      await until(async () => (await toastText()) === "Import cancelled", "the cancelled toast", 5000);
      const nodes = await app.browser.execute(() => window.__nookpaneTest.editor.getScene().nodes.length);
      assert.equal(nodes, 0);
    } finally {
      server.closeAllConnections();
      server.close();
    }
  });

  test("a folder dragged over the workspace panel shows the folder hint there, and dropped opens as the workspace", { timeout: 120000 }, async () => {
    const { browser } = app;
    const project = path.join(dir, "Project");
    const other = path.join(dir, "Other");
    for (const [folder, title] of [[project, "Alpha"], [other, "Beta"]]) {
      fs.mkdirSync(folder, { recursive: true });
      writeStickyBoard(path.join(folder, `${title}.nook`), title, title.toLowerCase(), 1_700_000_000);
    }
    await useEnglish(browser);
    await answerNextDialog(browser, project);
    await (await browser.$(".nookpane-start-workspace-btn")).click();
    await waitFor(browser, () => document.querySelector(".nookpane-start-brand")?.textContent === "Project", "the workspace view did not show");
    await (await browser.$("//button[text()='Manage workspace']")).click();
    await waitFor(browser, () => !!document.querySelector(".nookpane-workspace"), "the workspace panel did not open");
    const panel = await browser.execute(() => {
      const r = document.querySelector(".nookpane-workspace").getBoundingClientRect();
      return { x: (r.left + r.width / 2) * devicePixelRatio, y: (r.top + r.height / 2) * devicePixelRatio };
    });
    const hint = () => browser.execute(() => document.querySelector(".nookpane-workspace-drop")?.textContent ?? "");

    await pickUp([pathToFileURL(other).href]);
    await moveOver(panel.x, panel.y);
    await until(async () => (await hint()) === "Drop a folder to open as workspace", "the folder hint over the panel", 10000);
    x11("xdotool", ["mouseup", "1"]);
    await waitFor(browser, () => document.querySelector(".nookpane-start-brand")?.textContent === "Other", "the dropped folder did not open as the workspace");
    assert.equal(await hint(), "");
  });
});
