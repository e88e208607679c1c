import { describe, expect, it, vi } from "vitest";
import type { AgentViewSettings } from "../settings/appSettings";
import { t } from "../settings/messages";
import type { AgentLogEntry } from "../shell/commands";
import { fakeAgent, standardReplies, type Msg } from "../testing/fakeAgent";
import type { AgentSessionOptions } from "./agentSession";
import { AgentPanelController, type AgentPanelProps } from "./panelController";

function setup(agent = fakeAgent(standardReplies), opts: Partial<AgentPanelProps> = {}, defaultsCwd: string | null = "/home/u") {
  let settings: AgentViewSettings = { program: "", args: [], env: {}, storageLimitMb: 8, granularity: "summary" };
  const toasts: string[] = [];
  const opened: AgentSessionOptions[] = [];
  const placed: unknown[] = [];
  const props: AgentPanelProps = {
    boardCwd: "/boards",
    settings,
    onSettingsChange: (next) => {
      settings = next;
      props.settings = next;
    },
    onToast: (m) => toasts.push(m),
    onPlaceRun: (run) => placed.push(run),
    t: (key, params) => t("zh-CN", key, params),
    ...opts,
  };
  const logs: AgentLogEntry[] = [{ path: "/l", sessionId: "abc", cwd: "/w", createdAt: 0, modifiedAt: 0, size: 1 }];
  const c = new AgentPanelController(
    {
      launchDefaults: async () => ({ program: "dsh", args: ["--profile", "acp"], env: [["ELECTRON_RUN_AS_NODE", "1"]], cwd: defaultsCwd }),
      listLogs: async () => logs,
      readLog: async () =>
        [JSON.stringify({ type: "user/message", data: { content: [{ type: "text", text: "fix it" }] } }), '{"type":"tool/call","data":{"name":"t"}}'].join("\n"),
      openSession: async (o) => (opened.push(o), agent.transport),
    },
    props,
    () => 42,
  );
  return { c, agent, toasts, opened, placed, settings: () => settings };
}

const titles = (c: AgentPanelController) => c.getState().steps.map((s) => s.title);

