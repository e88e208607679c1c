// "Check for updates…" from the brand menu against an update feed of our own on the loopback interface: the
// answer the user sees for no update, a failed check and an offer, and turning the offer down.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import http from "node:http";
import { launch } from "./harness.mjs";

async function waitFor(browser, fn, what, timeout = 20000) {
  await browser.waitUntil(async () => await browser.execute(fn), { timeout, interval: 100, timeoutMsg: what });
}

describe("update check", () => {
  let app;
  let feed;
  let answer = { status: 204, body: "" };
  let asked = 0;

  before(async () => {
    feed = http.createServer((req, res) => {
      asked++;
      res.writeHead(answer.status, { "Content-Type": "application/json" });
      res.end(answer.body);
    });
    await new Promise((resolve) => feed.listen(0, "127.0.0.1", resolve));
    app = await launch({ env: { NOOKPANE_UPDATE_ENDPOINT: `http://127.0.0.1:${feed.address().port}/latest.json` } });
    await app.browser.execute(() => localStorage.setItem("nookpane.app.settings.v2", JSON.stringify({ locale: "en" })));
    // The quiet check after start-up must be over before a check by hand, which would otherwise be dropped.
    await app.browser.waitUntil(async () => asked > 0, { timeout: 30000, interval: 100, timeoutMsg: "the quiet check did not ask the feed" });
    await waitFor(app.browser, () => !document.querySelector(".nookpane-update-dialog"), "no offer after the quiet check");
  });
  after(async () => {
    await app?.close();
    feed?.close();
  });

  async function checkByHand(browser) {
    await (await browser.$(".nookpane-brand")).click();
    const entry = await browser.$('//button[contains(@class, "nookpane-menu-item")][.//span[text()="Check for updates…"]]');
    await entry.waitForDisplayed({ timeout: 5000 });
    await entry.click();
  }
  const toastText = () => document.querySelector(".nookpane-toast-text")?.textContent ?? "";

  test("no newer version and a broken feed are both told", async () => {
    const { browser } = app;
    await checkByHand(browser);
    await waitFor(browser, () => (document.querySelector(".nookpane-toast-text")?.textContent ?? "") === "You are on the latest version", "no 'latest version' toast");

    answer = { status: 200, body: "<html>not a feed</html>" };
    await checkByHand(browser);
    await waitFor(browser, () => (document.querySelector(".nookpane-toast-text")?.textContent ?? "") === "Update check failed", "no 'check failed' toast");
    assert.equal(await browser.execute(toastText), "Update check failed");
  });

  test("an offer shows the versions and notes; this copy is portable, so it offers the release page, and Later turns it down", async () => {
    const { browser } = app;
    const platform = process.arch === "arm64" ? "linux-aarch64" : "linux-x86_64";
    answer = {
      status: 200,
      body: JSON.stringify({
        version: "9.9.9",
        notes: "Boards open faster",
        platforms: { [platform]: { url: "https://updates.example.org/nookpane", signature: "c2ln" } },
      }),
    };
    await checkByHand(browser);
    await waitFor(browser, () => !!document.querySelector(".nookpane-update-dialog"), "the update dialog did not open");
    const shown = await browser.execute(() => ({
      versions: document.querySelector(".nookpane-update-versions")?.textContent,
      notes: document.querySelector("[data-update-notes]")?.textContent,
      hint: !!document.querySelector(".nookpane-update-hint"),
      buttons: [...document.querySelectorAll(".nookpane-update-actions button")].map((b) => b.textContent),
    }));
    assert.deepEqual(shown, {
      versions: "v0.2.3 → v9.9.9",
      notes: "Boards open faster",
      hint: true,
      buttons: ["Later", "Open release page"],
    });
    await (await browser.$('//div[contains(@class, "nookpane-update-actions")]/button[text()="Later"]')).click();
    await waitFor(browser, () => !document.querySelector(".nookpane-update-dialog"), "Later did not close the dialog");
    assert.equal(await browser.execute(() => localStorage.getItem("nookpane.update.skipped.v1")), "9.9.9");
  });
});
