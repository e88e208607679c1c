// Board files through the real program: the page lists a board, saves it in place with a changed scene and a
// new asset through the host, and reads it back node for node and byte for byte.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { randomBytes } from "node:crypto";
import { mkdirSync, statSync, symlinkSync, writeFileSync } from "node:fs";
import path from "node:path";
import { zipSync } from "fflate";
import { launch } from "./harness.mjs";

function call(browser, key, args) {
  return browser.executeAsync(
    (key, args, done) => {
      window.__nookpaneBridge.invoke(key, args).then(
        (value) => {
          if (!(value instanceof ArrayBuffer)) return done({ ok: true, value });
          const bytes = new Uint8Array(value);
          let text = "";
          for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
          done({ ok: true, base64: btoa(text) });
        },
        (error) => done({ ok: false, failure: String(error?.message ?? error) }),
      );
    },
    key,
    args,
  );
}

async function ok(browser, key, args) {
  const r = await call(browser, key, args);
  assert.ok(r.ok, `${key} failed: ${r.failure}`);
  return r.base64 !== undefined ? Buffer.from(r.base64, "base64") : r.value;
}

const enc = new TextEncoder();
const scene = (text) => JSON.stringify({ nodes: [{ id: "node_1", props: { text }, type: "sticky" }], version: 1 });

describe("board files", () => {
  let app;
  let folder;
  const assets = {
    "assets/img_00000001.png": randomBytes(200_000),
    "assets/img_\uff21": randomBytes(37),
  };

  before(async () => {
    app = await launch();
    folder = path.join(app.dirs.home, "boards");
    mkdirSync(folder, { recursive: true });
    const entries = {
      "manifest.json": enc.encode('{"boardId":"board_0123456789ab","contentHash":"","formatVersion":1}\n'),
      "meta/doc.json": enc.encode('{"title":"b","viewport":{"x":0,"y":0,"zoom":1}}\n'),
      "board/scene.json": enc.encode(scene("before") + "\n"),
      "history/../../outside.txt": enc.encode("kept inside the archive"),
    };
    for (const [name, bytes] of Object.entries(assets)) entries[name] = [new Uint8Array(bytes), { level: 0 }];
    writeFileSync(path.join(folder, "b.nook"), zipSync(entries));
    symlinkSync(path.join(folder, "b.nook"), path.join(folder, "link.nook"));
  });
  after(async () => {
    await app?.close();
  });

  test("a board saved in place through a link reopens equal, node for node and byte for byte", async () => {
    const board = path.join(folder, "b.nook");
    const index = await ok(app.browser, "board_zip_index", { path: board });
    assert.deepEqual(
      index.assets.map((a) => [a.name, a.size]),
      Object.entries(assets).map(([name, bytes]) => [name, bytes.length]),
    );
    assert.equal(index.has_history, true);

    const staged = path.join(app.dirs.home, "img_00000002.jpg");
    const added = randomBytes(70_000);
    writeFileSync(staged, added);
    const saved = await ok(app.browser, "board_zip_save", {
      source: board,
      target: path.join(folder, "link.nook"),
      scene: scene("after"),
      meta: '{"title":"b","viewport":{"x":0,"y":0,"zoom":1}}',
      manifest: '{"boardId":"board_0123456789ab","contentHash":"__NOOKPANE_CONTENT_HASH__","formatVersion":1}',
      assets: [{ name: "assets/img_00000002.jpg", path: staged }],
      removed: [],
    });
    const st = statSync(board);
    assert.equal(saved.size, st.size);
    assert.equal(saved.mtime, Math.floor(st.mtimeMs));
    assert.match(saved.content_hash, /^[0-9a-f]{64}$/);

    const again = await ok(app.browser, "board_zip_index", { path: path.join(folder, "link.nook") });
    assert.equal(again.scene, scene("after"));
    assert.equal(JSON.parse(again.manifest).contentHash, saved.content_hash);
    const expected = { ...assets, "assets/img_00000002.jpg": added };
    assert.deepEqual(again.assets.map((a) => a.name), Object.keys(expected));
    for (const [name, bytes] of Object.entries(expected)) {
      const back = await ok(app.browser, "board_zip_asset", { path: board, name });
      assert.ok(Buffer.compare(back, bytes) === 0, `${name} differs after the save`);
    }
  });

  test("hostile asset names are refused before any file is touched", async () => {
    for (const name of ["assets/../b.nook", "manifest.json", "assets/", "assets/a\\b.png"]) {
      const r = await call(app.browser, "board_zip_asset", { path: "/nonexistent.nook", name });
      assert.deepEqual(r, { ok: false, failure: "invalid asset entry" }, name);
    }
  });
});
