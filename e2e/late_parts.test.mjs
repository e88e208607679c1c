// Start-up in the real program: the parts the home screen does not show (the canvas, the board files) arrive on
// their own after the first paint, and a board opened before they have arrived still shows its canvas, with no
// error on the console.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { launch } from "./harness.mjs";

const STICKY = "sticky_000000000001";
const SCENE = {
  version: 1,
  nodes: [
    { id: STICKY, type: "sticky", x: 0, y: 0, width: 200, height: 200, rotation: 0, zIndex: 500001, props: { text: "Late", fill: "#FFE84A", fontSize: "auto" } },
  ],
};

const loadedParts = (browser) => browser.execute(() => window.__nookpaneLateParts?.() ?? null);

// Errors from here on: console.error, uncaught errors and unhandled rejections, kept on the page.
function watchErrors(browser) {
  return browser.execute(() => {
    const seen = (window.__pageErrors = []);
    const original = console.error.bind(console);
    console.error = (...args) => {
      seen.push(args.map(String).join(" "));
      original(...args);
    };
    window.addEventListener("error", (e) => seen.push(`error: ${e.message}`));
    window.addEventListener("unhandledrejection", (e) => seen.push(`rejection: ${String(e.reason)}`));
  });
}

describe("late-loaded parts", () => {
  let app;
  before(async () => {
    app = await launch();
  });
  after(async () => {
    await app?.close();
  });

  test("arrive after the first paint with no board open", async () => {
    await app.browser.waitUntil(
      async () => {
        const parts = await loadedParts(app.browser);
        return parts !== null && parts.includes("canvas") && parts.includes("board files");
      },
      { timeout: 20000, interval: 100, timeoutMsg: "the late parts did not arrive after the first paint" },
    );
    assert.equal(await app.browser.execute(() => document.querySelector(".nookpane-canvas-host")), null);
  });

  test("a board opened before they arrive shows its canvas, with no error on the console", async () => {
    const address = new URL(await app.browser.getUrl());
    address.search = "?late-parts-on-demand";
    await app.browser.url(address.href);
    await app.browser.waitUntil(async () => (await loadedParts(app.browser)) !== null, {
      timeout: 15000, interval: 100, timeoutMsg: "the page did not start again",
    });
    assert.deepEqual(await loadedParts(app.browser), [], "a late part arrived before anything needed it");
    await watchErrors(app.browser);

    await app.browser.execute((text) => {
      window.__nookpaneTest.editor.load(JSON.parse(text), { title: "Late", viewport: { x: 20, y: 20, zoom: 1 } });
      window.__nookpaneTest.showBoard?.();
    }, JSON.stringify(SCENE));
    await app.browser.waitUntil(
      async () =>
        await app.browser.execute(
          (id) => !!document.querySelector(".nookpane-canvas-host canvas") && (window.__nookpaneTest.canvas?.labels(id)?.length ?? 0) > 0,
          STICKY,
        ),
      { timeout: 30000, interval: 100, timeoutMsg: "the canvas did not show the board" },
    );
    assert.ok((await loadedParts(app.browser)).includes("canvas"));
    assert.deepEqual(await app.browser.execute(() => window.__pageErrors), []);
  });
});
