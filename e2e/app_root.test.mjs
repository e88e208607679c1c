// The application root in the real program: stored settings decide the theme and language of the first page,
// and they survive a restart of the program.
import { after, describe, test } from "node:test";
import assert from "node:assert/strict";
import { freshHome, launch } from "./harness.mjs";

const SETTINGS_KEY = "nookpane.app.settings.v2";

async function pageState(browser) {
  return await browser.execute(() => ({
    theme: document.documentElement.getAttribute("data-theme"),
    scheme: document.documentElement.style.getPropertyValue("color-scheme"),
    lang: document.documentElement.lang,
    background: getComputedStyle(document.documentElement).backgroundColor,
    status: document.querySelector('[data-testid="status"]')?.textContent ?? null,
  }));
}

async function storeAndReload(browser, record) {
  // The old page is marked so the wait below cannot mistake it for the reloaded one.
  await browser.execute(
    (key, text) => {
      localStorage.setItem(key, text);
      window.__beforeReload = true;
    },
    SETTINGS_KEY,
    JSON.stringify(record),
  );
  await browser.execute(() => location.reload());
  await browser.waitUntil(
    async () =>
      await browser.execute(() => window.__beforeReload !== true && document.querySelector('[data-testid="status"]') !== null),
    { timeout: 60000, interval: 100, timeoutMsg: "the page did not mount again after the reload" },
  );
}

describe("application root", () => {
  const home = freshHome("app-root");
  let app;
  after(async () => {
    await app?.close();
  });

  test("switching the stored language changes the visible texts and the page language", async () => {
    app = await launch({ home });
    await storeAndReload(app.browser, { locale: "en" });
    assert.deepEqual(
      { ...(await pageState(app.browser)), background: undefined },
      { theme: "light", scheme: "light", lang: "en", background: undefined, status: "Ready" },
    );
    await storeAndReload(app.browser, { locale: "zh-CN", theme: "dark" });
    const state = await pageState(app.browser);
    assert.equal(state.status, "就绪");
    assert.equal(state.lang, "zh-CN");
    assert.equal(state.theme, "dark");
    assert.equal(state.background, "rgb(29, 29, 29)");
  });

  test("settings survive a restart and the dark theme is on the page as it appears", async () => {
    await app.close();
    app = undefined;
    app = await launch({ home });
    const state = await pageState(app.browser);
    assert.deepEqual(state, { theme: "dark", scheme: "dark", lang: "zh-CN", background: "rgb(29, 29, 29)", status: "就绪" });
    const stored = await app.browser.execute((key) => JSON.parse(localStorage.getItem(key)), SETTINGS_KEY);
    assert.equal(stored.locale, "zh-CN");
  });
});
