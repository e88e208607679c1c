// The update flow against an update feed of our own on the loopback interface: "Check for updates…" from the
// brand menu with its answers and turning an offer down; and an installed copy that refuses a package with a bad
// signature, then installs a good one in place of its own executable and starts it.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { createHash, generateKeyPairSync, randomBytes, sign } from "node:crypto";
import { copyFileSync, chmodSync, mkdtempSync, readdirSync, readFileSync, readlinkSync, rmSync, statSync, writeFileSync } from "node:fs";
import http from "node:http";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { binary, launch, processes } from "./harness.mjs";

const platform = process.arch === "arm64" ? "linux-aarch64" : "linux-x86_64";

async function waitFor(browser, fn, what, timeout = 20000) {
  await browser.waitUntil(async () => await browser.execute(fn), { timeout, interval: 100, timeoutMsg: what });
}

describe("update check", () => {
  let app;
  let feed;
  let answer = { status: 204, body: "" };
  let asked = 0;

  before(async () => {
    feed = http.createServer((req, res) => {
      asked++;
      res.writeHead(answer.status, { "Content-Type": "application/json" });
      res.end(answer.body);
    });
    await new Promise((resolve) => feed.listen(0, "127.0.0.1", resolve));
    app = await launch({ env: { NOOKPANE_UPDATE_ENDPOINT: `http://127.0.0.1:${feed.address().port}/latest.json` } });
    await app.browser.execute(() => localStorage.setItem("nookpane.app.settings.v2", JSON.stringify({ locale: "en" })));
    // The quiet check after start-up must be over before a check by hand, which would otherwise be dropped.
    await app.browser.waitUntil(async () => asked > 0, { timeout: 30000, interval: 100, timeoutMsg: "the quiet check did not ask the feed" });
    await waitFor(app.browser, () => !document.querySelector(".nookpane-update-dialog"), "no offer after the quiet check");
  });
  after(async () => {
    await app?.close();
    feed?.close();
  });

  async function checkByHand(browser) {
    await (await browser.$(".nookpane-brand")).click();
    const entry = await browser.$('//button[contains(@class, "nookpane-menu-item")][.//span[text()="Check for updates…"]]');
    await entry.waitForDisplayed({ timeout: 5000 });
    await entry.click();
  }
  const toastText = () => document.querySelector(".nookpane-toast-text")?.textContent ?? "";

  test("no newer version and a broken feed are both told", async () => {
    const { browser } = app;
    await checkByHand(browser);
    await waitFor(browser, () => (document.querySelector(".nookpane-toast-text")?.textContent ?? "") === "You are on the latest version", "no 'latest version' toast");

    answer = { status: 200, body: "<html>not a feed</html>" };
    await checkByHand(browser);
    await waitFor(browser, () => (document.querySelector(".nookpane-toast-text")?.textContent ?? "") === "Update check failed", "no 'check failed' toast");
    assert.equal(await browser.execute(toastText), "Update check failed");
  });

  test("an offer shows the versions and notes; this copy is portable, so it offers the release page, and Later turns it down", async () => {
    const { browser } = app;
    answer = {
      status: 200,
      body: JSON.stringify({
        version: "9.9.9",
        notes: "Boards open faster",
        platforms: { [platform]: { url: "https://updates.example.org/nookpane", signature: "c2ln" } },
      }),
    };
    await checkByHand(browser);
    await waitFor(browser, () => !!document.querySelector(".nookpane-update-dialog"), "the update dialog did not open");
    const shown = await browser.execute(() => ({
      versions: document.querySelector(".nookpane-update-versions")?.textContent,
      notes: document.querySelector("[data-update-notes]")?.textContent,
      hint: !!document.querySelector(".nookpane-update-hint"),
      buttons: [...document.querySelectorAll(".nookpane-update-actions button")].map((b) => b.textContent),
    }));
    assert.deepEqual(shown, {
      versions: "v0.2.3 → v9.9.9",
      notes: "Boards open faster",
      hint: true,
      buttons: ["Later", "Open release page"],
    });
    await (await browser.$('//div[contains(@class, "nookpane-update-actions")]/button[text()="Later"]')).click();
    await waitFor(browser, () => !document.querySelector(".nookpane-update-dialog"), "Later did not close the dialog");
    assert.equal(await browser.execute(() => localStorage.getItem("nookpane.update.skipped.v1")), "9.9.9");
  });
});

// A minisign key of the test's own, in the Base64 forms the updater's settings and the feed carry.
function testKey() {
  const { publicKey, privateKey } = generateKeyPairSync("ed25519");
  const id = randomBytes(8);
  const raw = Buffer.from(publicKey.export({ format: "jwk" }).x, "base64url");
  const b64 = (bytes) => Buffer.from(bytes).toString("base64");
  return {
    pubkey: b64(`untrusted comment: test key\n${b64(Buffer.concat([Buffer.from("Ed"), id, raw]))}\n`),
    sign(bytes, comment) {
      const signature = sign(null, createHash("blake2b512").update(bytes).digest(), privateKey);
      const global = sign(null, Buffer.concat([signature, Buffer.from(comment)]), privateKey);
      return b64(`untrusted comment: test signature\n${b64(Buffer.concat([Buffer.from("ED"), id, signature]))}\ntrusted comment: ${comment}\n${b64(global)}\n`);
    },
  };
}

