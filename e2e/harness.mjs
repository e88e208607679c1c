// Starts the real nookpane through WebKitWebDriver and hands back a webdriverio browser.
//
//   const app = await launch();            // fresh HOME and XDG folders, page mounted
//   await app.browser.execute(...);
//   await app.close();                      // ends the session, the driver and the program, always
//
// scripts/e2e provides DISPLAY, a D-Bus session and NOOKPANE_BINARY. Every wait is bounded and every child is
// killed on the way out, so a hung program fails a test instead of hanging CI.
import { spawn, execFileSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync } from "node:fs";
import net from "node:net";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { remote } from "webdriverio";

export const binary = process.env.NOOKPANE_BINARY ?? path.resolve("build/nookpane");
const runDir = process.env.NOOKPANE_E2E_RUN_DIR ?? "/tmp";
const driverCandidates = ["/usr/bin/WebKitWebDriver", "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/WebKitWebDriver"];

export function driverPath() {
  const found = driverCandidates.find((p) => existsSync(p));
  if (!found) throw new Error(`WebKitWebDriver not found (looked in ${driverCandidates.join(", ")})`);
  return found;
}

// A throwaway home with its XDG folders, and the environment that points the program at it.
export function freshHome(label = "home") {
  const home = mkdtempSync(path.join(runDir, `${label}-`));
  const dirs = {
    home,
    config: path.join(home, ".config"),
    data: path.join(home, ".local/share"),
    cache: path.join(home, ".cache"),
  };
  for (const dir of Object.values(dirs)) mkdirSync(dir, { recursive: true });
  const env = {
    ...process.env,
    HOME: home,
    XDG_CONFIG_HOME: dirs.config,
    XDG_DATA_HOME: dirs.data,
    XDG_CACHE_HOME: dirs.cache,
  };
  delete env.LOCALAPPDATA;
  return { dirs, env };
}

async function freePort() {
  return await new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function waitForPort(port, child, ms) {
  const deadline = Date.now() + ms;
  while (Date.now() < deadline) {
    if (child.exitCode !== null) throw new Error(`WebKitWebDriver exited early with ${child.exitCode}`);
    const open = await new Promise((resolve) => {
      const socket = net.connect(port, "127.0.0.1");
      socket.once("connect", () => (socket.destroy(), resolve(true)));
      socket.once("error", () => resolve(false));
    });
    if (open) return;
    await sleep(50);
  }
  throw new Error(`WebKitWebDriver did not listen on ${port} within ${ms} ms`);
}

// Every process as { pid, ppid, comm } from /proc (comm is cut at 15 characters by the kernel).
export function processes() {
  const out = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      // "pid (comm) state ppid ..."; comm may hold spaces and parentheses, so split at the last ")".
      const close = stat.lastIndexOf(")");
      const comm = stat.slice(stat.indexOf("(") + 1, close);
      const ppid = Number(stat.slice(close + 2).split(" ")[1]);
      out.push({ pid: Number(entry), ppid, comm });
    } catch {
      // the process ended while we looked
    }
  }
  return out;
}

// The processes below `pid`, optionally only those whose name starts with `name`.
export function descendantsOf(pid, name = "") {
  const all = processes();
  const found = [];
  const walk = (parent) => {
    for (const p of all.filter((q) => q.ppid === parent)) {
      if (p.comm.startsWith(name)) found.push(p);
      walk(p.pid);
    }
  };
  walk(pid);
  return found;
}

async function killTree(child, ms = 3000) {
  if (!child || child.exitCode !== null || child.signalCode !== null) return;
  const pids = [...descendantsOf(child.pid).map((p) => p.pid), child.pid];
  const signal = (sig) => {
    for (const pid of pids) {
      try {
        process.kill(pid, sig);
      } catch {
        // already gone
      }
    }
  };
  const exited = new Promise((resolve) => child.once("exit", () => resolve(true)));
  signal("SIGTERM");
  if (!(await Promise.race([exited, sleep(ms).then(() => false)]))) signal("SIGKILL");
}

