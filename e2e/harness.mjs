// Starts the real nookpane through WebKitWebDriver and hands back a webdriverio browser.
//
//   const app = await launch();            // fresh HOME and XDG folders, page mounted
//   await app.browser.execute(...);
//   await app.close();                      // ends the session, the driver and the program, always
//
// scripts/e2e provides DISPLAY, a D-Bus session and NOOKPANE_BINARY. Every wait is bounded and every child is
// killed on the way out, so a hung program fails a test instead of hanging CI.
import { spawn, execFileSync } from "node:child_process";
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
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

/**
 * A desktop program of our own that GIO finds through the home's XDG folders as the default one for `types` (MIME
 * types or "x-scheme-handler/…"). It appends the address or path it is started with to a file; answers that file.
 */
export function fakeDefaultProgram(home, types) {
  const log = path.join(home.dirs.home, "default-program.txt");
  const program = path.join(home.dirs.home, "default-program.sh");
  writeFileSync(program, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${log}'\n`);
  chmodSync(program, 0o755);
  const apps = path.join(home.dirs.data, "applications");
  mkdirSync(apps, { recursive: true });
  writeFileSync(
    path.join(apps, "nookpane-test-handler.desktop"),
    `[Desktop Entry]\nType=Application\nName=Test handler\nExec=${program} %u\nMimeType=${types.join(";")};\n`,
  );
  writeFileSync(path.join(home.dirs.config, "mimeapps.list"), "[Default Applications]\n" + types.map((t) => `${t}=nookpane-test-handler.desktop\n`).join(""));
  return log;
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

// Every live process as { pid, ppid, comm } from /proc (comm is cut at 15 characters by the kernel); zombies are
// left out, since they have ended and only wait for a parent to collect them.
export function processes() {
  const out = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      // "pid (comm) state ppid ..."; comm may hold spaces and parentheses, so split at the last ")".
      const close = stat.lastIndexOf(")");
      const comm = stat.slice(stat.indexOf("(") + 1, close);
      const [state, ppid] = stat.slice(close + 2).split(" ");
      if (state === "Z" || state === "X") continue;
      out.push({ pid: Number(entry), ppid: Number(ppid), comm });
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

// Waits until none of `pids` is alive, for at most `ms`; answers the ones still alive.
async function waitGone(pids, ms) {
  const deadline = Date.now() + ms;
  for (;;) {
    const alive = new Set(processes().map((p) => p.pid));
    const left = pids.filter((pid) => alive.has(pid));
    if (left.length === 0 || Date.now() >= deadline) return left;
    await sleep(50);
  }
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
// `program`: another copy of the executable to start instead of the built one.
export async function launch({ home, env: extraEnv = {}, args = [], mountTimeout = 60000, program = binary } = {}) {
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
  // WebKit's network process writes the page's local storage after the program has gone. Killing it with the
  // rest loses that write, and a restart on the same home that starts before it finishes reads the old values;
  // so the helpers are left to end by themselves, and close() returns only once every one of them has.
  const close = async () => {
    const tree = descendantsOf(driver.pid).map((p) => p.pid);
    if (browser) {
      try {
        await withTimeout(browser.deleteSession(), 10000, "ending the WebDriver session");
      } catch {
        // the program may already be gone; the driver is killed below either way
      }
      browser = undefined;
    }
    const program = descendantsOf(driver.pid, "nookpane").map((p) => p.pid);
    await waitGone(program, 5000);
    await killTree(driver);
    for (const pid of await waitGone(tree, 15000)) {
      try {
        process.kill(pid, "SIGKILL");
      } catch {
        // ended meanwhile
      }
    }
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
        connectionRetryTimeout: 60000,
        capabilities: { "webkitgtk:browserOptions": { binary: program, args } },
      }),
      70000,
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

// Types `text` into the focused field as a person does and waits until it has arrived. Keys sent while an editor
// is still taking the focus go elsewhere, so typing starts only once a field that takes text has it. The driver
// can fold two identical keys sent back to back into one ("needle" → "nedle"), so every key is its own press with
// a pause after it; and the next step may not start while keys are still on their way, so this returns only once
// the text just before the caret of the focused field ends with `text`. Spaces may arrive as no-break spaces in a
// rich text box; they count as spaces.
export async function typeText(browser, text, { timeout = 10000 } = {}) {
  await browser.waitUntil(
    async () =>
      await browser.execute(() => {
        const field = document.activeElement;
        return field instanceof HTMLInputElement || field instanceof HTMLTextAreaElement || !!field?.isContentEditable;
      }),
    { timeout, interval: 50, timeoutMsg: `nothing that takes text had the focus to type ${JSON.stringify(text)}` },
  );
  let keys = browser.action("key");
  for (const ch of text) keys = keys.down(ch).up(ch).pause(20);
  await keys.perform();
  let last = "";
  const arrived = browser.waitUntil(
    async () => {
      last = await browser.execute(() => {
        const field = document.activeElement;
        if (field instanceof HTMLInputElement || field instanceof HTMLTextAreaElement) {
          return field.value.slice(0, field.selectionStart ?? field.value.length);
        }
        const sel = getSelection();
        if (!field || !sel || sel.rangeCount === 0 || !field.contains(sel.focusNode)) return field?.textContent ?? "";
        const range = document.createRange();
        range.selectNodeContents(field);
        range.setEnd(sel.focusNode, sel.focusOffset);
        return range.toString();
      });
      return last.replaceAll("\u00a0", " ").endsWith(text);
    },
    { timeout, interval: 50 },
  );
  await arrived.catch(() => {
    throw new Error(`typed ${JSON.stringify(text)} but the focused field holds ${JSON.stringify(last)} before its caret`);
  });
}

// Presses keys together and lets them go in reverse order (a chord such as Ctrl+Z); a single key is a press.
export async function chord(browser, ...keys) {
  let a = browser.action("key");
  for (const k of keys) a = a.down(k);
  for (const k of [...keys].reverse()) a = a.up(k);
  await a.perform();
}
