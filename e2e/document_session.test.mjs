// The whole loop of a board in the real program, driven by pointer and key actions: a new board, nodes placed and
// moved, Ctrl+S and Save As through the file dialog, the program closed and started again, the board reopened from
// the recent files. The automation seam only queues the file dialog's answer (native choosers cannot be driven from
// WebDriver; the answer takes the dialog's own road in the host) and reads state.
import { after, describe, test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync } from "node:fs";
import path from "node:path";
import { freshHome, launch } from "./harness.mjs";

import { CTRL, SHIFT, answerNextDialog, nodesInEditor, onBoard, sceneOf, status, useEnglish, user, waitFor, waitForStatus } from "./session_helpers.mjs";

describe("document session", () => {
  const apps = [];
  after(async () => {
    for (const app of apps) await app.close();
  });

  test("new board, nodes, Ctrl+S and Save As through the dialog, restart, reopen from the recent files", async () => {
    const home = freshHome("users-path");
    const folder = path.join(home.dirs.home, "boards");
    mkdirSync(folder, { recursive: true });
    const plan = path.join(folder, "Plan.nook");
    const copy = path.join(folder, "Copy.nook");

    let app = await launch({ home });
    apps.push(app);
    let { browser } = app;
    await useEnglish(browser);
    await (await browser.$('[data-action="new"]')).click();
    await waitFor(browser, onBoard, "the new board's canvas did not start");
    const u = user(browser);
    await u.findCanvas();

    // A sticky note and an ellipse, each by its tool key and a click; then the note dragged to a new place.
    await u.chord("n");
    await u.click(200, 200);
    await u.chord("o");
    await u.click(500, 300);
    await waitFor(browser, () => window.__nookpaneTest.editor.getScene().nodes.length === 2, "the two nodes were not placed");
    await u.chord("\uE00C");
    const before = await browser.execute(nodesInEditor);
    const note = before.find((n) => n.type === "sticky");
    await u.drag(note.x + 20, note.y + 20, note.x + 120, note.y + 70);
    const placed = await browser.execute(nodesInEditor);
    const moved = placed.find((n) => n.type === "sticky");
    // Snapping may round the drop a little; the note went about 100 right and 50 down.
    assert.ok(Math.abs(moved.x - note.x - 100) <= 16 && Math.abs(moved.y - note.y - 50) <= 16, JSON.stringify({ note, moved }));

    // Ctrl+S on a board without a file asks where to save it.
    await answerNextDialog(browser, plan);
    await u.chord(CTRL, "s");
    await waitForStatus(browser, (s) => s === "Saved Plan.nook", "Ctrl+S did not save the board", 20000);
    assert.deepEqual(
      sceneOf(plan).nodes.map((n) => ({ type: n.type, x: Math.round(n.x), y: Math.round(n.y) })).sort((a, b) => a.type.localeCompare(b.type)),
      [...placed].sort((a, b) => a.type.localeCompare(b.type)),
    );
    // The board takes the name of its file.
    assert.equal(await browser.execute(() => window.__nookpaneTest.editor.getMeta().title), "Plan");

    // A second Ctrl+S has nothing to write.
    await u.chord(CTRL, "s");
    await waitForStatus(browser, (s) => s === "No changes", "a clean board was saved again", 10000);

    // Save As always asks, even for a board with a file; a cancelled dialog writes nothing.
    await answerNextDialog(browser, null);
    await u.chord(CTRL, SHIFT, "s");
    await waitForStatus(browser, (s) => /cancel/i.test(s), "a cancelled Save As was not reported", 10000);
    assert.equal(existsSync(copy), false);
    await answerNextDialog(browser, copy);
    await u.chord(CTRL, SHIFT, "s");
    await waitForStatus(browser, (s) => s === "Saved as Copy.nook", "Save As did not save the copy", 20000);
    assert.equal(sceneOf(copy).nodes.length, 2);

    // The program closes and starts again in the same home: the recent files lead back to the same board.
    await app.close();
    apps.pop();
    app = await launch({ home });
    apps.push(app);
    browser = app.browser;
    await waitFor(browser, () => !!document.querySelector(".nookpane-start-card"), "the recent boards were not offered after the restart");
    const cards = await browser.execute(() => [...document.querySelectorAll(".nookpane-start-card-name")].map((e) => e.textContent));
    assert.deepEqual(cards, ["Copy", "Plan"]);
    await (await browser.$$(".nookpane-start-card-main"))[1].click();
    await waitFor(browser, onBoard, "the recent board did not open");
    await waitFor(browser, () => window.__nookpaneTest.editor.getScene().nodes.length === 2, "the board's nodes did not arrive");
    const reopened = await browser.execute(nodesInEditor);
    assert.deepEqual(
      [...reopened].sort((a, b) => a.type.localeCompare(b.type)),
      [...placed].sort((a, b) => a.type.localeCompare(b.type)),
    );
    assert.equal(await browser.execute(status), "Opened Plan.nook");
  });
});