const exeOf = (pid) => {
  try {
    return readlinkSync(`/proc/${pid}/exe`);
  } catch {
    return "";
  }
};

describe("installing an update into an installed copy", () => {
  let app;
  let feed;
  let folder;
  let program;
  let signature;
  const key = testKey();
  // The "new version" is this same program: once installed and started, it is the program the test ran.
  const pkg = readFileSync(binary);

  before(async () => {
    folder = mkdtempSync(path.join(process.env.NOOKPANE_E2E_RUN_DIR ?? "/tmp", "installed-"));
    program = path.join(folder, "nookpane");
    copyFileSync(binary, program);
    chmodSync(program, 0o755);
    // The mark of an installed copy, as the installer leaves it.
    writeFileSync(path.join(folder, "uninstall.exe"), "");
    signature = key.sign(Buffer.from("some other file"), "timestamp:1\tfile:nookpane\tversion:9.9.9");
    feed = http.createServer((req, res) => {
      const port = feed.address().port;
      if (req.url === "/nookpane-9.9.9") {
        res.writeHead(200, { "Content-Type": "application/octet-stream", "Content-Length": pkg.length });
        return res.end(pkg);
      }
      res.writeHead(200, { "Content-Type": "application/json" });
      res.end(JSON.stringify({
        version: "9.9.9",
        notes: "",
        platforms: { [platform]: { url: `http://127.0.0.1:${port}/nookpane-9.9.9`, signature } },
      }));
    });
    await new Promise((resolve) => feed.listen(0, "127.0.0.1", resolve));
    app = await launch({
      program,
      env: { NOOKPANE_UPDATE_ENDPOINT: `http://127.0.0.1:${feed.address().port}/latest.json`, NOOKPANE_UPDATE_PUBKEY: key.pubkey },
    });
  });
  after(async () => {
    await app?.close();
    // The started new version belongs to no driver: it is ended here, by its own id.
    for (const p of processes().filter((q) => exeOf(q.pid) === program)) {
      try {
        process.kill(p.pid, "SIGKILL");
      } catch {
        // gone meanwhile
      }
    }
    feed?.close();
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  test("the quiet check offers the update; a package whose signature does not match is refused and kept out", async () => {
    const { browser } = app;
    await waitFor(browser, () => !!document.querySelector(".nookpane-update-dialog"), "the quiet check did not offer 9.9.9", 40000);
    const buttons = () => browser.execute(() => [...document.querySelectorAll(".nookpane-update-actions button")].map((b) => b.textContent));
    assert.deepEqual(await buttons(), ["Later", "Install and restart"]);
    const before = statSync(program).ino;
    await (await browser.$('//div[contains(@class, "nookpane-update-actions")]/button[text()="Install and restart"]')).click();
    await waitFor(browser, () => !!document.querySelector(".nookpane-update-error"), "the refused package showed no error", 60000);
    assert.equal(await browser.execute(() => document.querySelector(".nookpane-update-error").textContent),
      "Update failed: update signature does not match the package");
    assert.deepEqual(await buttons(), ["Later", "Retry"]);
    assert.equal(statSync(program).ino, before);
    assert.deepEqual(readdirSync(folder).sort(), ["nookpane", "uninstall.exe"]);
  });

  test("after Later, a check by hand offers it again, and a good package is put in place of the program and started", async () => {
    const { browser } = app;
    signature = key.sign(pkg, "timestamp:1\tfile:nookpane\tversion:9.9.9");
    // The offer the dialog holds keeps the signature it came with, so the good one needs a new check.
    await (await browser.$('//div[contains(@class, "nookpane-update-actions")]/button[text()="Later"]')).click();
    await waitFor(browser, () => !document.querySelector(".nookpane-update-dialog"), "Later did not close the dialog");
    await (await browser.$(".nookpane-brand")).click();
    const entry = await browser.$('//button[contains(@class, "nookpane-menu-item")][.//span[text()="Check for updates…"]]');
    await entry.waitForDisplayed({ timeout: 5000 });
    await entry.click();
    await waitFor(browser, () => !!document.querySelector(".nookpane-update-dialog:not(.is-exiting)"), "the check by hand did not offer 9.9.9");
    const running = processes().filter((p) => exeOf(p.pid) === program).map((p) => p.pid);
    assert.equal(running.length, 1);
    const before = statSync(program).ino;
    // The program ends itself once the new one is in place, so the click may not be answered.
    await (await browser.$('//div[contains(@class, "nookpane-update-actions")]/button[text()="Install and restart"]')).click().catch(() => {});
    const deadline = Date.now() + 60000;
    let started = [];
    while (Date.now() < deadline) {
      started = processes().filter((p) => !running.includes(p.pid) && exeOf(p.pid) === program);
      if (started.length > 0) break;
      await sleep(100);
    }
    assert.equal(started.length, 1, "the installed program was not started");
    assert.notEqual(statSync(program).ino, before);
    assert.ok(readFileSync(program).equals(pkg));
    assert.deepEqual(readdirSync(folder).sort(), ["nookpane", "uninstall.exe"]);
  });
});
