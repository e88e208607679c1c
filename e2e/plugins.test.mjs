// The shell's plug-in commands from the real page: files in the allowed folders, refusals outside them, the
// program's identity, and local file addresses with byte ranges.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { findAppWindow, freshHome, launch, x11 } from "./harness.mjs";

describe("plug-in commands", () => {
  let app;
  let home;
  before(async () => {
    home = freshHome("plugins");
    // Outside every allowed folder: the run folder next to the throwaway home.
    mkdirSync(path.join(path.dirname(home.dirs.home), `${path.basename(home.dirs.home)}-outside`), { recursive: true });
    app = await launch({ home });
  });
  after(async () => {
    await app?.close();
  });

  // Runs `steps` (a list of [key, args]) in the page in order; each outcome is {ok} or {err}.
  const run = (steps) =>
    app.browser.executeAsync(async (steps, done) => {
      const out = [];
      for (const [key, args] of steps) {
        try {
          let value = await window.__nookpaneBridge.invoke(key, args);
          if (value instanceof ArrayBuffer) value = { text: new TextDecoder().decode(value) };
          out.push({ ok: value });
        } catch (error) {
          out.push({ err: String(error) });
        }
      }
      done(out);
    }, steps);

  test("write, read, rename and remove round-trip inside the home folder", async () => {
    const [homeDir] = await run([["plugin:path|resolve_directory", { directory: "home" }]]);
    assert.equal(homeDir.ok, app.dirs.home);
    const dir = `${app.dirs.home}/.nookpane/e2e`;
    const results = await run([
      ["plugin:fs|mkdir", { path: dir, recursive: true }],
      ["plugin:fs|write_text_file", { path: `${dir}/a.txt`, contents: "héllo" }],
      ["plugin:fs|read_text_file", { path: `${dir}/a.txt` }],
      ["plugin:fs|stat", { path: `${dir}/a.txt` }],
      ["plugin:fs|rename", { oldPath: `${dir}/a.txt`, newPath: `${dir}/b.txt` }],
      ["plugin:fs|exists", { path: `${dir}/a.txt` }],
      ["plugin:fs|read_dir", { path: dir }],
      ["plugin:fs|remove", { path: dir, recursive: true }],
      ["plugin:fs|exists", { path: dir }],
    ]);
    assert.deepEqual(results[2], { ok: { text: "héllo" } });
    assert.equal(results[3].ok.size, 6);
    assert.equal(results[3].ok.isFile, true);
    assert.deepEqual(results[5], { ok: false });
    assert.deepEqual(results[6].ok.map((e) => e.name), ["b.txt"]);
    assert.deepEqual(results[8], { ok: false });
    for (const r of results) assert.equal(r.err, undefined, JSON.stringify(results));
  });

  test("bytes written by the page arrive unchanged", async () => {
    const file = `${app.dirs.home}/bytes.bin`;
    const outcome = await app.browser.executeAsync(async (file, done) => {
      const bytes = new Uint8Array(256).map((_, i) => i);
      try {
        await window.__nookpaneBridge.invoke("plugin:fs|write_file", { path: file }, { payload: bytes });
        const back = new Uint8Array(await window.__nookpaneBridge.invoke("plugin:fs|read_file", { path: file }));
        done({ same: back.length === 256 && back.every((b, i) => b === i) });
      } catch (error) {
        done({ err: String(error) });
      }
    }, file);
    assert.deepEqual(outcome, { same: true });
    assert.deepEqual([...readFileSync(file)].slice(0, 4), [0, 1, 2, 3]);
  });

  test("paths outside the allowed folders and the web view's data are refused", async () => {
    const outside = `${app.dirs.home}-outside/x.txt`;
    const webData = `${app.dirs.data}/app.nookpane.desktop/EBWebView/x`;
    const results = await run([
      ["plugin:fs|write_text_file", { path: outside, contents: "x" }],
      ["plugin:fs|read_text_file", { path: "/etc/hostname" }],
      ["plugin:fs|write_text_file", { path: webData, contents: "x" }],
      ["plugin:fs|read_text_file", { path: `${app.dirs.home}/../${path.basename(app.dirs.home)}-outside/x.txt` }],
      ["plugin:fs|read_text_file", { path: "relative.txt" }],
    ]);
    assert.match(results[0].err, /^forbidden path: .*outside the allowed folders$/);
    assert.match(results[1].err, /^forbidden path: \/etc\/hostname/);
    assert.match(results[2].err, /^forbidden path: /);
    assert.match(results[3].err, /^forbidden path: /);
    assert.equal(results[4].err, "path must be absolute: relative.txt");
  });

  test("the program's name and version", async () => {
    const results = await run([
      ["plugin:app|name", {}],
      ["plugin:app|version", {}],
      ["plugin:window|is_maximized", {}],
      ["plugin:fs|lstat", { path: "/" }],
    ]);
    assert.deepEqual(results.slice(0, 3), [{ ok: "Nookpane" }, { ok: "0.2.3" }, { ok: false }]);
    assert.deepEqual(results[3], { err: "Command plugin:fs|lstat not allowed by ACL" });
  });

  test("local file addresses serve allowed files with byte ranges only", async () => {
    const file = path.join(app.dirs.home, "clip.mp4");
    writeFileSync(file, "0123456789");
    writeFileSync(`${app.dirs.home}-outside/secret.mp4`, "secret");
    const fetchIt = (p, range, withToken = true) =>
      app.browser.executeAsync(
        (p, range, withToken, done) => {
          const token = withToken ? "?t=" + window.__nookpaneBridge.token : "";
          fetch("nookpane://localhost/__file/" + encodeURIComponent(p) + token, { headers: range ? { Range: range } : {} })
            .then(async (r) =>
              done({ status: r.status, type: r.headers.get("content-type"), range: r.headers.get("content-range"), body: await r.text() }),
            )
            .catch((e) => done({ error: String(e) }));
        },
        p,
        range,
        withToken,
      );
    assert.deepEqual(await fetchIt(file, "bytes=2-5"), { status: 206, type: "video/mp4", range: "bytes 2-5/10", body: "2345" });
    const whole = await fetchIt(file, null);
    assert.deepEqual([whole.status, whole.body], [200, "0123456789"]);
    const refused = await fetchIt(`${app.dirs.home}-outside/secret.mp4`, null);
    assert.equal(refused.status, 403);
    const untokened = await fetchIt(file, null, false);
    assert.deepEqual([untokened.status, untokened.body], [403, "file address without a valid token"]);
    assert.doesNotMatch(refused.body, /secret$/);
  });

  test("a file picked in the open dialog becomes readable, its neighbours do not", async () => {
    const outside = `${app.dirs.home}-outside`;
    writeFileSync(`${outside}/picked.txt`, "picked");
    writeFileSync(`${outside}/neighbour.txt`, "neighbour");
    const before = await run([["plugin:fs|read_text_file", { path: `${outside}/picked.txt` }]]);
    assert.match(before[0].err, /^forbidden path: /);

    const picked = app.browser.executeAsync((done) => {
      window.__nookpaneBridge
        .invoke("plugin:dialog|open", { title: "Pick for the test" })
        .then((v) => done({ ok: v }), (e) => done({ err: String(e) }));
    });
    // Type the path into the chooser's location field, as a person would.
    const deadline = Date.now() + 15000;
    let id = "";
    while (!id && Date.now() < deadline) {
      try {
        id = x11("xdotool", ["search", "--onlyvisible", "--name", "^Pick for the test$"]).split("\n")[0];
      } catch {
        await sleep(100);
      }
    }
    assert.ok(id, "the open dialog did not show");
    x11("xdotool", ["windowactivate", "--sync", id]);
    x11("xdotool", ["key", "ctrl+l"]);
    x11("xdotool", ["type", "--delay", "10", `${outside}/picked.txt`]);
    await sleep(300);
    x11("xdotool", ["key", "Return"]);
    assert.deepEqual(await picked, { ok: `${outside}/picked.txt` });

    const after = await run([
      ["plugin:fs|read_text_file", { path: `${outside}/picked.txt` }],
      ["plugin:fs|read_text_file", { path: `${outside}/neighbour.txt` }],
    ]);
    assert.deepEqual(after[0], { ok: { text: "picked" } });
    assert.match(after[1].err, /^forbidden path: /);
  });

  test("watching a folder reports files made below it and stops on unwatch", async () => {
    const dir = path.join(app.dirs.home, "watched");
    mkdirSync(path.join(dir, "sub"), { recursive: true });
    const rid = await app.browser.executeAsync((dir, done) => {
      const bridge = window.__nookpaneBridge;
      window.__watchSeen = [];
      const channel = bridge.createChannel((event) => window.__watchSeen.push(...event.paths));
      bridge
        .invoke("plugin:fs|watch", { paths: [dir], delayMs: 50, recursive: true, onEvent: `__CHANNEL__:${channel}` })
        .then((rid) => done(rid), (e) => done(String(e)));
    }, dir);
    assert.equal(typeof rid, "number", String(rid));
    writeFileSync(path.join(dir, "sub", "new.txt"), "x");
    await app.browser.waitUntil(
      async () => (await app.browser.execute(() => window.__watchSeen)).includes(path.join(dir, "sub", "new.txt")),
      { timeout: 10000, interval: 100, timeoutMsg: "no watch event for the new file" },
    );
    const stopped = await run([
      ["plugin:fs|unwatch", { rid }],
      ["plugin:fs|unwatch", { rid }],
    ]);
    assert.deepEqual(stopped[0], { ok: null });
    assert.equal(stopped[1].err, `no watch with id ${rid}`);
  });

  test("window controls: maximise toggles, keep-above under X11, a drag follows the held button", async () => {
    const id = await findAppWindow();
    const geometry = () => {
      const out = x11("xdotool", ["getwindowgeometry", id]);
      const [, x, y] = out.match(/Position: (-?\d+),(-?\d+)/);
      return { x: Number(x), y: Number(y) };
    };
    const waitFor = async (key, value) => {
      await app.browser.waitUntil(async () => (await run([[key, {}]]))[0].ok === value, {
        timeout: 5000,
        interval: 100,
        timeoutMsg: `${key} never became ${value}`,
      });
    };

    await run([["plugin:window|toggle_maximize", {}]]);
    await waitFor("plugin:window|is_maximized", true);
    await run([["plugin:window|toggle_maximize", {}]]);
    await waitFor("plugin:window|is_maximized", false);

    assert.deepEqual(await run([["plugin:window|set_always_on_top", { value: true }]]), [{ ok: null }]);
    await waitFor("plugin:window|is_always_on_top", true);
    await run([["plugin:window|set_always_on_top", { value: false }]]);
    await waitFor("plugin:window|is_always_on_top", false);

    // Without a held button nothing moves.
    const start = geometry();
    await run([["plugin:window|start_dragging", {}]]);
    x11("xdotool", ["mousemove", "--sync", "700", "500"]);
    await sleep(200);
    assert.deepEqual(geometry(), start);

    // With the primary button held over the window, the window manager moves it with the pointer.
    x11("xdotool", ["mousemove", "--sync", String(start.x + 300), String(start.y + 300)]);
    x11("xdotool", ["mousedown", "1"]);
    await run([["plugin:window|start_dragging", {}]]);
    await sleep(200);
    x11("xdotool", ["mousemove", "--sync", String(start.x + 400), String(start.y + 350)]);
    await sleep(200);
    x11("xdotool", ["mouseup", "1"]);
    await app.browser.waitUntil(async () => geometry().x !== start.x, { timeout: 5000, timeoutMsg: "the window did not move" });
    const moved = geometry();
    assert.deepEqual([moved.x - start.x, moved.y - start.y], [100, 50]);
  });

  test("a message box answers false when dismissed, and close asks the page first", async () => {
    const answer = app.browser.executeAsync((done) => {
      window.__nookpaneBridge
        .invoke("plugin:dialog|message", { message: "Sure?", title: "Question for the test", buttons: "okCancel" })
        .then((v) => done({ ok: v }), (e) => done({ err: String(e) }));
    });
    const deadline = Date.now() + 15000;
    let id = "";
    while (!id && Date.now() < deadline) {
      try {
        id = x11("xdotool", ["search", "--onlyvisible", "--name", "^Question for the test$"]).split("\n")[0];
      } catch {
        await sleep(100);
      }
    }
    assert.ok(id, "the message box did not show");
    x11("xdotool", ["windowactivate", "--sync", id]);
    x11("xdotool", ["key", "Escape"]);
    assert.deepEqual(await answer, { ok: false });

    // The page's own listener takes the request; with nothing unsaved it closes the window, so the call's
    // answer may go with it.
    await run([["plugin:window|close", {}]]).catch(() => undefined);
    const deadline2 = Date.now() + 15000;
    let gone = false;
    while (!gone && Date.now() < deadline2) {
      gone = await app.browser.execute(() => false).then(() => false, () => true);
      if (!gone) await sleep(200);
    }
    assert.ok(gone, "the window stayed open");
  });
});
