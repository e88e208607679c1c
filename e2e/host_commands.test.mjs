// The main window as the host brings it up, the right-button window move, and the host's small commands as the
// page calls them.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { fakeDefaultProgram, findAppWindow, freshHome, launch, x11 } from "./harness.mjs";

function geometry(wid) {
  const out = x11("xdotool", ["getwindowgeometry", "--shell", wid]);
  const value = (key) => Number(out.match(new RegExp(`^${key}=(-?\\d+)$`, "m"))[1]);
  return { x: value("X"), y: value("Y"), width: value("WIDTH"), height: value("HEIGHT") };
}

function screenSize() {
  const [width, height] = x11("xdotool", ["getdisplaygeometry"]).trim().split(/\s+/).map(Number);
  return { width, height };
}

async function until(check, ms, what) {
  const deadline = Date.now() + ms;
  for (;;) {
    const value = check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`${what} within ${ms} ms`);
    await sleep(50);
  }
}

function invoke(browser, key, args = {}) {
  return browser.executeAsync(
    (key, args, done) => {
      window.__nookpaneBridge.invoke(key, args).then(
        (value) => done({ ok: true, value }),
        // Not "error": webdriverio takes a script result with that key for a failed command.
        (error) => done({ ok: false, failure: String(error?.message ?? error) }),
      );
    },
    key,
    args,
  );
}

describe("main window and host commands", () => {
  let app;
  let wid;
  let opened; // file where the fake address handler writes each address it gets
  before(async () => {
    const home = freshHome();
    // A desktop handler of our own for mail and web addresses.
    opened = fakeDefaultProgram(home, ["x-scheme-handler/mailto", "x-scheme-handler/https"]);
    app = await launch({ home });
    wid = await findAppWindow();
  });
  after(async () => {
    // Never leave the pointer's right button down for the next suite.
    try {
      x11("xdotool", ["mouseup", "3"]);
    } catch {}
    await app?.close();
  });

  test("after start the window is shown, centred on the screen, focused and not kept above", async () => {
    const screen = screenSize();
    const g = geometry(wid);
    assert.ok(Math.abs(g.x - Math.floor((screen.width - g.width) / 2)) <= 1, `x ${g.x} for ${JSON.stringify(g)}`);
    assert.ok(Math.abs(g.y - Math.floor((screen.height - g.height) / 2)) <= 1, `y ${g.y} for ${JSON.stringify(g)}`);
    const state = x11("xprop", ["-id", wid, "_NET_WM_STATE"]);
    assert.doesNotMatch(state, /_NET_WM_STATE_ABOVE/);
    assert.doesNotMatch(state, /_NET_WM_STATE_HIDDEN/);
    assert.equal(x11("xdotool", ["getactivewindow"]).trim(), wid);
  });

  test("a right-button drag moves the window with the pointer until the button is released", async () => {
    const start = geometry(wid);
    const cx = start.x + Math.floor(start.width / 2);
    const cy = start.y + Math.floor(start.height / 2);
    x11("xdotool", ["mousemove", String(cx), String(cy)]);
    await sleep(100);
    x11("xdotool", ["mousedown", "3"]);
    await sleep(150);

    // Two calls during one drag: both answer null, one move follows the pointer.
    assert.deepEqual(await invoke(app.browser, "begin_window_drag"), { ok: true, value: null });
    assert.deepEqual(await invoke(app.browser, "begin_window_drag"), { ok: true, value: null });
    for (let i = 0; i < 10; i++) {
      x11("xdotool", ["mousemove_relative", "--", "10", "0"]);
      await sleep(30);
    }
    await until(() => geometry(wid).x === start.x + 100, 3000, `window x ${start.x + 100}`);
    x11("xdotool", ["mouseup", "3"]);
    await sleep(200);

    // Released: moving the pointer further leaves the window where it is.
    x11("xdotool", ["mousemove_relative", "--", "50", "0"]);
    await sleep(300);
    const end = geometry(wid);
    assert.equal(end.x, start.x + 100);
    assert.equal(end.y, start.y);
  });

  test("a drag call without the right button held moves nothing", async () => {
    const start = geometry(wid);
    assert.deepEqual(await invoke(app.browser, "begin_window_drag"), { ok: true, value: null });
    x11("xdotool", ["mousemove_relative", "--", "40", "40"]);
    await sleep(300);
    assert.deepEqual(geometry(wid), start);
  });

  test("dragging a maximised window restores it first, then moves it", async () => {
    const before = geometry(wid);
    assert.deepEqual(await invoke(app.browser, "plugin:window|toggle_maximize"), { ok: true, value: null });
    const maximised = () => /_NET_WM_STATE_MAXIMIZED_HORZ/.test(x11("xprop", ["-id", wid, "_NET_WM_STATE"]));
    await until(maximised, 3000, "the window maximised");

    x11("xdotool", ["mousemove", "960", "540"]);
    await sleep(100);
    x11("xdotool", ["mousedown", "3"]);
    await sleep(150);
    assert.deepEqual(await invoke(app.browser, "begin_window_drag"), { ok: true, value: null });
    for (let i = 0; i < 5; i++) {
      x11("xdotool", ["mousemove_relative", "--", "10", "0"]);
      await sleep(30);
    }
    await sleep(200);
    x11("xdotool", ["mouseup", "3"]);
    await until(() => !maximised(), 3000, "the window restored");
    const after = geometry(wid);
    assert.equal(after.width, before.width);
    assert.equal(after.height, before.height);
    assert.equal(after.x, before.x + 50);
    assert.equal(after.y, before.y);
  });

  test("file icons of a text file and a folder are 256 x 256 PNGs; a missing path fails", async () => {
    const folder = path.join(app.dirs.home, "icons");
    mkdirSync(folder, { recursive: true });
    const file = path.join(folder, "notes.txt");
    writeFileSync(file, "hello");

    for (const target of [file, folder]) {
      const size = await app.browser.executeAsync((target, done) => {
        window.__nookpaneBridge.invoke("get_file_icon", { path: target }).then(
          async (bytes) => {
            const bitmap = await createImageBitmap(new Blob([Uint8Array.from(bytes)], { type: "image/png" }));
            done({ isArray: Array.isArray(bytes), width: bitmap.width, height: bitmap.height });
          },
          (error) => done({ failure: String(error?.message ?? error) }),
        );
      }, target);
      assert.deepEqual(size, { isArray: true, width: 256, height: 256 }, target);
    }
    assert.deepEqual(await invoke(app.browser, "get_file_icon", { path: path.join(folder, "missing.txt") }), {
      ok: false,
      failure: "SHGetFileInfoW / SHDefExtractIconW failed",
    });
  });

  test("accepted addresses reach the desktop's handler unchanged, with or without a new tab", async () => {
    const addresses = [
      ["HTTPS://Example.com/a b?q=$(touch /tmp/nookpane-pwned)&r='1'", true],
      ["mailto:someone@example.com?subject=hi;x", false],
    ];
    for (const [url, newTab] of addresses) {
      assert.deepEqual(await invoke(app.browser, "open_external_url", { url, newTab }), { ok: true, value: null });
    }
    const lines = await until(
      () => existsSync(opened) && readFileSync(opened, "utf8").split("\n").filter(Boolean).length === 2 &&
        readFileSync(opened, "utf8").split("\n").filter(Boolean),
      5000,
      "both addresses handed to the handler",
    );
    assert.deepEqual(lines.sort(), addresses.map(([url]) => url).sort());
    assert.equal(existsSync("/tmp/nookpane-pwned"), false);
  });

  test("install kind, refused addresses and performance reports", async () => {
    assert.deepEqual(await invoke(app.browser, "install_kind"), { ok: true, value: "portable" });
    assert.deepEqual(await invoke(app.browser, "open_external_url", { url: "file:///etc/passwd", newTab: true }), {
      ok: false,
      failure: "unsupported url: file:///etc/passwd",
    });
    const saved = await invoke(app.browser, "perf_save_report", { name: "../../run 1.json", contents: "{}" });
    assert.deepEqual(saved, { ok: true, value: path.join(app.dirs.data, "Nookpane", "perf", "....run1.json") });
  });
});

