// Local files handed to the desktop: a double click on a file link opens the first of its paths that exists with
// the desktop's default program, and "Show in folder" on a recent board asks the file manager to show it, or opens
// its folder when no file manager answers. The desktop's programs are our own: a handler script found by GIO
// through the XDG folders, and a file manager on the test's session bus.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { fileURLToPath } from "node:url";
import { fakeDefaultProgram, freshHome, launch, showBoardThroughSeam } from "./harness.mjs";
import { reloadWithRecent, waitFor, waitForStatus, writeStickyBoard } from "./session_helpers.mjs";

// A handler may be given a file's address or its path; both are kept as paths.
const lines = (file) =>
  existsSync(file)
    ? readFileSync(file, "utf8").split("\n").filter(Boolean).map((line) => (line.startsWith("file:") ? fileURLToPath(line) : line))
    : [];

async function until(check, what, ms = 15000) {
  const deadline = Date.now() + ms;
  while (!check()) {
    if (Date.now() > deadline) throw new Error(`${what} within ${ms} ms`);
    await sleep(100);
  }
}

/** Starts the fake file manager; resolves once it owns its name on the bus. */
function startFileManager(log) {
  const child = spawn(path.resolve("e2e/file_manager.py"), [log], { stdio: ["ignore", "pipe", "inherit"] });
  return new Promise((resolve, reject) => {
    child.stdout.on("data", (chunk) => String(chunk).includes("ready") && resolve(child));
    child.on("exit", (code) => reject(new Error(`the file manager ended with ${code}`)));
  });
}

describe("local paths", () => {
  let app;
  let home;
  let handled; // what the default-program handler was given, one a line
  before(async () => {
    home = freshHome("local-paths");
    handled = fakeDefaultProgram(home, ["text/plain", "inode/directory"]);
    // A loaded machine can stretch a double click past the desktop's default time.
    mkdirSync(path.join(home.dirs.config, "gtk-3.0"), { recursive: true });
    writeFileSync(path.join(home.dirs.config, "gtk-3.0", "settings.ini"), "[Settings]\ngtk-double-click-time=1500\n");
    app = await launch({ home });
  });
  after(async () => {
    await app?.close();
  });

  test("Show in folder asks the file manager to show the board, else opens its folder", async () => {
    const { browser } = app;
    const folder = path.join(home.dirs.home, "boards");
    mkdirSync(folder, { recursive: true });
    const plan = path.join(folder, "Plan.nook");
    writeStickyBoard(plan, "Plan", "plan");
    // Each round starts on a fresh page: after one card menu, the driven web view can report the next secondary
    // press on a card as a primary one, which opens the board.
    const showInFolder = async () => {
      await reloadWithRecent(browser, [{ path: plan, title: "Plan", openedAt: "2026-03-01T10:00:00.000Z" }]);
      await waitFor(browser, () => !!document.querySelector(".nookpane-start-card-main"), "the recent board was not listed");
      const card = await browser.$(".nookpane-start-card-main");
      await browser.action("pointer").move({ origin: card }).down({ button: 2 }).up({ button: 2 }).perform();
      await waitFor(browser, () => !!document.querySelector('.nookpane-start-menu[role="menu"]'), "the card menu did not open");
      const item = await browser.$('//*[contains(@class, "nookpane-start-menu-item")][contains(., "Show in folder")]');
      await browser.action("pointer").move({ origin: item }).down({ button: 0 }).up({ button: 0 }).perform();
      await waitFor(browser, () => !document.querySelector(".nookpane-start-menu"), "the card menu stayed open");
    };

    const shown = path.join(home.dirs.home, "shown.txt");
    const fileManager = await startFileManager(shown);
    try {
      await showInFolder();
      await until(() => lines(shown).length > 0, "the file manager was not asked");
      assert.deepEqual(lines(shown), [plan]);
    } finally {
      fileManager.kill();
    }
    await new Promise((resolve) => (fileManager.exitCode !== null ? resolve() : fileManager.once("exit", resolve)));

    await showInFolder();
    await until(() => lines(handled).length > 0, "the folder was not opened");
    assert.deepEqual(lines(handled), [folder]);
    assert.deepEqual(lines(shown), [plan]);
  });

  test("a double click on a file link opens the first of its paths that exists with the default program", async () => {
    const { browser } = app;
    const report = path.join(home.dirs.home, "docs", "report.txt");
    mkdirSync(path.dirname(report), { recursive: true });
    writeFileSync(report, "figures");
    const gone = path.join(home.dirs.home, "old", "report.txt");
    const before = lines(handled).length;
    const link = {
      id: "file_000000000001", type: "fileLink", x: 100, y: 100, width: 240, height: 64, rotation: 0, zIndex: 1,
      props: { path: gone, paths: [gone, report], name: "report.txt" },
    };
    const origin = await showBoardThroughSeam(browser, { version: 1, nodes: [link] }, { title: "Links", viewport: { x: 0, y: 0, zoom: 1 } });
    const at = { x: Math.round(origin.left + 220), y: Math.round(origin.top + 132), origin: "viewport" };
    await browser.action("pointer", { parameters: { pointerType: "mouse" } })
      .move(at).down({ button: 0 }).up({ button: 0 }).pause(40).down({ button: 0 }).up({ button: 0 }).perform();
    await waitForStatus(browser, (s) => s === "Opened report.txt", "the file link's file was not reported opened");
    await until(() => lines(handled).length > before, "the default program was not started");
    assert.deepEqual(lines(handled).slice(before), [report]);
  });
});
