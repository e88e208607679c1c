// A folder of boards as a workspace, driven as a person does: the folder dialog (its answer queued through the
// host) opens the folder, a click on one of its boards opens that board, the recent workspace's card opens the
// folder again, and the next start brings its tab back. The board screen's panel opens and renames boards.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { launch } from "./harness.mjs";
import { answerNextDialog, useEnglish, waitFor, writeStickyBoard } from "./session_helpers.mjs";

const tabTitles = () => [...document.querySelectorAll(".nookpane-tab-title")].map((e) => e.textContent);

/** The file stem of a board's recovery snapshot: FNV-1a of its slot key, then its file name made safe. */
function recoveryStem(boardPath) {
  const slot = "path:" + boardPath;
  let hash = 2166136261;
  for (let i = 0; i < slot.length; i++) hash = Math.imul(hash ^ slot.charCodeAt(i), 16777619) >>> 0;
  return hash.toString(16).padStart(8, "0") + "-" + path.basename(boardPath).replace(/[^A-Za-z0-9._-]+/g, "_").slice(-40);
}

async function recoveryFolder(browser) {
  const base = await browser.executeAsync((done) => {
    window.__nookpaneBridge.invoke("plugin:path|resolve_directory", { directory: "appLocalData" }).then(done, (e) => done(String(e)));
  });
  return path.join(base, "nookpane-recovery");
}

async function chooseMenuEntry(browser, label) {
  await (await browser.$(".nookpane-brand")).click();
  const entry = await browser.$(`//button[contains(@class, "nookpane-menu-item")][contains(., "${label}")]`);
  await entry.waitForClickable({ timeout: 30000 });
  await entry.click();
}

