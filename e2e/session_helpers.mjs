// Helpers of the document-session tests: a person's pointer and keys on the canvas, the status line, and the file
// dialog's next answer queued through the host (only under the harness's automation mode).
import assert from "node:assert/strict";
import { readFileSync, utimesSync, writeFileSync } from "node:fs";
import { unzipSync, zipSync } from "fflate";
import { chord } from "./harness.mjs";

export const CTRL = "\uE009";
export const SHIFT = "\uE008";

export async function waitFor(browser, fn, what, timeout = 30000) {
  try {
    await browser.waitUntil(async () => await browser.execute(fn), { timeout, interval: 100, timeoutMsg: what });
  } catch (error) {
    const line = await browser.execute(status).catch(() => "?");
    throw new Error(`${error.message} (status: ${JSON.stringify(line)})`);
  }
}

// The status line as the window set it: on the board screen the top bar shows it only inside its menu.
export const status = () => window.__nookpaneTest?.status ?? document.querySelector('[data-testid="status"]')?.textContent ?? "";

/** Waits until the status line passes `test`; answers it. */
export async function waitForStatus(browser, test, what, timeout = 20000) {
  let last = "";
  await browser.waitUntil(
    async () => {
      last = await browser.execute(status);
      return test(last);
    },
    { timeout, interval: 100, timeoutMsg: `${what} (status: ${JSON.stringify(last)})` },
  );
  return last;
}
export const onBoard = () => !!document.querySelector(".nookpane-canvas-host canvas") && !!window.__nookpaneTest?.canvas;

export async function useEnglish(browser) {
  await browser.execute(() => {
    localStorage.setItem("nookpane.app.settings.v2", JSON.stringify({ locale: "en" }));
    window.__beforeReload = true;
    location.reload();
  });
  await waitFor(browser, () => window.__beforeReload !== true && !!document.querySelector(".nookpane-start"), "the start screen did not come back");
}

/** The next file dialog answers `answer` (a path, or null for Cancel). */
export async function answerNextDialog(browser, answer) {
  const r = await browser.executeAsync((a, done) => {
    window.__nookpaneBridge.invoke("plugin:dialog|automation_answer", { answer: a }).then(
      () => done("ok"),
      (e) => done(String(e?.message ?? e)),
    );
  }, answer);
  assert.equal(r, "ok");
}

export function user(browser) {
  let origin = { left: 0, top: 0 };
  const at = (x, y) => ({ x: Math.round(origin.left + x), y: Math.round(origin.top + y), origin: "viewport" });
  return {
    async findCanvas() {
      origin = await browser.execute(() => {
        const r = document.querySelector(".nookpane-board-canvas").getBoundingClientRect();
        return { left: r.left, top: r.top };
      });
    },
    click: (x, y) => browser.action("pointer", { parameters: { pointerType: "mouse" } }).move(at(x, y)).down({ button: 0 }).up({ button: 0 }).perform(),
    drag: (x1, y1, x2, y2) =>
      browser
        .action("pointer", { parameters: { pointerType: "mouse" } })
        .move(at(x1, y1))
        .down({ button: 0 })
        .move({ ...at((x1 + x2) / 2, (y1 + y2) / 2), duration: 100 })
        .move({ ...at(x2, y2), duration: 100 })
        .up({ button: 0 })
        .perform(),
    chord: (...keys) => chord(browser, ...keys),
  };
}

/** Reloads the page in English with `stored` (key → text) in its local storage; resolves once the new page runs. */
export async function reloadInEnglish(browser, stored) {
  await browser.execute((entries) => {
    localStorage.setItem("nookpane.app.settings.v2", JSON.stringify({ locale: "en" }));
    for (const [key, text] of Object.entries(entries)) localStorage.setItem(key, text);
    // The old page is marked so the wait below cannot mistake it for the reloaded one.
    window.__beforeReload = true;
    location.reload();
  }, stored);
  await waitFor(browser, () => window.__beforeReload !== true, "the page did not come back after the reload");
}

/** Reloads the page in English with `list` as the recent boards; resolves once the start screen is back. */
export async function reloadWithRecent(browser, list) {
  await reloadInEnglish(browser, { "nookpane.recentFiles": JSON.stringify(list) });
  await waitFor(browser, () => !!document.querySelector(".nookpane-start"), "the start screen did not come back after the reload");
}

/** Writes a plain board package with that title and those nodes. */
export function writeBoardFile(file, title, nodes) {
  const enc = new TextEncoder();
  writeFileSync(
    file,
    zipSync({
      "manifest.json": enc.encode('{"boardId":"board_0123456789ab","contentHash":"","formatVersion":1}\n'),
      "meta/doc.json": enc.encode(JSON.stringify({ title, viewport: { x: 0, y: 0, zoom: 1 } })),
      "board/scene.json": enc.encode(JSON.stringify({ version: 1, nodes })),
    }),
  );
}

/** Writes a board file holding one sticky note with `text`; `mtimeSec` sets its modification time. */
export function writeStickyBoard(file, title, text, mtimeSec) {
  writeBoardFile(file, title, [{ id: "node_1", type: "sticky", x: 40, y: 40, width: 200, height: 200, props: { text } }]);
  if (mtimeSec) utimesSync(file, mtimeSec, mtimeSec);
}

export function sceneOf(file) {
  const entries = unzipSync(new Uint8Array(readFileSync(file)));
  return JSON.parse(new TextDecoder().decode(entries["board/scene.json"]));
}

export const nodesInEditor = () =>
  window.__nookpaneTest.editor.getScene().nodes.map((n) => ({ type: n.type, x: Math.round(n.x), y: Math.round(n.y) }));

// RGBA bytes of a rectangle of the canvas (CSS pixels from its top left) as the window shows it, read off a
// screenshot: what the web view composited, not what the renderer believes it drew.
export async function canvasPixels(browser, rect) {
  const png = await browser.takeScreenshot();
  const b64 = await browser.executeAsync(
    (shot, box, done) => {
      const r = document.querySelector(".nookpane-canvas-host canvas").getBoundingClientRect();
      const img = new Image();
      img.onload = () => {
        const k = img.width / window.innerWidth;
        const c = document.createElement("canvas");
        c.width = img.width;
        c.height = img.height;
        const g = c.getContext("2d");
        g.drawImage(img, 0, 0);
        const w = Math.max(1, Math.round(box.w * k));
        const h = Math.max(1, Math.round(box.h * k));
        const data = g.getImageData(Math.round((r.left + box.x) * k), Math.round((r.top + box.y) * k), w, h).data;
        let bytes = "";
        for (let i = 0; i < data.length; i++) bytes += String.fromCharCode(data[i]);
        done(btoa(bytes));
      };
      img.onerror = () => done(null);
      img.src = `data:image/png;base64,${shot}`;
    },
    png, rect,
  );
  return b64 === null ? null : Buffer.from(b64, "base64");
}
