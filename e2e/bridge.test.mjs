// The page half of the command bridge against the real transport: token, argument decoding, replies.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { launch } from "./harness.mjs";

describe("command bridge", () => {
  let app;
  before(async () => {
    app = await launch();
  });
  after(async () => {
    await app?.close();
  });

  const post = (init) =>
    app.browser.executeAsync((init, done) => {
      const headers = { ...init.headers };
      if (init.token) headers["Nookpane-Token"] = window.__nookpaneBridge.token;
      fetch("/__ipc/" + encodeURIComponent(init.key), { method: init.method ?? "POST", headers, body: init.body })
        .then(async (r) => done({ status: r.status, type: r.headers.get("content-type"), text: await r.text() }))
        .catch((e) => done({ error: String(e) }));
    }, init);

  test("requests without the launch token are refused before any command runs", async () => {
    const cases = [
      [{ key: "install_kind", body: "{}" }, 403, "command request without a valid token"],
      [{ key: "install_kind", body: "{}", headers: { "Nookpane-Token": "0".repeat(32) } }, 403, "command request without a valid token"],
      [{ key: "install_kind", method: "GET", token: true }, 403, "command requests must be POST"],
    ];
    for (const [init, status, text] of cases) {
      const reply = await post(init);
      assert.deepEqual([reply.status, reply.text], [status, text], JSON.stringify(init));
      assert.match(reply.type, /^text\/plain/);
    }
  });

  test("arguments that are not JSON are refused with the reason", async () => {
    const reply = await post({ key: "install_kind", body: "{not json", token: true });
    assert.equal(reply.status, 400);
    assert.match(reply.text, /^invalid command arguments: /);
  });

  test("invoke rejects an unknown command with the host's text", async () => {
    const outcome = await app.browser.executeAsync((done) => {
      window.__nookpaneBridge
        .invoke("nookpane_no_such_command", { a: 1 })
        .then((v) => done({ resolved: v }), (e) => done({ rejected: String(e) }));
    });
    assert.match(outcome.rejected ?? "", /^Command nookpane_no_such_command not (found|allowed by ACL)$/);
  });

  test("a sandboxed frame holding the token still reaches no command", async () => {
    const token = await app.browser.executeAsync((done) => {
      const frame = document.createElement("iframe");
      frame.id = "sandboxed";
      frame.sandbox = "allow-scripts";
      frame.srcdoc = "<p>card</p>";
      frame.addEventListener("load", () => done(window.__nookpaneBridge.token), { once: true });
      document.body.append(frame);
    });
    const frame = await app.browser.$("#sandboxed");
    await frame.waitForExist({ timeout: 5000 });
    await app.browser.switchToFrame(frame);
    try {
      const outcome = await app.browser.executeAsync((token, done) => {
        fetch("nookpane://localhost/__ipc/install_kind", {
          method: "POST",
          headers: { "Nookpane-Token": token, "Content-Type": "application/json" },
          body: "{}",
        })
          .then(async (r) => done({ where: location.href, status: r.status, text: await r.text() }))
          .catch((e) => done({ where: location.href, failed: String(e) }));
      }, token);
      assert.equal(outcome.where, "about:srcdoc");
      // Refused by the host (403) or stopped by the web view's CORS check; never answered by a command.
      if (outcome.failed === undefined) assert.equal(outcome.status, 403, JSON.stringify(outcome));
    } finally {
      await app.browser.switchToParentFrame();
    }
  });

  test("the bridge object cannot be replaced by page scripts", async () => {
    const same = await app.browser.execute(() => {
      const before = window.__nookpaneBridge;
      try {
        window.__nookpaneBridge = {};
      } catch {
        // strict-mode pages throw; either way the object stays
      }
      return window.__nookpaneBridge === before && Object.isFrozen(before);
    });
    assert.equal(same, true);
  });
});
