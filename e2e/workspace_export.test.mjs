// Batch export from the workspace panel, driven as a person does: boards picked in the panel with clicks and
// Ctrl-clicks, the folder chosen in the folder dialog (its answer queued through the host), and the files checked
// on disk. An encrypted board among them fails on its own and the others are still written.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, readdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { launch } from "./harness.mjs";
import { answerNextDialog, reloadInEnglish, waitFor, writeBoardFile } from "./session_helpers.mjs";

const frame = (id, title, x) => ({ id, type: "frame", x, y: 0, width: 300, height: 200, props: { title } });
const note = (id, parentId, x, text) => ({ id, type: "sticky", x: x + 40, y: 40, width: 120, height: 120, parentId, props: { text } });

describe("workspace export", () => {
  let app;
  let folder;
  let out;
  before(async () => {
    app = await launch();
    folder = path.join(app.dirs.home, "Plans");
    out = path.join(app.dirs.home, "exports");
    mkdirSync(path.join(folder, "old"), { recursive: true });
    mkdirSync(out, { recursive: true });
    writeBoardFile(path.join(folder, "Trip.nook"), "Trip", [
      frame("frame_000000000001", "Plan A", 0),
      note("node_000000000001", "frame_000000000001", 0, "go"),
      frame("frame_000000000002", "Plan B", 400),
      note("node_000000000002", "frame_000000000002", 400, "stay"),
    ]);
    writeBoardFile(path.join(folder, "old", "Notes.nook"), "Notes", [frame("frame_000000000003", "Only", 0)]);
    writeFileSync(path.join(folder, "Secret.nook"), Buffer.concat([Buffer.from("NOOK01"), Buffer.alloc(200)]));
  });
  after(async () => {
    await app?.close();
  });

  test("the selected boards' frames are written as pictures, past an encrypted board that cannot be", async () => {
    const { browser } = app;
    await reloadInEnglish(browser, { "nookpane.workspace.dir.v1": folder });
    await waitFor(browser, () => document.querySelectorAll(".nookpane-start-card-name").length === 3, "the workspace's boards were not listed");

    // A board opens from its card; the brand menu then shows the workspace beside it.
    const notesCard = await browser.$('//span[contains(@class, "nookpane-start-card-name")][text()="Notes"]/ancestor::*[contains(@class, "nookpane-start-card-main")]');
    await notesCard.click();
    await waitFor(browser, () => !!document.querySelector('.nookpane-app[data-screen="board"] .nookpane-canvas-host canvas'), "the board did not open");
    await (await browser.$(".nookpane-brand")).click();
    const entry = await browser.$('//button[contains(@class, "nookpane-menu-item")][contains(., "Workspace")]');
    await entry.waitForClickable({ timeout: 30000 });
    await entry.click();
    await waitFor(browser, () => document.querySelectorAll(".nookpane-workspace .nookpane-workspace-row").length === 3, "the panel did not list the boards");
    await waitFor(browser, () => document.querySelectorAll(".nookpane-workspace-thumb img").length === 2, "the panel's thumbnails did not show", 60000);
    assert.equal(await browser.execute(() => !!document.querySelector(".nookpane-workspace-row[data-workspace-path$='Secret.nook'] [title='Encrypted board']")), true);

    const row = (name) => browser.$(`.nookpane-workspace-row[data-workspace-path="${path.join(folder, name)}"]`);
    await (await row("Trip.nook")).click();
    // Ctrl held down over the pointer's click, as one input sequence.
    for (const name of ["Secret.nook", path.join("old", "Notes.nook")]) {
      const target = await row(name);
      await browser.actions([
        browser.action("key").down("\uE009").pause(20).pause(20).pause(20).up("\uE009"),
        browser.action("pointer", { parameters: { pointerType: "mouse" } }).pause(20).move({ origin: target }).down({ button: 0 }).up({ button: 0 }),
      ]);
    }
    await waitFor(browser, () => document.querySelector(".nookpane-workspace-selected")?.textContent === "3 selected", "three boards were not selected");

    await answerNextDialog(browser, out);
    await (await browser.$(".nookpane-workspace-export")).click();
    await waitFor(
      browser,
      () => document.querySelector(".nookpane-toast-text")?.textContent === "Exported 3 file(s) · 1 failed",
      "the export did not end with its count",
      60000,
    );
    assert.deepEqual(readdirSync(out).sort(), ["Notes-Only-01.png", "Trip-Plan A-01.png", "Trip-Plan B-02.png"]);
  });
});