describe("AgentPanelController", () => {
  it("starts the default agent in the board folder, chats, answers a permission and stops cleanly", async () => {
    const agent = fakeAgent((msg, send) => {
      standardReplies(msg, send);
      if (msg.method === "session/prompt") {
        const update = (u: Msg) => send({ jsonrpc: "2.0", method: "session/update", params: { sessionId: "S1", update: u } });
        update({ sessionUpdate: "agent_message_chunk", content: { type: "text", text: "Hel" } });
        update({ sessionUpdate: "agent_message_chunk", content: { type: "text", text: "lo" } });
        send({ jsonrpc: "2.0", id: 90, method: "session/request_permission", params: { toolCall: { title: "rm" }, options: [{ optionId: "ok", name: "Allow" }] } });
      }
    });
    const { c, toasts, opened, settings } = setup(agent);
    await c.mount();
    expect(c.getState()).toMatchObject({ programText: "dsh", argsText: '["--profile","acp"]', settingsOpen: true, logs: [{ path: "/l" }] });
    c.setProgramText("   ");
    await c.start();
    expect(opened).toEqual([{ program: "dsh", args: ["--profile", "acp"], cwd: "/boards", env: { ELECTRON_RUN_AS_NODE: "1" } }]);
    expect(settings()).toMatchObject({ program: "dsh", args: ["--profile", "acp"] });
    expect(c.getState()).toMatchObject({ phase: "live", configOptions: [{ id: "mode" }] });
    expect(titles(c)).toEqual(["已连接 ACP v1", "会话已创建"]);
    expect(c.getState().steps[0].body).toBe("支持图片内容");
    expect(toasts).toEqual(["已连接外部 agent"]);

    const turn = c.send("  hello  ");
    await vi.waitFor(() => expect(c.getState().permission).toEqual({ title: "rm", options: [{ optionId: "ok", name: "Allow" }] }));
    expect(c.getState().awaiting).toBe(true);
    c.choosePermission("ok");
    await vi.waitFor(() => expect(agent.written.some((m) => m.id === 90)).toBe(true));
    expect(agent.written.find((m) => m.id === 90)).toEqual({ jsonrpc: "2.0", id: 90, result: { outcome: { outcome: "selected", optionId: "ok" } } });
    const prompt = agent.written.find((m) => m.method === "session/prompt")!;
    expect(prompt.params).toEqual({ sessionId: "S1", prompt: [{ type: "text", text: "  hello  " }] });
    agent.transport.stderr("  ");
    agent.transport.stderr("warn");
    const stepsBeforeEnd = c.getState().steps.map((s) => [s.kind, s.body ?? s.title]);
    expect(stepsBeforeEnd.slice(2)).toEqual([
      ["user", "hello"],
      ["message", "Hello"],
      ["system", "ok"],
      ["system", "warn"],
    ]);
    // Stopping while the turn still runs: cancel, close, dispose, kill.
    await c.stop();
    await turn;
    expect(agent.written.filter((m) => m.method).map((m) => m.method).slice(-2)).toEqual(["session/cancel", "session/close"]);
    expect(agent.transport.killed).toBe(1);
    expect(c.getState()).toMatchObject({ phase: "stopped", awaiting: false });
    expect(titles(c).at(-1)).toBe("提示失败");
  });

  it.each([
    ["[1]", "参数解析失败：Error: 参数必须是字符串数组的 JSON"],
    ["x", "参数解析失败：SyntaxError: "],
  ])("refuses the arguments %s before starting anything", async (args, error) => {
    const { c, opened } = setup();
    await c.mount();
    c.setArgsText(args);
    await c.start();
    expect(c.getState().phase).toBe("idle");
    expect(c.getState().error!.startsWith(error)).toBe(true);
    expect(opened).toEqual([]);
  });

  it("without a board folder or home folder the start fails and the agent is stopped", async () => {
    const { c, agent } = setup(undefined, { boardCwd: undefined }, null);
    await c.mount();
    await c.start();
    expect(c.getState()).toMatchObject({ phase: "stopped", error: "Error: 缺少工作目录：请先保存白板到文件夹" });
    expect(agent.transport.killed).toBe(1);
    expect(agent.written.map((m) => m.method)).toEqual(["initialize"]);
  });

  it("declines a permission request that a newer one replaces, and one still shown at stop", async () => {
    const { c, agent } = setup();
    await c.mount();
    await c.start();
    const push = (m: Msg) => {
      // Straight into the client, as the agent's stdout would.
      (c as unknown as { client: { pushChunk(t: string): void } }).client.pushChunk(`${JSON.stringify(m)}\n`);
    };
    push({ jsonrpc: "2.0", id: 1, method: "session/request_permission", params: { options: [] } });
    push({ jsonrpc: "2.0", id: 2, method: "session/request_permission", params: { toolCall: { title: "b" }, options: [] } });
    await vi.waitFor(() => expect(agent.written.some((m) => m.id === 1 && "result" in m)).toBe(true));
    expect(agent.written.find((m) => m.id === 1 && "result" in m)!.result).toEqual({ outcome: { outcome: "cancelled" } });
    expect(c.getState().permission!.title).toBe("b");
    const stopping = c.stop();
    await vi.waitFor(() => expect(agent.written.some((m) => m.id === 2 && "result" in m)).toBe(true));
    await stopping;
    expect(c.getState().permission).toBeNull();
  });

  it("reports the agent's exit, replays a log and places it as a run", async () => {
    const { c, agent, placed, toasts } = setup();
    await c.mount();
    await c.start();
    agent.transport.exit("");
    expect(c.getState().phase).toBe("stopped");
    expect(titles(c).at(-1)).toBe("agent 进程退出（code ?）");

    await c.replay(c.getState().logs[0]);
    // The stop before the replay does not wait on a close that the ended agent cannot answer.
    expect(agent.written.map((m) => m.method)).not.toContain("session/close");
    expect(agent.transport.killed).toBe(1);
    agent.transport.exit("killed");  // the stopped agent's last word arrives after the replay began
    expect(c.getState()).toMatchObject({ phase: "replay", replayed: { path: "/l" } });
    expect(c.getState().steps.map((s) => [s.id, s.kind, s.at])).toEqual([
      ["r1", "user", 42],
      ["r2", "tool", 42],
    ]);
    c.placeRun();
    expect(placed).toEqual([
      expect.objectContaining({ title: "fix it", sessionId: "abc", totalSteps: 2, truncated: true, steps: [expect.objectContaining({ kind: "user" })] }),
    ]);
    expect(toasts.at(-1)).toBe("已把这次运行放到画布");
    c.endReplay();
    expect(c.getState()).toMatchObject({ phase: "idle", steps: [], replayed: null });
  });
});
