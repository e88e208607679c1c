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

test("a crashed web process is logged and the page is loaded and painted again", async () => {
  const { env } = freshHome("crash");
  // NOOKPANE_BENCH_PAINT makes the program print a line each time the mounted page first paints.
  const child = spawn(binary, [], { env: { ...env, NOOKPANE_BENCH_PAINT: "1" }, stdio: ["ignore", "pipe", "pipe"] });
  let stdout = "";
  let stderr = "";
  child.stdout.on("data", (d) => (stdout += d));
  child.stderr.on("data", (d) => (stderr += d));
  const exited = new Promise((resolve) => child.once("exit", (code, signal) => resolve({ code, signal })));
  const paints = () => stdout.split("nookpane:first-paint").length - 1;
  try {
    await until(() => paints() === 1, 20000, "no first paint");
    // Every web process goes: the page's own may sit beside a spare one.
    const web = descendantsOf(child.pid, "WebKitWebProc");
    assert.ok(web.length > 0, "web process not found");
    for (const p of web) process.kill(p.pid, "SIGKILL");
    await until(() => paints() >= 2, 20000, `no paint after the crash; stderr:\n${stderr}`);
    assert.match(stderr, /^web process terminated: crashed; reloading$/m);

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
