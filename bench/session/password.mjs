// Setting a password on a large board right after it opens, in the real program: the render benchmark's mixed board
// is written to a file and opened through the window's Open; once the editor has taken it, the password is set from
// the menu as a person does, and the page records its frames from the dialog's Enter until the file is sealed and
// `[watch]` seconds after: the longest frame, the time in frames over 100 ms and the main thread's CPU. The save's
// own work (the content hash, the package, its encryption) is in these figures. Runs inside bench/session/password
// [nodes] [rounds] [watch]; BENCH_BINARIES=a,b compares builds taken in turn.
import { readFileSync } from "node:fs";
import path from "node:path";
import { freshHome, typeText } from "../../e2e/harness.mjs";
import { status, waitFor, waitForStatus, writeBoardFile } from "../../e2e/session_helpers.mjs";
import { webProcess } from "../render/page.mjs";
import { mixedBoardNodes } from "./board.mjs";
import { framesSince, launchWithFile, mainThreadMs, markNextLoad, openThroughWindow, startFrames } from "./frames.mjs";

const n = Number(process.argv[2]) || 100_000;
const rounds = Number(process.argv[3]) || 2;
const watchMs = (Number(process.argv[4]) || 6) * 1000;
const binaries = (process.env.BENCH_BINARIES || process.env.NOOKPANE_BINARY).split(",");
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const ENTER = "\uE007";

const nodes = mixedBoardNodes(n);
const longest = new Map(binaries.map((b) => [b, []]));
for (let round = 0; round < rounds; round++) {
  for (const program of binaries) {
    const out = await measure(program);
    console.log(`${program}, round ${round + 1}: ${out.line}`);
    longest.get(program).push(out.longest);
  }
}
const medianOf = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];
for (const program of binaries) {
  console.log(`${program}: password-longest-frame-ms ${medianOf(longest.get(program)).toFixed(0)} (median of ${rounds})`);
}

async function openMenuEntry(browser, label) {
  await (await browser.$(".nookpane-brand")).click();
  const entry = await browser.$(`//button[contains(@class, "nookpane-menu-item")][contains(., "${label}")]`);
  await entry.waitForClickable({ timeout: 60000 });
  await entry.click();
}

async function measure(program) {
  const home = freshHome("password");
  // Named as its title, so that the save keeps the title.
  const file = path.join(home.dirs.home, "Big.nook");
  writeBoardFile(file, "Big", nodes);
  const app = await launchWithFile(home, program, file);
  try {
    const { browser } = app;
    const pid = webProcess();
    await browser.execute(startFrames);
    await browser.execute(markNextLoad);
    await openThroughWindow(browser);
    await openMenuEntry(browser, "Encrypt");
    await (await browser.$("[data-password-dialog=set]")).waitForDisplayed({ timeout: 60000 });
    for (const field of await browser.$$("[data-password-dialog=set] input")) {
      await field.click();
      await typeText(browser, "correct horse", { timeout: 60000 });
    }
    const cpu0 = mainThreadMs(pid);
    const pressAt = await browser.execute(() => performance.now());
    await browser.keys([ENTER]);
    await waitForStatus(browser, (s) => s === "Saved encrypted", `the board was not sealed (status: ${JSON.stringify(await browser.execute(status))})`, 10 * 60 * 1000);
    const sealedAt = await browser.execute(() => performance.now());
    if (readFileSync(file).subarray(0, 6).toString("latin1") !== "NOOK01") throw new Error("the file is not sealed");
    await sleep(watchMs);
    const cpu = mainThreadMs(pid) - cpu0;
    const f = await browser.execute(framesSince, pressAt);
    const times = await browser.execute(() => [performance.now(), window.__loadedAt]);
    await browser.execute(() => void (window.__recording = false));
    return {
      longest: f.longest,
      line:
        `Enter ${(pressAt - times[1]).toFixed(0)} ms after the load; sealed ${(sealedAt - pressAt).toFixed(0)} ms after Enter; ` +
        `from Enter on: longest frame ${f.longest.toFixed(0)} ms, ${f.over100.toFixed(0)} ms in frames over 100 ms, main thread ${cpu} ms`,
    };
  } finally {
    await app.close();
  }
}
