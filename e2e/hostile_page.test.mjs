// A hostile board and a page that tries to leave, against the real program: font names that carry markup stay
// data (the page stays ours and nothing reaches a server of the test's own), and neither a new window nor a
// top-level link to a web address takes the window away from the program.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import http from "node:http";
import { setTimeout as sleep } from "node:timers/promises";
import { launch, showBoardThroughSeam } from "./harness.mjs";

const APP = "nookpane://localhost/";

async function loadBoard(browser, scene) {
  await showBoardThroughSeam(browser, scene, { title: "Hostile", viewport: { x: 0, y: 0, zoom: 1 } });
}

async function stillOurs(browser) {
  assert.ok((await browser.getUrl()).startsWith(APP), `the window left the program: ${await browser.getUrl()}`);
  assert.equal(await browser.execute(() => typeof window.__nookpaneBridge?.invoke), "function");
  assert.equal((await browser.getWindowHandles()).length, 1);
}

describe("hostile board content and a page that tries to leave", () => {
  let app;
  let server;
  let base;
  const requests = [];

  before(async () => {
    server = http.createServer((req, res) => {
      requests.push(req.url);
      res.writeHead(200, { "content-type": "text/html" });
      res.end("<!doctype html><h1>remote page</h1>");
    });
    await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
    base = `http://127.0.0.1:${server.address().port}`;
    app = await launch();
  });

  after(async () => {
    await app?.close();
    await new Promise((resolve) => server?.close(resolve));
  });

  test("font names carrying markup fall back to the default stack: no remote page, no request", async () => {
    const payloads = [
      `x}</style><meta http-equiv="refresh" content="0;url=${base}/refresh"><style>`,
      `x}</style><img src="${base}/img"><style>`,
      `x}</style><svg><image href="${base}/svg"/></svg><style>`,
    ];
    const nodes = [];
    payloads.forEach((fontFamily, i) => {
      const y = i * 300;
      const id = (n) => n.toString(16).padStart(12, "0");
      nodes.push({ id: `sticky_${id(3 * i)}`, type: "sticky", x: 0, y, width: 200, height: 200, rotation: 0, zIndex: 500000 + 3 * i,
        props: { text: "note", fill: "#FFE84A", fontFamily } });
      nodes.push({ id: `shape_${id(3 * i + 1)}`, type: "shape", x: 260, y, width: 160, height: 100, rotation: 0, zIndex: 500001 + 3 * i,
        props: { kind: "rect", text: "shape", fill: "#E3F2FD", stroke: "#1E88E5", strokeWidth: 2, fontFamily } });
      nodes.push({ id: `text_${id(3 * i + 2)}`, type: "text", x: 480, y, width: 240, height: 80, rotation: 0, zIndex: 500002 + 3 * i,
        props: { text: "text", fontSize: 24, fontFamily } });
    });
    await loadBoard(app.browser, { version: 1, nodes });
    // Time for a refresh of zero seconds, an image load and a re-render to happen if anything let them through.
    await sleep(3000);
    await stillOurs(app.browser);
    assert.deepEqual(requests, []);
  });

  test("window.open and a top-level link to a web address leave the window where it is", async () => {
    const { browser } = app;
    await browser.execute((url) => window.open(url, "_blank"), `${base}/opened`);
    await sleep(1000);
    await stillOurs(browser);

    // The seam only puts the link on the page; the pointer clicks it as a person would.
    await browser.execute((url) => {
      const a = document.createElement("a");
      a.id = "hostile-link";
      a.href = url;
      a.textContent = "a web address";
      Object.assign(a.style, { position: "fixed", left: "40px", top: "40px", zIndex: "2147483647", background: "#fff", padding: "8px" });
      document.body.appendChild(a);
    }, `${base}/link`);
    await (await browser.$("#hostile-link")).click();
    await sleep(2000);
    await stillOurs(browser);
    assert.equal(await browser.execute(() => !!document.getElementById("hostile-link")), true, "the page was replaced");
  });
});
