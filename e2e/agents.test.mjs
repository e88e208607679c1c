// The agent panel in the real program, with our own stand-in agent as the child process: opened from the menu,
// started, a message typed and sent, the agent's permission request answered with the pointer, then stopped.
import { after, describe, test } from "node:test";
import assert from "node:assert/strict";
import { copyFileSync, mkdirSync } from "node:fs";
import path from "node:path";
import { chord, freshHome, launch, showBoardThroughSeam, typeText } from "./harness.mjs";

const fakeAgent = path.resolve("testdata/agents/fake_acp_agent.mjs");

async function until(browser, check, timeoutMsg, timeout = 15000) {
  await browser.waitUntil(check, { timeout, interval: 50, timeoutMsg });
}

const panelText = (browser, selector) =>
  browser.execute((s) => [...document.querySelectorAll(s)].map((e) => e.textContent), selector);

describe("agent panel", () => {
  const home = freshHome("agents");
  // The launch defaults find the agent as an installed script run by a named executable.
  const install = path.join(home.dirs.home, "agent-install");
  mkdirSync(path.join(install, "lib"), { recursive: true });
  copyFileSync(fakeAgent, path.join(install, "lib", "bin.js"));
  let app;
  after(async () => {
    await app?.close();
  });

  test("a session is started, chats with the agent, answers its permission request and is stopped", async () => {
    app = await launch({ home, env: { DSH_NODE_EXECUTABLE: process.execPath, DSH_INSTALL_DIR: install } });
    const { browser } = app;
    await showBoardThroughSeam(browser, { version: 1, nodes: [] }, { title: "Agents", viewport: { x: 0, y: 0, zoom: 1 } });

    await (await browser.$(".nookpane-brand")).click();
    await (await browser.$('//button[contains(@class, "nookpane-menu-item")][.//span[text()="External agent board"]]')).click();
    const start = await browser.$('//aside[@aria-label="External agent board"]//button[text()="Start DSH session"]');
    await start.waitForClickable({ timeout: 15000 });
    assert.equal(await (await browser.$(".nookpane-agent-empty")).getText(), "No sessions under ~/.dsh/sessions. Have a conversation in DSH first, then come back and refresh.");
    // The program comes from the launch defaults; the stored arguments do not name the script, so the user does.
    const program = await browser.$('//label[contains(., "Program")]/input');
    assert.equal(await program.getValue(), process.execPath);
    await (await browser.$('//label[contains(., "Arguments (JSON array)")]/input')).click();
    await chord(browser, "\uE009", "a");
    const script = path.join(install, "lib", "bin.js");
    await typeText(browser, JSON.stringify([script, "--profile", "acp"]));
    await start.click();
    await until(browser, async () => (await panelText(browser, ".nookpane-agent-sub"))[0] === "Connected", "the session did not go live");
    assert.deepEqual((await panelText(browser, ".nookpane-agent-title")).slice(0, 2), ["Connected over ACP v1", "Session created"]);

    await (await browser.$(".nookpane-agent-composer textarea")).click();
    await typeText(browser, "hello agent");
    await browser.action("key").down("\uE007").up("\uE007").perform();
    const allow = await browser.$('//div[contains(@class, "nookpane-agent-permission")]//button[text()="Allow once"]');
    await allow.waitForClickable({ timeout: 15000 });
    assert.equal(await (await browser.$(".nookpane-agent-permission-title")).getText(), "Permission request: write notes.txt");
    await allow.click();
    await until(browser, async () => (await panelText(browser, ".nookpane-agent-title")).includes("Turn ended"), "the turn did not end");

    const steps = await browser.execute(() =>
      [...document.querySelectorAll(".nookpane-agent-step")].map((s) => ({
        kind: s.querySelector(".nookpane-agent-kind").textContent,
        body: s.querySelector(".nookpane-agent-body")?.textContent ?? "",
        status: s.querySelector(".nookpane-agent-status")?.textContent ?? "",
      })),
    );
    const bodies = steps.map((s) => s.body);
    assert.ok(bodies.includes("hello agent"), bodies.join(" | "));
    assert.ok(bodies.includes("echo: hello agent"), bodies.join(" | "));
    assert.ok(bodies.includes("prompt received: hello agent"), "the agent's standard error is shown");
    assert.ok(steps.some((s) => s.kind === "Tool" && s.status === "completed" && s.body === "permission: allow-once"));

    await (await browser.$('//div[contains(@class, "nookpane-agent-toolbar")]//button[text()="Stop"]')).click();
    await until(browser, async () => (await panelText(browser, ".nookpane-agent-sub"))[0] === "Stopped", "the session did not stop");
    await until(browser, async () => (await panelText(browser, ".nookpane-agent-title")).some((t) => t.startsWith("Agent process ended (code ")),
      "the agent's exit was not reported");
  });
});