describe("profile carried over at start", () => {
  test("the former profile folder is copied before the web view opens its data, once", async () => {
    const home = freshHome();
    const oldDir = path.join(home.dirs.data, "app.vemlo.desktop");
    const newDir = path.join(home.dirs.data, "app.nookpane.desktop");
    mkdirSync(path.join(oldDir, "EBWebView", "Default"), { recursive: true });
    writeFileSync(path.join(oldDir, "EBWebView", "Default", "carried.txt"), "from before");
    writeFileSync(path.join(oldDir, "settings.json"), "{}");

    const app = await launch({ home });
    try {
      assert.equal(readFileSync(path.join(newDir, "EBWebView", "Default", "carried.txt"), "utf8"), "from before");
      assert.equal(readFileSync(path.join(newDir, "settings.json"), "utf8"), "{}");
      assert.equal(readFileSync(path.join(newDir, ".profile-migrated"), "utf8"), "1");
      assert.match(app.driverLog.join(""), /profile migrate: app\.vemlo\.desktop -> app\.nookpane\.desktop OK\n/);
    } finally {
      await app.close();
    }
    // The old folder is left as it was.
    assert.equal(readFileSync(path.join(oldDir, "EBWebView", "Default", "carried.txt"), "utf8"), "from before");
    assert.equal(existsSync(path.join(oldDir, ".profile-migrated")), false);
  });
});
