// Two running instances of the real program on one session bus, driven by pointer and key actions: a save in one
// reloads the same board in the other while it has no changes of its own, and asks once it has.
import { after, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import path from "node:path";
import { freshHome, launch } from "./harness.mjs";
import { CTRL, answerNextDialog, onBoard, useEnglish, user, waitFor, waitForStatus } from "./session_helpers.mjs";

describe("board sync between instances", () => {
  const apps = [];
  after(async () => {
    for (const app of apps) await app.close();
  });

  test("two running instances: saving in one reloads the board in the other, or asks when it has changes", async () => {
    const home = freshHome("two-instances");
    const folder = path.join(home.dirs.home, "boards");
    mkdirSync(folder, { recursive: true });
    const board = path.join(folder, "Shared.nook");

    const first = await launch({ home });
    apps.push(first);
    await useEnglish(first.browser);
    await (await first.browser.$('[data-action="new"]')).click();
    await waitFor(first.browser, onBoard, "the first instance's canvas did not start");
    const a = user(first.browser);
    await a.findCanvas();
    await a.chord("n");
    await a.click(200, 200);
    await answerNextDialog(first.browser, board);
    await a.chord(CTRL, "s");
    await waitForStatus(first.browser, (s) => s === "Saved Shared.nook", "the first instance did not save", 20000);

    // The second instance has its own profile folder but the same session bus; it opens the file from the dialog.
    const second = await launch({ home: freshHome("second") });
    apps.push(second);
    await useEnglish(second.browser);
    await answerNextDialog(second.browser, board);
    await (await second.browser.$('[data-action="open"]')).click();
    await waitFor(second.browser, onBoard, "the second instance did not open the board");
    await waitFor(second.browser, () => window.__nookpaneTest.editor.getScene().nodes.length === 1, "the board did not arrive in the second instance");

    // A clean board in the other instance follows the save at once.
    await a.chord("o");
    await a.click(500, 300);
    await waitFor(first.browser, () => window.__nookpaneTest.editor.getScene().nodes.length === 2, "the first instance's shape was not placed");
    await a.chord(CTRL, "s");
    await waitForStatus(first.browser, (s) => s === "Saved Shared.nook", "the first instance did not save again", 20000);
    await waitFor(second.browser, () => window.__nookpaneTest.editor.getScene().nodes.length === 2, "the second instance did not reload the saved board", 20000);
    await waitForStatus(second.browser, (s) => s === "Reloaded Shared.nook", "the reload was not reported", 10000);

    // With changes of its own the other instance asks instead of reloading.
    const b = user(second.browser);
    await b.findCanvas();
    await b.chord("n");
    await b.click(300, 500);
    await waitFor(second.browser, () => window.__nookpaneTest.editor.getScene().nodes.length === 3, "the second instance's note was not placed");
    await a.chord("n");
    await a.click(700, 200);
    await waitFor(first.browser, () => window.__nookpaneTest.editor.getScene().nodes.length === 3, "the first instance's second note was not placed");
    await a.chord(CTRL, "s");
    await waitForStatus(first.browser, (s) => s === "Saved Shared.nook", "the first instance did not save a third time", 20000);
    await waitFor(second.browser, () => !!document.getElementById("nookpane-disk-changed-title"), "the second instance did not ask about the change on disk", 20000);
    assert.equal(await second.browser.execute(() => window.__nookpaneTest.editor.getScene().nodes.length), 3);
  });
});
