// The main window as the window manager sees it, and how the process ends.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { findAppWindow, freshHome, launch, runProgram, x11 } from "./harness.mjs";

describe("main window", () => {
  let app;
  before(async () => {
    app = await launch();
  });
  after(async () => {
    await app?.close();
  });

  test("is undecorated, 1280 by 800, titled, with an icon, and keeps the web data in the profile", async () => {
    const id = await findAppWindow();
    const info = x11("xwininfo", ["-id", id]);
    assert.match(info, /Width: 1280\b/);
    assert.match(info, /Height: 800\b/);
    assert.match(info, /Map State: IsViewable/);
    // Motif hints: flags 0x2 (decorations given), decorations 0 (none).
    assert.match(x11("xprop", ["-id", id, "_MOTIF_WM_HINTS"]), /= 0x2, 0x0,/);
    assert.match(x11("xprop", ["-id", id, "-notype", "_NET_WM_ICON"]), /_NET_WM_ICON\s*=/);
    const { readdirSync } = await import("node:fs");
    const profile = `${app.dirs.data}/app.nookpane.desktop`;
    assert.ok(readdirSync(profile).includes("EBWebView"), `EBWebView missing in ${profile}`);
  });

  test("resizing reaches the page as a window event", async () => {
    await app.browser.execute(() => {
      window.__sizes = [];
      window.__nookpaneBridge.listen("nookpane://window-resized", (e) => window.__sizes.push(e.payload));
    });
    await app.browser.setWindowSize(1000, 700);
    await app.browser.waitUntil(
      async () => await app.browser.execute(() => window.__sizes.some((s) => s.width === 1000 && s.height === 700)),
      { timeout: 5000, timeoutMsg: "no nookpane://window-resized event with 1000x700" },
    );
  });
});

describe("process end", () => {
  // Arguments, even a board path, change nothing: the command line is not read.
  for (const args of [[], ["/tmp/board.nook", "--flag"]]) {
    test(`closing the window ends the process with status 0 (args ${JSON.stringify(args)})`, async () => {
      const { env } = freshHome("close");
      const result = await runProgram({
        env,
        args,
        onStart: async () => {
          const id = await findAppWindow(15000);
          x11("xdotool", ["windowactivate", "--sync", id]);
          x11("xdotool", ["key", "--clearmodifiers", "alt+F4"]);
        },
      });
      assert.equal(result.signal, null, `killed by ${result.signal}; stderr:\n${result.stderr}`);
      assert.equal(result.code, 0, `stderr:\n${result.stderr}`);
    });
  }

  test("a start-up failure writes the help text only for the busy-profile marker", async () => {
    const help = Buffer.from(
      "\n[Nookpane] WebView2 用户数据目录被占用或已损坏（ERROR_BUSY）。\n" +
        "  1) 关闭其它 Nookpane 窗口后重试；\n" +
        "  2) 若仍失败：把 %LOCALAPPDATA%\\app.nookpane.desktop\\EBWebView 重命名为 EBWebView.bak，再启动（会重建缓存；Local Storage 可从备份恢复）。\n\n",
    );
    const cases = [
      ["profile busy (0x800700AA)", true],
      ["profile busy (0x800700aa)", false],
    ];
    for (const [error, withHelp] of cases) {
      const { env } = freshHome("fail");
      const result = await runProgram({ env: { ...env, NOOKPANE_TEST_STARTUP_ERROR: error } });
      const expected = Buffer.concat([withHelp ? help : Buffer.alloc(0), Buffer.from(`error while running Nookpane: ${error}\n`)]);
      assert.notEqual(result.code, 0);
      assert.equal(result.stderr.toString(), expected.toString(), error);
    }
  });
});
