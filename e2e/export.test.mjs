// Export in the real program: a board with a frame, the Export dialog opened from the brand menu as a person does,
// all frames as PNG into a folder chosen through the folder dialog, and the file checked on disk. The automation
// seam only loads the board and queues the folder dialog's answer.
import { after, describe, test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readdirSync, readFileSync } from "node:fs";
import path from "node:path";
import { freshHome, launch, showBoardThroughSeam } from "./harness.mjs";
import { answerNextDialog, useEnglish, waitFor } from "./session_helpers.mjs";

const frame = { id: "fr_plan", type: "frame", x: 0, y: 0, width: 400, height: 300, rotation: 0, zIndex: 100000, props: { title: "Plan/A" } };
const note = {
  id: "st_note", type: "sticky", x: 40, y: 40, width: 200, height: 200, rotation: 0, zIndex: 500000, parentId: "fr_plan",
  props: { text: "Inside", fillSlot: "swatch:Light Yellow" },
};

function pngSize(file) {
  const b = readFileSync(file);
  assert.equal(b.subarray(1, 4).toString("latin1"), "PNG");
  assert.equal(b.subarray(12, 16).toString("latin1"), "IHDR");
  return { width: b.readUInt32BE(16), height: b.readUInt32BE(20) };
}

describe("export", () => {
  const apps = [];
  after(async () => {
    for (const app of apps) await app.close();
  });

  test("all frames as PNG from the brand menu into a browsed folder", async () => {
    const home = freshHome("export");
    const folder = path.join(home.dirs.home, "exports");
    mkdirSync(folder, { recursive: true });
    const app = await launch({ home });
    apps.push(app);
    const { browser } = app;
    await useEnglish(browser);
    await showBoardThroughSeam(browser, { version: 1, nodes: [frame, note] }, { title: "Trip", viewport: { x: 100, y: 100, zoom: 1 } });

    await (await browser.$(".nookpane-brand")).click();
    const entry = await browser.$('//button[contains(@class, "nookpane-menu-item")][.//span[text()="Export…"]]');
    await entry.waitForDisplayed({ timeout: 5000 });
    await entry.click();
    const dialog = await browser.$("[data-export-dialog]");
    await dialog.waitForDisplayed({ timeout: 5000 });

    await (await browser.$("input[value='all-frames']")).click();
    await answerNextDialog(browser, folder);
    await (await browser.$("//button[text()='Browse']")).click();
    await waitFor(browser, () => document.querySelector("[data-export-dir]")?.value !== "", "the browsed folder did not arrive");
    await (await browser.$("[data-export-start]")).click();
    await waitFor(browser, () => !!document.querySelector("[data-export-result]"), "the export did not finish", 60000);

    const expected = path.join(folder, "Board-PlanA-01.png");
    assert.ok(existsSync(expected), `written: ${JSON.stringify(readdirSync(folder))}`);
    // The frame, its title band of 26 above it and a margin of 16 round it, at scale 1.
    assert.deepEqual(pngSize(expected), { width: 400 + 32, height: 300 + 26 + 32 });
    assert.equal(await browser.execute(() => localStorage.getItem("nookpane.export.dir.v1")), folder);
    assert.equal(await browser.execute(() => document.querySelector("[data-export-result]").textContent), "Exported 1 file(s)");

    // The same frame as a PDF page: the web view's own JPEG inside the file, at the page's size in points.
    await (await browser.$("input[value='pdf']")).click();
    await (await browser.$("[data-export-start]")).click();
    const pdfFile = path.join(folder, "Board.pdf");
    // Written to a temporary name and renamed, so the file is whole once it exists.
    await browser.waitUntil(async () => existsSync(pdfFile), { timeout: 60000, interval: 200, timeoutMsg: "the PDF was not written" });
    const pdf = readFileSync(pdfFile);
    const text = pdf.toString("latin1");
    assert.ok(text.startsWith("%PDF-1.4\n") && text.endsWith("%%EOF\n"));
    assert.match(text, /\/Count 1 \/Kids \[3 0 R\]/);
    assert.match(text, /\/MediaBox \[0 0 324 268\.5\]/);
    const image = text.indexOf("/Width 432 /Height 358 ");
    const jpeg = text.indexOf("stream\n", image) + 7;
    assert.deepEqual([...pdf.subarray(jpeg, jpeg + 3)], [0xff, 0xd8, 0xff]);
  });
});
