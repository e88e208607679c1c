// Board actions in the real program, driven as a person does: renaming the board from its title in the menu
// (the file on disk follows), protecting it with a password (a restarted program asks for it), and version
// history (a version per save, browsed from the history bar). The automation seam only queues file dialog
// answers and reads state.
import { after, describe, test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { unzipSync, zipSync } from "fflate";
import { freshHome, launch, typeText } from "./harness.mjs";
import { CTRL, answerNextDialog, onBoard, useEnglish, user, waitFor, waitForStatus } from "./session_helpers.mjs";

const enc = new TextEncoder();
const ENTER = "\uE007";

function writeBoard(file, title) {
  const note = { id: "node_000000000001", type: "sticky", x: 100, y: 100, width: 160, height: 120, rotation: 0, zIndex: 500000, props: { text: "hello" } };
  writeFileSync(
    file,
    zipSync({
      "manifest.json": enc.encode('{"boardId":"board_0123456789ab","contentHash":"","formatVersion":1}\n'),
      "meta/doc.json": enc.encode(JSON.stringify({ title, viewport: { x: 0, y: 0, zoom: 1 } }) + "\n"),
      "board/scene.json": enc.encode(JSON.stringify({ version: 1, nodes: [note] }) + "\n"),
    }),
  );
}

async function openFromStart(browser, file) {
  await answerNextDialog(browser, file);
  await (await browser.$('[data-action="open"]')).click();
  await waitFor(browser, onBoard, "the board did not open");
  await waitFor(browser, () => window.__nookpaneTest.editor.getScene().nodes.length === 1, "the board's note did not arrive");
}

// A board that has just opened may still close a menu opened over it (its first frames re-lay the chrome), so
// the menu is opened again until it stays.
async function openMenu(browser) {
  for (let attempt = 0; ; attempt++) {
    await waitFor(browser, () => !document.querySelector(".nookpane-nookpane-menu"), "the menu did not close");
    await (await browser.$(".nookpane-brand")).click();
    await waitFor(browser, () => !!document.querySelector(".nookpane-nookpane-menu:not(.is-exiting) .nookpane-menu-title"), "the menu did not open");
    await browser.pause(300);
    if (await browser.execute(() => !!document.querySelector(".nookpane-nookpane-menu:not(.is-exiting)"))) return;
    assert.ok(attempt < 3, "the menu keeps closing");
  }
}

async function chooseMenuEntry(browser, label) {
  await openMenu(browser);
  const entry = await browser.$(`//button[contains(@class, "nookpane-menu-item")][contains(., "${label}")]`);
  await entry.waitForClickable({ timeout: 30000 });
  await entry.click();
}

/** Clicks the field, selects what it holds and types over it. */
async function typeInto(browser, field, text) {
  await field.click();
  await browser.keys([CTRL, "a"]);
  await typeText(browser, text);
}

const titleInFile = (file) =>
  JSON.parse(new TextDecoder().decode(unzipSync(new Uint8Array(readFileSync(file)))["meta/doc.json"])).title;

describe("board actions", () => {
  const apps = [];
  after(async () => {
    for (const app of apps) await app.close();
  });

  test("renaming from the title renames the file beside it and refuses a name that is taken", async () => {
    const app = await launch();
    apps.push(app);
    const { browser } = app;
    const folder = path.join(app.dirs.home, "boards");
    mkdirSync(folder, { recursive: true });
    writeBoard(path.join(folder, "Plan.nook"), "Plan");
    writeFileSync(path.join(folder, "Taken.nook"), "someone else's");
    await useEnglish(browser);
    await openFromStart(browser, path.join(folder, "Plan.nook"));

    const renameTo = async (name) => {
      for (let attempt = 0; ; attempt++) {
        await openMenu(browser);
        await (await browser.$(".nookpane-menu-title")).click();
        const focused = () => document.activeElement?.classList.contains("nookpane-menu-title-input") === true;
        const ready = await browser.waitUntil(() => browser.execute(focused), { timeout: 3000, interval: 100 }).catch(() => false);
        if (ready) break;
        assert.ok(attempt < 3, "the title did not turn into a name field");
      }
      await browser.keys(name.split(""));
      await browser.keys([ENTER]);
      const dialog = await browser.$("#nookpane-rename-title");
      await dialog.waitForDisplayed();
      await (await browser.$(".nookpane-modal .nookpane-btn-primary")).click();
    };

    await renameTo("Taken");
    await waitForStatus(browser, (s) => s.includes("目标已存在：Taken.nook"), "a taken name was not refused");
    assert.equal(readFileSync(path.join(folder, "Taken.nook"), "utf8"), "someone else's");
    assert.ok(existsSync(path.join(folder, "Plan.nook")));

    await renameTo("Road/map");
    await waitForStatus(browser, (s) => s === "Renamed to Roadmap.nook", "the rename was not reported");
    assert.equal(existsSync(path.join(folder, "Plan.nook")), false);
    assert.equal(titleInFile(path.join(folder, "Roadmap.nook")), "Roadmap");
    assert.equal(await browser.execute(() => window.__nookpaneTest.editor.getMeta().title), "Roadmap");
  });

  test("a password set from the menu seals the file, and the restarted program asks for it", async () => {
    const home = freshHome("password");
    const folder = path.join(home.dirs.home, "boards");
    mkdirSync(folder, { recursive: true });
    const file = path.join(folder, "Secret.nook");
    writeBoard(file, "Secret");
    let app = await launch({ home });
    apps.push(app);
    let { browser } = app;
    await useEnglish(browser);
    await openFromStart(browser, file);

    await chooseMenuEntry(browser, "Encrypt");
    const form = await browser.$("[data-password-dialog=set]");
    await form.waitForDisplayed({ timeout: 30000 });
    const [first, second] = await browser.$$("[data-password-dialog=set] input");
    await typeInto(browser, first, "short");
    await browser.keys([ENTER]);
    await waitFor(browser, () => document.querySelector("[data-password-dialog]")?.textContent.includes("at least 8 characters"), "a short password was taken");
    await typeInto(browser, first, "correct horse");
    await typeInto(browser, second, "correct horse");
    await browser.keys([ENTER]);
    await waitForStatus(browser, (s) => s === "Saved encrypted", "the board was not sealed");
    assert.equal(readFileSync(file).subarray(0, 6).toString("latin1"), "NOOK01");
    assert.equal(readFileSync(file).includes(Buffer.from("hello")), false);

    await app.close();
    apps.pop();
    app = await launch({ home });
    apps.push(app);
    browser = app.browser;
    await waitFor(browser, () => !!document.querySelector(".nookpane-start-card"), "the recent board was not offered");
    await (await browser.$(".nookpane-start-card-main")).click();
    const unlock = await browser.$("[data-password-dialog=unlock]");
    // The restarted program reads and unseals the file before it asks: slow on a loaded machine.
    await unlock.waitForDisplayed({ timeout: 30000 });
    // The dialog focuses its field itself, but a window still starting can take the focus back: a person clicks it.
    await (await browser.$("[data-password-dialog=unlock] input")).click();
    await typeText(browser, "correct horse", { timeout: 30000 });
    await browser.keys([ENTER]);
    await waitFor(browser, onBoard, "the unlocked board did not open");
    await waitFor(browser, () => window.__nookpaneTest.editor.getScene().nodes[0]?.props.text === "hello", "the unlocked board's note did not arrive");
  });

  test("history: turned on, each save keeps a version that the bar shows again", async () => {
    const app = await launch();
    apps.push(app);
    const { browser } = app;
    const folder = path.join(app.dirs.home, "boards");
    mkdirSync(folder, { recursive: true });
    writeBoard(path.join(folder, "Log.nook"), "Log");
    await useEnglish(browser);
    await openFromStart(browser, path.join(folder, "Log.nook"));

    await chooseMenuEntry(browser, "Version history");
    await (await browser.$("[data-history=off] .nookpane-btn-primary")).click();
    await waitForStatus(browser, (s) => s === "Version history on", "history was not turned on");
    await waitFor(browser, () => document.querySelectorAll(".nookpane-history-tick").length === 1, "the first version is not listed");

    const u = user(browser);
    await u.findCanvas();
    await u.chord("n");
    await u.click(500, 350);
    await waitFor(browser, () => window.__nookpaneTest.editor.getScene().nodes.length === 2, "the second note was not placed");
    await u.chord("\uE00C");
    await u.chord(CTRL, "s");
    await waitForStatus(browser, (s) => s === "Saved Log.nook", "the board was not saved");
    const index = JSON.parse(new TextDecoder().decode(unzipSync(new Uint8Array(readFileSync(path.join(folder, "Log.nook"))))["history/index.json"]));
    assert.deepEqual(index.snapshots.map((x) => x.seq), [1, 2]);
    await waitFor(browser, () => document.querySelectorAll(".nookpane-history-tick").length === 2, "the save kept no version");

    await (await browser.$$(".nookpane-history-tick"))[0].click();
    await waitFor(browser, () => window.__nookpaneTest.editor.getScene().nodes.length === 1, "v1 was not shown");
    assert.match(await browser.execute(() => document.querySelector(".nookpane-history-badge")?.textContent), /Previewing v1/);
    await u.chord("\uE00C");
    await waitFor(browser, () => window.__nookpaneTest.editor.getScene().nodes.length === 2, "Escape did not return to the latest");
  });
});
