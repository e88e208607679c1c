// The program outlives a crashed web process, and ends when the automation session closes its window.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { setTimeout as sleep } from "node:timers/promises";
import { binary, descendantsOf, findAppWindow, freshHome, launch, processes, x11 } from "./harness.mjs";

async function until(check, ms, what) {
  const deadline = Date.now() + ms;
  while (Date.now() < deadline) {
    if (await check()) return;
    await sleep(100);
  }
  throw new Error(`${what} within ${ms} ms`);
}

test("a crashed web process is reloaded after a growing pause, and a page that keeps crashing is not", async () => {
  const { env } = freshHome("crash");
  // NOOKPANE_BENCH_PAINT makes the program print a line each time the mounted page first paints.
  const child = spawn(binary, [], { env: { ...env, NOOKPANE_BENCH_PAINT: "1" }, stdio: ["ignore", "pipe", "pipe"] });
  let stdout = "";
  let stderr = "";
  child.stdout.on("data", (d) => (stdout += d));
  child.stderr.on("data", (d) => (stderr += d));
  const exited = new Promise((resolve) => child.once("exit", (code, signal) => resolve({ code, signal })));
  const paints = () => stdout.split("nookpane:first-paint").length - 1;
  const crash = () => {
    // Every web process goes: the page's own may sit beside a spare one.
    const web = descendantsOf(child.pid, "WebKitWebProc");
    assert.ok(web.length > 0, "web process not found");
    for (const p of web) process.kill(p.pid, "SIGKILL");
  };
  try {
    await until(() => paints() === 1, 20000, "no first paint");
    for (const [n, pause] of [[2, 500], [3, 1000], [4, 2000]]) {
      crash();
      await until(() => paints() >= n, 20000, `no paint after crash ${n - 1}; stderr:\n${stderr}`);
      assert.match(stderr, new RegExp(`^web process terminated: crashed; reloading in ${pause} ms$`, "m"));
    }
    // The fourth crash within a minute: a page that says so, no reload loop, and the program stays.
    crash();
    await until(() => /4 times within a minute, not reloading$/m.test(stderr), 10000, `no give-up; stderr:\n${stderr}`);
    // The page that says so paints once too; after it nothing is loaded again.
    await until(() => paints() === 5, 15000, "the page that says the window stopped did not appear");
    await sleep(3000);
    assert.equal(paints(), 5);
    assert.equal(stderr.match(/reloading in/g).length, 3);
    assert.equal(child.exitCode, null);

    const id = await findAppWindow();
    x11("xdotool", ["windowactivate", "--sync", id]);
    x11("xdotool", ["key", "--clearmodifiers", "alt+F4"]);
    const result = await Promise.race([exited, sleep(10000).then(() => ({ timeout: true }))]);
    assert.deepEqual(result, { code: 0, signal: null });
  } finally {
    child.kill("SIGKILL");
  }
});

test("ending the automation session ends the program", async () => {
  const app = await launch();
  try {
    const [program] = descendantsOf(process.pid, "nookpane");
    assert.ok(program, "nookpane process not found");
    await app.browser.deleteSession();
    await until(() => !processes().some((p) => p.pid === program.pid), 10000, "nookpane did not exit after the session ended");
  } finally {
    await app.close();
  }
});
