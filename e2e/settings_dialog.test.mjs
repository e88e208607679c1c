// The settings dialog in the real program, used as a person does: opened from the top bar with the pointer, a
// theme chosen that stays after a restart, and a shortcut rebound with real key presses that then drives the
// board.
import { after, describe, test } from "node:test";
import assert from "node:assert/strict";
import { freshHome, launch, showBoardThroughSeam } from "./harness.mjs";

const SETTINGS_KEY = "nookpane.app.settings.v2";

async function pressKey(browser, key) {
  await browser.action("key").down(key).up(key).perform();
}

async function dialogOpen(browser) {
  return await browser.execute(() => document.querySelector(".nookpane-settings-shell") !== null);
}

async function openSettings(browser, section) {
  await (await browser.$(".nookpane-topbar-settings")).click();
  await browser.waitUntil(() => dialogOpen(browser), { timeout: 10000, interval: 50, timeoutMsg: "the settings did not open" });
  await (await browser.$(`[data-settings-nav="${section}"]`)).click();
  await browser.waitUntil(
    async () => await browser.execute((id) => !!document.querySelector(`[data-settings-section="${id}"]`), section),
    { timeout: 5000, interval: 50, timeoutMsg: `the ${section} section did not show` },
  );
}

async function closedByEscape(browser) {
  await pressKey(browser, "\uE00C");
  await browser.waitUntil(async () => !(await dialogOpen(browser)), { timeout: 5000, interval: 50, timeoutMsg: "Escape did not close the settings" });
}

async function pageTheme(browser) {
  return await browser.execute(() => ({
    theme: document.documentElement.getAttribute("data-theme"),
    background: getComputedStyle(document.documentElement).backgroundColor,
  }));
}

describe("settings dialog", () => {
  const home = freshHome("settings");
  let app;
  after(async () => {
    await app?.close();
  });

  test("the dark theme chosen in the settings is applied at once and survives a restart", async () => {
    app = await launch({ home });
    const { browser } = app;
    assert.equal((await pageTheme(browser)).theme, "light");
    await openSettings(browser, "appearance");
    await (await browser.$('[data-settings-theme="dark"]')).click();
    await browser.waitUntil(async () => (await pageTheme(browser)).theme === "dark", {
      timeout: 5000, interval: 50, timeoutMsg: "the dark theme was not applied",
    });
    await closedByEscape(browser);

    await app.close();
    app = undefined;
    app = await launch({ home });
    assert.deepEqual(await pageTheme(app.browser), { theme: "dark", background: "rgb(29, 29, 29)" });
    const stored = await app.browser.execute((key) => JSON.parse(localStorage.getItem(key)), SETTINGS_KEY);
    assert.equal(stored.theme, "dark");
  });

  test("a shortcut recorded in the keyboard section drives the board, and Escape while recording only stops it", async () => {
    const { browser } = app;
    await showBoardThroughSeam(browser, { version: 1, nodes: [] }, { title: "Keys", viewport: { x: 0, y: 0, zoom: 1 } });
    await openSettings(browser, "keyboard");
    const chord = await browser.$('[data-shortcut-id="tool.text"] .nookpane-settings-chord');
    await chord.click();
    await pressKey(browser, "\uE00C");
    assert.equal(await dialogOpen(browser), true, "Escape while recording closed the dialog");
    assert.equal(await chord.getText(), "T");

    await chord.click();
    await pressKey(browser, "j");
    await browser.waitUntil(async () => (await chord.getText()) === "J", { timeout: 5000, interval: 50, timeoutMsg: "J was not recorded" });
    await closedByEscape(browser);

    const textActive = () => browser.execute(() => document.querySelector('[data-tool-button="text"]')?.getAttribute("aria-pressed") === "true");
    assert.equal(await textActive(), false);
    await pressKey(browser, "j");
    await browser.waitUntil(textActive, { timeout: 5000, interval: 50, timeoutMsg: "J did not choose the text tool" });
  });
});