describe("workspace", () => {
  let app;
  let folder;
  before(async () => {
    app = await launch();
    folder = path.join(app.dirs.home, "Project");
    mkdirSync(path.join(folder, "notes"), { recursive: true });
    writeStickyBoard(path.join(folder, "Alpha.nook"), "Alpha", "alpha board", 1_700_000_000);
    writeStickyBoard(path.join(folder, "notes", "Beta.nook"), "Beta", "beta board", 1_700_100_000);
  });
  after(async () => {
    await app?.close();
  });

  test("the folder dialog opens a workspace, a board opens from its card, and its tab comes back next time", async () => {
    const { browser } = app;
    await useEnglish(browser);
    await answerNextDialog(browser, folder);
    await (await browser.$(".nookpane-start-workspace-btn")).click();
    await waitFor(browser, () => document.querySelector(".nookpane-start-brand")?.textContent === "Project", "the workspace view did not show");
    await waitFor(browser, () => document.querySelectorAll(".nookpane-start-card").length === 2, "the folder's boards were not listed");
    const names = await browser.execute(() => [...document.querySelectorAll(".nookpane-start-card-name")].map((e) => e.textContent));
    assert.deepEqual(names, ["Beta", "Alpha"]);
    // Each card draws its board's thumbnail.
    await waitFor(browser, () => document.querySelectorAll(".nookpane-start-card-thumb img").length === 2, "the boards' thumbnails did not show", 60000);

    // Leaving the workspace lists it among the recent ones; its card opens it again.
    await (await browser.$("//button[text()='Leave workspace']")).click();
    const card = await browser.$('[data-section="recent-workspaces"] .nookpane-start-card-main');
    await card.waitForClickable({ timeout: 10000 });
    assert.match(await browser.execute(() => document.querySelector(".is-workspace .nookpane-start-card-sub").textContent), /^2 boards · /);
    await card.click();
    await waitFor(browser, () => document.querySelectorAll(".nookpane-start-card-thumb img").length === 2, "the workspace did not open again from its card");

    const alphaCard = await browser.$$(".nookpane-start-card-main")[1];
    await alphaCard.click();
    await waitFor(browser, () => !!document.querySelector('.nookpane-app[data-screen="board"] .nookpane-canvas-host canvas'), "the board did not open");
    await waitFor(browser, () => window.__nookpaneTest?.editor.getScene().nodes[0]?.props.text === "alpha board", "Alpha's content did not arrive");

    const alpha = path.join(folder, "Alpha.nook");
    await waitFor(
      browser,
      () => JSON.parse(localStorage.getItem("nookpane.recentWorkspaces.v1") ?? "[]")[0]?.tabs?.length === 1,
      "the workspace did not remember its tab",
    );
    const stored = await browser.execute(() => JSON.parse(localStorage.getItem("nookpane.recentWorkspaces.v1"))[0]);
    assert.deepEqual({ tabs: stored.tabs, activePath: stored.activePath, boards: stored.boards, count: stored.count }, {
      tabs: [alpha],
      activePath: alpha,
      boards: [alpha],
      count: 2,
    });

    // The next start: the folder is still the workspace, and its tab opens by itself.
    await browser.execute(() => {
      window.__beforeReload = true;
      location.reload();
    });
    await waitFor(browser, () => window.__beforeReload !== true && !!window.__nookpaneTest, "the page did not come back");
    await waitFor(browser, () => window.__nookpaneTest?.editor.getScene().nodes[0]?.props.text === "alpha board", "the remembered tab did not come back");
    assert.deepEqual(await browser.execute(tabTitles), ["Start", "Alpha"]);
  });

  test("the board screen's workspace panel opens a board in a tab and renames its file, the tab following", async () => {
    const { browser } = app;
    await chooseMenuEntry(browser, "Workspace");
    await waitFor(browser, () => document.querySelectorAll(".nookpane-workspace .nookpane-workspace-row").length === 2, "the workspace panel did not list the boards");
    const beta = path.join(folder, "notes", "Beta.nook");
    const row = await browser.$(`.nookpane-workspace-row[data-workspace-path="${beta}"]`);
    await row.doubleClick();
    await waitFor(browser, () => window.__nookpaneTest?.editor.getScene().nodes[0]?.props.text === "beta board", "Beta did not open");
    assert.deepEqual(await browser.execute(tabTitles), ["Start", "Alpha", "Beta"]);

    // Left from an earlier run: a snapshot of unsaved work and a lock file whose program has ended.
    const snapshots = await recoveryFolder(browser);
    mkdirSync(snapshots, { recursive: true });
    const betaStem = path.join(snapshots, recoveryStem(beta));
    writeFileSync(`${betaStem}.json`, JSON.stringify({ path: beta, title: "Beta", savedAt: new Date().toISOString(), docHash: "h" }));
    writeFileSync(`${betaStem}.nook`, readFileSync(beta));
    writeFileSync(`${beta}.lock`, "4194304");

    // Away from the spot of the double click: presses there in quick succession count on as one multi-click, and
    // the driven web view can then take the right press for a third left one.
    await browser.action("pointer").move({ origin: row, x: -40, y: 0 }).down({ button: 2 }).up({ button: 2 }).perform();
    const rename = await browser.$('//div[contains(@class, "nookpane-workspace-menu")]//button[contains(., "Rename")]');
    await rename.waitForClickable({ timeout: 10000 });
    await rename.click();
    await browser.waitUntil(async () => (await browser.getAlertText().catch(() => null)) === "New file name", { timeout: 10000, timeoutMsg: "the rename prompt did not show" });
    await browser.sendAlertText("Gamma");
    await browser.acceptAlert();

    const gamma = path.join(folder, "notes", "Gamma.nook");
    await waitFor(browser, () => document.querySelectorAll(".nookpane-tab-title")[2]?.textContent === "Gamma", "the tab did not follow the renamed file");
    assert.equal(existsSync(gamma), true);
    assert.equal(existsSync(beta), false);
    await waitFor(browser, () => !!document.querySelector('.nookpane-workspace-row[data-workspace-path$="/notes/Gamma.nook"]'), "the panel did not list the renamed board");
    const stored = await browser.execute(() => JSON.parse(localStorage.getItem("nookpane.recentWorkspaces.v1"))[0]);
    assert.deepEqual({ tabs: stored.tabs, activePath: stored.activePath }, { tabs: [path.join(folder, "Alpha.nook"), gamma], activePath: gamma });
    // The snapshot and the lock follow the file: recovery offers the work under the new name, no lock is left.
    const gammaStem = path.join(snapshots, recoveryStem(gamma));
    await browser.waitUntil(async () => existsSync(`${gammaStem}.nook`) && !existsSync(`${betaStem}.json`), {
      timeout: 10000,
      timeoutMsg: "the recovery snapshot did not follow the renamed file",
    });
    assert.equal(JSON.parse(readFileSync(`${gammaStem}.json`, "utf8")).path, gamma);
    assert.deepEqual(readdirSync(snapshots).sort(), [path.basename(gammaStem) + ".json", path.basename(gammaStem) + ".nook"]);
    assert.equal(existsSync(`${beta}.lock`) || existsSync(`${gamma}.lock`), false);
    // The board on screen is the renamed file: its edits go there.
    assert.equal(await browser.execute(() => window.__nookpaneTest.editor.getScene().nodes[0].props.text), "beta board");

    // The sidebar's tab strip switches between the outline and the workspace.
    await (await browser.$('.nookpane-workspace [data-sidebar-tab="content"]')).click();
    await waitFor(browser, () => !!document.querySelector(".nookpane-outline") && !document.querySelector(".nookpane-workspace"), "the outline did not take the sidebar");
    await (await browser.$('.nookpane-outline [data-sidebar-tab="workspace"]')).click();
    await waitFor(browser, () => !!document.querySelector(".nookpane-workspace") && !document.querySelector(".nookpane-outline:not(.is-exiting)"), "the workspace tab did not bring the panel back");
  });
});
