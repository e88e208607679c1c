// The command layer in the real program: capability refusals, plug-in and application commands through the
// bridge, concurrent asynchronous calls and large byte replies.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { createHash, randomBytes } from "node:crypto";
import http from "node:http";
import { mkdtempSync, writeFileSync } from "node:fs";
import path from "node:path";
import { zipSync } from "fflate";
import { launch } from "./harness.mjs";

describe("command layer", () => {
  let app;
  before(async () => {
    app = await launch();
  });
  after(async () => {
    await app?.close();
  });

  // Runs invoke in the page and reports how it settled.
  const call = (key, args) =>
    app.browser.executeAsync(
      (key, args, done) => {
        window.__nookpaneBridge.invoke(key, args).then(
          (value) => done({ value }),
          (error) => done({ rejected: String(error) }),
        );
      },
      key,
      args,
    );

  test("the page reads the product name and version", async () => {
    assert.deepEqual(await call("plugin:app|name", {}), { value: "Nookpane" });
    assert.deepEqual(await call("plugin:app|version", {}), { value: "0.2.3" });
  });

  test("keys outside the tables are refused, unknown plug-in commands are not found", async () => {
    const cases = [
      ["plugin:window|maximize", "Command plugin:window|maximize not allowed by ACL"],
      ["plugin:window|set_size", "Command plugin:window|set_size not allowed by ACL"],
      ["plugin:fs|seek", "Command plugin:fs|seek not allowed by ACL"],
      ["Install_kind", "Command Install_kind not allowed by ACL"],
      ["plugin:menu|new", "Command plugin:menu|new not found"],
    ];
    for (const [key, text] of cases) assert.deepEqual(await call(key, {}), { rejected: text }, key);
  });

  test("a page of another origin in a frame cannot call a command, even when it knows the token", async () => {
    // A loopback page standing in for a web card. It tries the bridge with the real token, handed to it by the
    // test: only the origin and web-view checks stand in its way.
    const probe = `<!doctype html><script>
      window.addEventListener("message", async (e) => {
        const out = { hasBridge: typeof window.__nookpaneBridge !== "undefined" };
        try {
          const r = await fetch("nookpane://localhost/__ipc/install_kind", { method: "POST",
            headers: { "Nookpane-Token": e.data, "Content-Type": "application/json" }, body: "{}" });
          out.status = r.status;
          out.text = await r.text();
        } catch (err) {
          out.failed = String(err);
        }
        parent.postMessage(out, "*");
      });
      parent.postMessage("ready", "*");
    </script>`;
    const server = http.createServer((_, res) => {
      res.writeHead(200, { "Content-Type": "text/html" });
      res.end(probe);
    });
    await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
    try {
      const url = `http://127.0.0.1:${server.address().port}/card.html`;
      for (const sandbox of ["allow-scripts", "allow-scripts allow-same-origin", null]) {
        const outcome = await app.browser.executeAsync(
          (url, sandbox, done) => {
            const frame = document.createElement("iframe");
            if (sandbox) frame.setAttribute("sandbox", sandbox);
            const onMessage = (e) => {
              if (e.source !== frame.contentWindow) return;
              if (e.data === "ready") return frame.contentWindow.postMessage(window.__nookpaneBridge.token, "*");
              window.removeEventListener("message", onMessage);
              frame.remove();
              done({ reply: e.data });
            };
            window.addEventListener("message", onMessage);
            frame.src = url;
            document.body.appendChild(frame);
            // The shell may refuse to load the frame at all, which keeps the bridge out of reach just as well.
            setTimeout(() => (frame.remove(), done({ notLoaded: true })), 4000);
          },
          url,
          sandbox,
        );
        if (outcome.notLoaded) continue;
        const { reply } = outcome;
        assert.equal(reply.hasBridge, false, String(sandbox));
        assert.notEqual(reply.status, 200, `${sandbox}: ${JSON.stringify(reply)}`);
        if (reply.status !== undefined) assert.equal(reply.status, 403, `${sandbox}: ${JSON.stringify(reply)}`);
      }
    } finally {
      server.close();
    }
  });

  test("argument errors come back with the dispatcher's texts", async () => {
    assert.deepEqual(await call("open_external_url", { url: "https://a.example", newTab: "x" }), {
      rejected: 'invalid args `newTab` for command `open_external_url`: invalid type: string "x", expected a boolean',
    });
    assert.deepEqual(await call("board_zip_index", {}), {
      rejected: "command board_zip_index missing required key path",
    });
  });

  test("fifty concurrent asynchronous calls each settle once, with their own reply", async () => {
    const dir = mkdtempSync(path.join(app.dirs.home, "boards-"));
    const board = path.join(dir, "small.nookpane");
    const text = (s) => new TextEncoder().encode(s);
    writeFileSync(
      board,
      zipSync({
        "manifest.json": text('{"m":1}'),
        "meta/doc.json": text('{"d":1}'),
        "board/scene.json": text('{"s":1}'),
      }),
    );
    const outcome = await app.browser.executeAsync(
      (board, done) => {
        const calls = Array.from({ length: 50 }, (_, i) =>
          window.__nookpaneBridge
            .invoke("board_zip_index", { path: i % 2 ? `${board}.missing-${i}` : board })
            .then(
              (index) => `scene ${index.scene}`,
              (error) => String(error),
            ),
        );
        Promise.all(calls).then(done);
      },
      board,
    );
    assert.equal(outcome.length, 50);
    outcome.forEach((reply, i) => {
      if (i % 2) assert.match(reply, /^open board: No such file or directory$/, `${i}: ${reply}`);
      else assert.equal(reply, 'scene {"s":1}');
    });
  });

  test("an 80 MB byte reply arrives byte for byte as an ArrayBuffer", async () => {
    const size = 80 * 1024 * 1024;
    const bytes = randomBytes(size);
    const dir = mkdtempSync(path.join(app.dirs.home, "big-"));
    const board = path.join(dir, "big.nookpane");
    writeFileSync(board, zipSync({ "assets/big.bin": [bytes, { level: 0 }] }));
    const expected = createHash("sha256").update(bytes).digest("hex");

    const got = await app.browser.executeAsync(
      (board, done) => {
        window.__nookpaneBridge.invoke("board_zip_asset", { path: board, name: "assets/big.bin" }).then(
          async (reply) => {
            const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", reply));
            done({
              isArrayBuffer: reply instanceof ArrayBuffer,
              length: reply.byteLength,
              sha256: Array.from(digest, (b) => b.toString(16).padStart(2, "0")).join(""),
            });
          },
          (error) => done({ rejected: String(error) }),
        );
      },
      board,
    );
    assert.deepEqual(got, { isArrayBuffer: true, length: size, sha256: expected });
  });
});
