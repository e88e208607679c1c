// PDF documents in the real program: a three-page file imported as a drop imports it (through the automation
// seam here; the drop test takes one through the window) shows its first page on the canvas through the bundled
// pdf.js worker; the bar over the selected node turns to the next page, whose text can be selected; a referenced file behind a password
// shows its placeholder and the bar's error. Pixels are read off screenshots.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { launch, showBoardThroughSeam } from "./harness.mjs";
import { canvasPixels, useEnglish } from "./session_helpers.mjs";

const fixture = (name) => path.resolve("testdata/media", name);
// The fixture's colour fields, page by page.
const RED = [204, 51, 51];
const GREEN = [51, 179, 77];
const near = (rgb, want) => !!rgb && want.every((v, i) => Math.abs(rgb[i] - v) <= 16);

describe("PDF nodes", { timeout: 240000 }, () => {
  let app;
  before(async () => {
    app = await launch();
  });
  after(async () => app?.close());

  test("import shows page one, the bar turns to page two, a locked file shows its placeholder", async () => {
    const { browser, dirs } = app;
    await useEnglish(browser);
    const locked = path.join(dirs.home, "locked.pdf");
    fs.copyFileSync(fixture("locked.pdf"), locked);
    const lockedNode = {
      id: "pdf_000000000002", type: "pdf", x: 700, y: 40, width: 300, height: 300, rotation: 0, zIndex: 500001,
      props: { assetId: "pdf_0000beef", mimeType: "application/pdf", srcPath: locked, page: 1 },
    };
    const origin = await showBoardThroughSeam(browser, { version: 1, nodes: [lockedNode] }, { title: "PDF", viewport: { x: 0, y: 0, zoom: 0.5 } });

    const b64 = fs.readFileSync(fixture("pages.pdf")).toString("base64");
    const added = await browser.executeAsync((data, done) => {
      window.__nookpaneTest.importPdf(data, "pages.pdf", 500, 700).then(done, (e) => done({ error: String(e?.message ?? e) }));
    }, b64);
    assert.equal(typeof added, "string", `import failed: ${JSON.stringify(added)}`);
    const node = await browser.execute((id) => window.__nookpaneTest.editor.getNode(id), added);
    assert.deepEqual([node.width, node.height, node.props.pageCount, node.props.page], [453, 640, 3, 1]);

    const pageStatus = (page) => browser.execute((id, p) => window.__nookpaneTest.pdfPage(id, p), node.props.assetId, page);
    await browser.waitUntil(async () => (await pageStatus(1)) === "ready:3|pg1:ready", { timeout: 30000, interval: 200, timeoutMsg: "page 1 did not render" });
    // World (500, 700) at zoom 0.5: the node's middle on the screen; a point well inside the colour field.
    const at = { x: Math.round(250 - 60), y: Math.round(350 - 60), w: 1, h: 1 };
    const colourAt = async () => [...((await canvasPixels(browser, at)) ?? [])].slice(0, 3);
    await browser.waitUntil(async () => near(await colourAt(), RED), { timeout: 20000, interval: 250, timeoutMsg: "page 1's red is not on the screen" });

    // Selecting shows no bar on the first click; a second click on the selected node does.
    const click = (p) =>
      browser.action("pointer", { parameters: { pointerType: "mouse" } }).move({ x: Math.round(origin.left + p.x), y: Math.round(origin.top + p.y), origin: "viewport" }).down({ button: 0 }).up({ button: 0 }).perform();
    await click({ x: 250, y: 350 });
    await browser.pause(400);
    await click({ x: 250, y: 350 });
    const next = await browser.$(".nookpane-pdf-bar [data-pdf-next]");
    await next.waitForDisplayed({ timeout: 10000 });
    assert.equal(await (await browser.$(".nookpane-pdf-bar .nookpane-pdf-page")).getText(), "1 / 3");
    assert.equal(await (await browser.$(".nookpane-pdf-bar [data-pdf-prev]")).isEnabled(), false);
    await next.click();
    await browser.waitUntil(async () => (await browser.execute((id) => window.__nookpaneTest.editor.getNode(id).props.page, added)) === 2, {
      timeout: 5000, interval: 100, timeoutMsg: "next did not store page 2",
    });
    await browser.waitUntil(async () => near(await colourAt(), GREEN), { timeout: 20000, interval: 250, timeoutMsg: "page 2's green is not on the screen" });
    assert.equal(await (await browser.$(".nookpane-pdf-bar .nookpane-pdf-page")).getText(), "2 / 3");

    // The page's text lies over it and a drag across it selects it.
    await browser.waitUntil(async () => (await browser.execute(() => document.querySelector(".nookpane-pdf-text span")?.textContent)) === "Page two", {
      timeout: 10000, interval: 200, timeoutMsg: "page 2's text layer did not appear",
    });
    const box = await browser.execute(() => {
      const r = document.querySelector(".nookpane-pdf-text span").getBoundingClientRect();
      return { left: r.left, right: r.right, y: r.top + r.height / 2 };
    });
    await browser.action("pointer", { parameters: { pointerType: "mouse" } })
      .move({ x: Math.round(box.left + 1), y: Math.round(box.y), origin: "viewport" }).down({ button: 0 }).pause(100)
      .move({ x: Math.round((box.left + box.right) / 2), y: Math.round(box.y), origin: "viewport", duration: 150 })
      .move({ x: Math.round(box.right - 1), y: Math.round(box.y), origin: "viewport", duration: 150 }).pause(100).up({ button: 0 }).perform();
    assert.equal(await browser.execute(() => window.getSelection().toString().trim()), "Page two");

    // The locked file stays closed: its node shows the password placeholder, and its bar says it cannot open.
    await browser.waitUntil(async () => (await browser.execute(() => window.__nookpaneTest.pdfPage("pdf_0000beef", 1))).startsWith("error:password"), {
      timeout: 20000, interval: 200, timeoutMsg: "the locked file did not end in the password state",
    });
    const labels = await browser.execute(() => window.__nookpaneTest.canvas?.labels("pdf_000000000002") ?? []);
    assert.ok(labels.includes("nookpane-pdf-label") && !labels.includes("nookpane-pdf"), `locked node shows ${labels}`);
    await click({ x: 350 + 75, y: 20 + 75 });
    await browser.pause(400);
    await click({ x: 350 + 75, y: 20 + 75 });
    const status = await browser.$(".nookpane-pdf-bar .nookpane-pdf-status");
    await status.waitForDisplayed({ timeout: 10000 });
    assert.equal(await status.getText(), "This PDF cannot be opened");
  });
});