async function withTimeout(promise, ms, what) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what} took longer than ${ms} ms`)), ms);
  });
  try {
    return await Promise.race([promise, timeout]);
  } finally {
    clearTimeout(timer);
  }
}

// Starts the program under WebKitWebDriver with a fresh home (or `home` from an earlier freshHome()), waits
// until the page has mounted, and returns { browser, dirs, driverLog, close }.
export async function launch({ home, env: extraEnv = {}, args = [], mountTimeout = 20000 } = {}) {
  const { dirs, env } = home ?? freshHome();
  const port = await freePort();
  const driverLog = [];
  const driver = spawn(driverPath(), [`--port=${port}`, "--host=127.0.0.1"], {
    env: { ...env, ...extraEnv, NOOKPANE_AUTOMATION: "1" },
    stdio: ["ignore", "pipe", "pipe"],
  });
  driver.stdout.on("data", (d) => driverLog.push(String(d)));
  driver.stderr.on("data", (d) => driverLog.push(String(d)));

  let browser;
  const close = async () => {
    if (browser) {
      try {
        await withTimeout(browser.deleteSession(), 10000, "ending the WebDriver session");
      } catch {
        // the program may already be gone; the driver is killed below either way
      }
      browser = undefined;
    }
    await killTree(driver);
  };

  try {
    await waitForPort(port, driver, 10000);
    browser = await withTimeout(
      remote({
        hostname: "127.0.0.1",
        port,
        path: "/",
        logLevel: "error",
        connectionRetryCount: 0,
        connectionRetryTimeout: 30000,
        capabilities: { "webkitgtk:browserOptions": { binary, args } },
      }),
      40000,
      "starting the WebDriver session",
    );
    await browser.waitUntil(
      async () => await browser.execute(() => (document.getElementById("root")?.childElementCount ?? 0) > 0),
      { timeout: mountTimeout, interval: 100, timeoutMsg: "the page did not mount into #root" },
    );
  } catch (error) {
    await close();
    throw new Error(`${error.message}\n--- driver output ---\n${driverLog.join("")}`);
  }
  return { browser, dirs, driverLog, close };
}

// Puts a board into the editor through the automation seam, shows the board screen as opening a file would, and
// waits until its canvas has started. `animate` reveals it as a board opened from a file does. Answers where the
// canvas sits in the page, so pointer actions can aim at world points.
export async function showBoardThroughSeam(browser, scene, meta, { animate = false } = {}) {
  await browser.waitUntil(async () => await browser.execute(() => !!window.__nookpaneTest?.editor), {
    timeout: 10000, interval: 100, timeoutMsg: "the automation seam did not appear (navigator.webdriver not true?)",
  });
  await browser.execute((text, m, a) => {
    window.__nookpaneTest.editor.load(JSON.parse(text), m, { animate: a });
    window.__nookpaneTest.showBoard();
  }, JSON.stringify(scene), meta, animate);
  await browser.waitUntil(async () => await browser.execute(() => !!window.__nookpaneTest?.canvas && !!document.querySelector(".nookpane-canvas-host canvas")), {
    timeout: 30000, interval: 100, timeoutMsg: "the canvas did not start for the loaded board",
  });
  return browser.execute(() => {
    const r = document.querySelector(".nookpane-board-canvas").getBoundingClientRect();
    return { left: r.left, top: r.top };
  });
}

// The visible top-level X window titled exactly "Nookpane", waiting up to `ms`.
export async function findAppWindow(ms = 10000) {
  const deadline = Date.now() + ms;
  while (Date.now() < deadline) {
    try {
      const ids = execFileSync("xdotool", ["search", "--onlyvisible", "--name", "^Nookpane$"], { encoding: "utf8" })
        .split("\n")
        .filter(Boolean);
      if (ids.length > 0) return ids[ids.length - 1];
    } catch {
      // xdotool exits 1 while nothing matches
    }
    await sleep(100);
  }
  throw new Error(`no visible window titled "Nookpane" within ${ms} ms`);
}

export function x11(cmd, args) {
  return execFileSync(cmd, args, { encoding: "utf8" });
}

export function readText(file) {
  return readFileSync(file, "utf8");
}

// Runs the program directly (no WebDriver) and resolves with { code, signal, stdout, stderr } once it exits;
// kills it after `ms`.
export function runProgram({ env, args = [], ms = 20000, onStart } = {}) {
  return new Promise((resolve, reject) => {
    const child = spawn(binary, args, { env, stdio: ["ignore", "pipe", "pipe"] });
    const stdout = [];
    const stderr = [];
    child.stdout.on("data", (d) => stdout.push(d));
    child.stderr.on("data", (d) => stderr.push(d));
    const timer = setTimeout(() => {
      killTree(child, 1000);
      reject(new Error(`nookpane did not exit within ${ms} ms; stderr:\n${Buffer.concat(stderr)}`));
    }, ms);
    child.once("error", (e) => (clearTimeout(timer), reject(e)));
    child.once("exit", (code, signal) => {
      clearTimeout(timer);
      resolve({ code, signal, stdout: Buffer.concat(stdout), stderr: Buffer.concat(stderr) });
    });
    if (onStart) onStart(child);
  });
}
