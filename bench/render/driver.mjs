// Starts the bench page in a real WebKitGTK web view under Xvfb and hands back a WebDriver session.
// Shared by the render benchmark and the in-program canvas checks.

import { spawn } from "node:child_process";
import { setTimeout as sleep } from "node:timers/promises";
import { fileURLToPath } from "node:url";
import path from "node:path";
import net from "node:net";
import { createServer } from "vite";
import { remote } from "webdriverio";

const here = path.dirname(fileURLToPath(import.meta.url));
const MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";

function freePort() {
  return new Promise((resolve, reject) => {
    const srv = net.createServer();
    srv.listen(0, "127.0.0.1", () => {
      const { port } = srv.address();
      srv.close(() => resolve(port));
    });
    srv.on("error", reject);
  });
}

async function waitForPort(port, ms) {
  const until = Date.now() + ms;
  while (Date.now() < until) {
    const ok = await new Promise((r) => {
      const s = net.connect(port, "127.0.0.1", () => (s.end(), r(true)));
      s.on("error", () => r(false));
    });
    if (ok) return;
    await sleep(100);
  }
  throw new Error(`port ${port} did not open`);
}

export async function startBench() {
  const server = await createServer({ configFile: path.join(here, "vite.config.ts"), root: here, server: { port: await freePort(), host: "127.0.0.1" } });
  await server.listen();
  const url = server.resolvedUrls.local[0];
  const display = `:${200 + Math.floor(Math.random() * 300)}`;
  const xvfb = spawn("Xvfb", [display, "-screen", "0", "1400x900x24", "-nolisten", "tcp"], { stdio: "ignore" });
  await sleep(500);
  const port = await freePort();
  const env = { ...process.env, DISPLAY: display, WEBKIT_DISABLE_COMPOSITING_MODE: "0" };
  const driver = spawn("WebKitWebDriver", [`--port=${port}`], { env, stdio: "ignore" });
  await waitForPort(port, 10000);
  const browser = await remote({
    hostname: "127.0.0.1",
    port,
    logLevel: "error",
    capabilities: { "webkitgtk:browserOptions": { binary: MINIBROWSER, args: ["--automation"] } },
  });
  const stop = async () => {
    try {
      await browser.deleteSession();
    } catch {}
    driver.kill();
    xvfb.kill();
    await server.close();
  };
  return { browser, url, stop };
}
