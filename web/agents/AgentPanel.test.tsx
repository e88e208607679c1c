// @vitest-environment happy-dom
import { act } from "react";
import { describe, expect, it, vi } from "vitest";
import type { AgentLogEntry } from "../shell/commands";
import { host, mountEachTest, renderInLocale } from "../testing/mount";
import { fakeAgent, standardReplies, type Msg } from "../testing/fakeAgent";
import type { AppLocale } from "../settings/messages";
import { AgentPanel } from "./AgentPanel";
import type { AgentPanelHost } from "./panelController";

mountEachTest();

const HAN_OR_FULL_WIDTH = /[\u3000-\u303f\u4e00-\u9fff\uff00-\uffef]/;

/** Every text a person meets in the panel: what it shows, its tooltips, placeholders and accessible names. */
function shownTexts(): string[] {
  const texts = [host.textContent ?? ""];
  for (const el of host.querySelectorAll("*")) {
    for (const name of ["title", "placeholder", "aria-label"]) {
      const value = el.getAttribute(name);
      if (value) texts.push(value);
    }
  }
  return texts;
}

function button(text: string): HTMLButtonElement {
  const found = [...host.querySelectorAll("button")].find((b) => b.textContent?.trim() === text);
  if (!found) throw new Error(`no button "${text}" in: ${host.textContent}`);
  return found;
}

async function click(text: string): Promise<void> {
  await act(async () => button(text).click());
}

const entry: AgentLogEntry = { path: "/l/a.jsonl", sessionId: "abc", cwd: "/w/proj", createdAt: 0, modifiedAt: 0, size: 2048 };
const log = [
  { type: "user/message", data: { content: [{ type: "text", text: "fix it" }] } },
  { type: "turn/start", data: { turn: 3 } },
  { type: "tool/result", data: { toolCallId: "none", message: { content: [{ type: "text", text: "r" }] } } },
]
  .map((l) => JSON.stringify(l))
  .join("\n");

/** Drives the panel through every phase — empty logs, a live session with each kind of update and a permission
 * request, the agent's exit, a replay — and collects what is shown at each stop. */
async function walkThePanel(locale: AppLocale): Promise<string[]> {
  const agent = fakeAgent((msg: Msg, send) => {
    standardReplies(msg, send);
    if (msg.method !== "session/new") return;
    const update = (u: Msg) => send({ jsonrpc: "2.0", method: "session/update", params: { sessionId: "S1", update: u } });
    update({ sessionUpdate: "agent_thought_chunk", content: { type: "text", text: "hm" } });
    update({ sessionUpdate: "tool_call", toolCallId: "c1", rawInput: {} });
    update({ sessionUpdate: "usage_update", used: 10, size: 100 });
    update({ sessionUpdate: "config_option_update", configOptions: [] });
    update({ sessionUpdate: "plan", entries: [] });
    update({ sessionUpdate: "" });
    send({ jsonrpc: "2.0", id: 90, method: "session/request_permission", params: { options: [{ optionId: "ok", name: "Allow" }] } });
  });
  let logs: AgentLogEntry[] = [];
  const panelHost: AgentPanelHost = {
    launchDefaults: async () => ({ program: "", args: [], env: [], cwd: "/home/u" }),
    listLogs: async () => logs,
    readLog: async () => log,
    openSession: async () => agent.transport,
  };
  const toasts: string[] = [];
  const seen: string[] = [];
  const look = () => seen.push(...shownTexts());
  let settings = { program: "", args: [] as string[], env: {}, storageLimitMb: 8, granularity: "standard" as const };
  const render = () =>
    renderInLocale(
      <AgentPanel
        host={panelHost}
        boardCwd="/boards"
        settings={settings}
        onSettingsChange={(next) => (settings = next as typeof settings)}
        onClose={() => {}}
        onToast={(m) => toasts.push(m)}
        onPlaceRun={() => {}}
      />,
      locale,
    );
  await act(async () => render());
  look();  // no program yet: the settings are unfolded, no logs
  const start = host.querySelector(".nookpane-agent-toolbar button") as HTMLButtonElement;
  await act(async () => start.click());
  look();  // no program: the error line
  const program = host.querySelector(".nookpane-agent-config-body input") as HTMLInputElement;
  await act(async () => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(program, "dsh");
    program.dispatchEvent(new Event("input", { bubbles: true }));
  });
  await act(async () => start.click());
  await vi.waitFor(() => expect(host.querySelector(".nookpane-agent-permission")).not.toBeNull());
  look();  // live, every kind of step, the permission prompt
  await act(async () => (host.querySelector(".nookpane-agent-permission-actions button:last-child") as HTMLButtonElement).click());
  look();
  await act(async () => (host.querySelector(".nookpane-agent-toolbar button:last-child") as HTMLButtonElement).click());
  await act(async () => agent.transport.exit(""));
  look();  // stopped, and the agent's exit
  logs = [entry];
  await act(async () => (host.querySelector(".nookpane-agent-logs-head button") as HTMLButtonElement).click());
  await act(async () => (host.querySelector(".nookpane-agent-log-item") as HTMLButtonElement).click());
  await vi.waitFor(() => expect(host.querySelector(".nookpane-agent-replay-meta")).not.toBeNull());
  look();  // the replay
  await act(async () => (host.querySelector(".nookpane-agent-toolbar .primary") as HTMLButtonElement).click());
  seen.push(...toasts);
  return seen;
}

describe("AgentPanel texts", () => {
  it("shows an English user no Chinese text in any phase", async () => {
    const seen = await walkThePanel("en");
    expect(seen.filter((text) => HAN_OR_FULL_WIDTH.test(text))).toEqual([]);
    const all = seen.join("\n");
    for (const expected of ["External agent", "Enter the agent program's path first", "Permission request: Tool call",
      "Context 10 / 100", "Permission request denied", "Agent process ended (code ?)", "Turn 3", "Tool result",
      "Connected to the external agent", "Placed this run on the canvas"]) {
      expect(all).toContain(expected);
    }
    await click("End replay");
    expect(host.textContent).toContain("Not connected");
  });

  it("shows the Chinese texts in Chinese", async () => {
    const all = (await walkThePanel("zh-CN")).join("\n");
    for (const expected of ["外部 Agent 看板", "请先填写 agent 可执行文件路径", "权限请求：工具调用", "上下文 10 / 100", "第 3 轮", "已把这次运行放到画布"]) {
      expect(all).toContain(expected);
    }
  });
});
