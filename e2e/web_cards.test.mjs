// Web cards as a person uses them: added from the left toolbar with the address of a page served on loopback,
// the page shown live in the card's frame, the card entered with a double click and left with Escape, and the
// wheel over it zooming the board.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import http from "node:http";
import { launch, showBoardThroughSeam, typeText } from "./harness.mjs";
import { setTimeout as sleep } from "node:timers/promises";

const EMPTY = { version: 1, nodes: [] };
const META = { title: "Web cards", viewport: { x: 0, y: 0, zoom: 1 } };

async function until(fn, what, ms) {
  const deadline = Date.now() + ms;
  while (!(await fn())) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

describe("web cards", () => {
  let app;
  let server;
  let requests = [];
  let base = "";
  before(async () => {
    server = http.createServer((req, res) => {
      requests.push(req.url);
      res.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
      res.end("<!doctype html><title>Loopback page</title><h1 id='greeting'>Hello from loopback</h1>");
    });
    await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
    base = `http://127.0.0.1:${server.address().port}`;
    app = await launch();
    await showBoardThroughSeam(app.browser, EMPTY, META);
  });
  after(async () => {
    await app?.close();
    server?.close();
  });

  const card = () => app.browser.execute(() => {
    const el = document.querySelector("[data-web-card]");
    if (!el) return null;
    const r = el.getBoundingClientRect();
    return { interactive: el.classList.contains("is-interactive"), src: el.querySelector("iframe")?.getAttribute("src") ?? null, x: r.x, y: r.y, w: r.width, h: r.height };
  });

  test("a typed address becomes a card that shows the live page", async () => {
    const { browser } = app;
    await (await browser.$("[data-nookpane-web-tool]")).click();
    await (await browser.$(".nookpane-web-menu input")).waitForDisplayed({ timeout: 5000 });
    await typeText(browser, `${base}/page`);
    await browser.keys(["Enter"]);
    await until(async () => (await card())?.src === `${base}/page`, "a card framing the page", 10000);
    // The frame loads the page once more right after its first load.
    await until(async () => requests.filter((r) => r === "/page").length >= 2, "the page requested by the card's frame", 10000);
    await browser.pause(300);
    const frame = await browser.$("[data-web-card] iframe");
    await browser.switchToFrame(frame);
    const heading = await browser.$("#greeting");
    await heading.waitForExist({ timeout: 10000 });
    assert.equal(await heading.getText(), "Hello from loopback");
    await browser.switchToParentFrame();
  });

  test("a double click enters the page and Escape leaves it; the wheel over the card zooms the board", async () => {
    const { browser } = app;
    const c = await card();
    const at = { x: Math.round(c.x + c.w / 2), y: Math.round(c.y + c.h / 2) };
    await browser.action("pointer", { parameters: { pointerType: "mouse" } })
      .move({ ...at, origin: "viewport" })
      .down({ button: 0 }).up({ button: 0 }).pause(60).down({ button: 0 }).up({ button: 0 })
      .perform();
    await until(async () => (await card()).interactive, "the card in interactive mode", 5000);
    await browser.action("pointer", { parameters: { pointerType: "mouse" } }).move({ x: at.x, y: Math.round(c.y + 200), origin: "viewport" }).perform();
    await browser.execute(() => document.activeElement?.blur?.());
    await browser.keys(["Escape"]);
    await until(async () => !(await card()).interactive, "interactive mode to end", 5000);

    const zoom = () => browser.execute(() => window.__nookpaneTest.editor.getMeta().viewport.zoom);
    const before = await zoom();

    await browser.action("wheel").scroll({ x: at.x, y: Math.round(c.y + c.h * 0.75), deltaX: 0, deltaY: -120, origin: "viewport" }).perform();
    await until(async () => (await zoom()) > before, "the board to zoom in", 5000);
  });
});
