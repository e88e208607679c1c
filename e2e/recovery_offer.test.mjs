// Unsaved work survives the program being killed: the next start offers it on the start screen, and restoring it
// brings the work back as unsaved changes to the same file. Driven by pointer and keys; the automation seam only
// answers the file dialog and reads state.
import { after, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, readdirSync } from "node:fs";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { descendantsOf, freshHome, launch } from "./harness.mjs";
import { answerNextDialog, onBoard, sceneOf, useEnglish, user, waitFor, waitForStatus, writeBoardFile } from "./session_helpers.mjs";

const apps = [];
after(async () => {
  for (const app of apps) await app.close();
});

function boardFile(file) {
  writeBoardFile(file, "Plan", [{ id: "node_1", type: "sticky", x: 40, y: 40, width: 200, height: 200, props: { text: "kept" } }]);
}

/** Every snapshot package under the program's data folder. */
function snapshots(dataDir) {
  const found = [];
  const walk = (dir) => {
    for (const e of readdirSync(dir, { withFileTypes: true })) {
      const p = path.join(dir, e.name);
      if (e.isDirectory()) walk(p);
      else if (path.basename(dir) === "nookpane-recovery" && e.name.endsWith(".nook")) found.push(p);
    }
  };
  walk(dataDir);
  return found;
}

test("work left unsaved by a killed program is offered on the next start and restored as unsaved changes", { timeout: 180000 }, async () => {
  const home = freshHome("recovery-offer");
  const folder = path.join(home.dirs.home, "boards");
  mkdirSync(folder, { recursive: true });
  const plan = path.join(folder, "Plan.nook");
  boardFile(plan);

  const first = await launch({ home });
  apps.push(first);
  let { browser } = first;
  await useEnglish(browser);
  await answerNextDialog(browser, plan);
  await (await browser.$('[data-action="open"]')).click();
  await waitFor(browser, onBoard, "the board did not open");
  const u = user(browser);
  await u.findCanvas();
  await u.chord("n");
  await u.click(420, 320);
  await waitFor(browser, () => window.__nookpaneTest.editor.getScene().nodes.length === 2, "the note was not placed");

  // The session keeps unsaved work on a timer; wait for it to reach the disk, then kill the program outright.
  const deadline = Date.now() + 60000;
  while (snapshots(home.dirs.data).length === 0) {
    assert.ok(Date.now() < deadline, "no recovery snapshot was written");
    await sleep(500);
  }
  const [program] = descendantsOf(process.pid, "nookpane");
  assert.ok(program, "the program's process was not found");
  process.kill(program.pid, "SIGKILL");
  await first.close();
  assert.equal(sceneOf(plan).nodes.length, 1, "the file itself must still hold the saved board");

  const second = await launch({ home });
  apps.push(second);
  browser = second.browser;
  // The killed program may not have flushed the language setting; the page is set to English again.
  await useEnglish(browser);
  await waitFor(browser, () => !!document.querySelector('[data-section="recoveries"] .nookpane-start-card'), "the start screen did not offer the work");
  const name = await browser.execute(() => document.querySelector('[data-section="recoveries"] .nookpane-start-card-name').textContent);
  assert.equal(name, "Plan");
  await (await browser.$('[data-section="recoveries"] .nookpane-start-card-main')).click();
  await waitFor(browser, onBoard, "the restored board did not open");
  await waitForStatus(browser, (s) => s === "Restored unsaved changes · Plan.nook", "the restore was not reported");
  assert.equal(await browser.execute(() => window.__nookpaneTest.editor.getScene().nodes.length), 2);
  // Unsaved: the tab carries the mark, and the file is untouched until the user saves.
  await waitFor(browser, () => !!document.querySelector(".nookpane-tab-dirty"), "the restored board is not marked unsaved");
  assert.equal(sceneOf(plan).nodes.length, 1);
});
