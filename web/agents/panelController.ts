/**
 * What the agent panel does, apart from how it looks: starting and stopping the agent, the steps of a live
 * session, permission requests, session options, and listing and replaying earlier sessions.
 */

import type { AgentViewSettings } from "../settings/appSettings";
import type { AgentLaunchDefaults, AgentLogEntry } from "../shell/commands";
import type { AgentRunProps } from "../board/types";
import { AcpClient } from "./acpClient";
import type { AgentSessionOptions, AgentTransport } from "./agentSession";
import {
  applySessionUpdate,
  buildAgentRun,
  configOptionsOf,
  formatStepBody,
  parseSessionLog,
  StepIds,
  type ConfigOption,
  type Step,
  type StepKind,
} from "./steps";

export type AgentPhase = "idle" | "starting" | "live" | "replay" | "stopped";

export const PHASE_LABELS: Record<AgentPhase, string> = {
  idle: "未连接",
  starting: "启动中…",
  live: "已连接",
  replay: "只读回放",
  stopped: "已停止",
};

const PANEL_TIMEOUT_MS = 120_000;

export interface PermissionOption {
  optionId: string;
  name: string;
}

export interface PermissionPrompt {
  title: string;
  options: PermissionOption[];
}

export interface AgentPanelState {
  defaults: AgentLaunchDefaults | null;
  programText: string;
  argsText: string;
  phase: AgentPhase;
  error: string | null;
  steps: Step[];
  configOptions: ConfigOption[];
  awaiting: boolean;
  permission: PermissionPrompt | null;
  settingsOpen: boolean;
  logs: AgentLogEntry[];
  logsLoading: boolean;
  replayed: AgentLogEntry | null;
}

export interface AgentPanelHost {
  launchDefaults(): Promise<AgentLaunchDefaults>;
  listLogs(): Promise<AgentLogEntry[]>;
  readLog(path: string): Promise<string>;
  openSession(opts: AgentSessionOptions): Promise<AgentTransport>;
}

export interface AgentPanelProps {
  boardCwd?: string;
  settings: AgentViewSettings;
  onSettingsChange(next: AgentViewSettings): void;
  onToast(message: string): void;
  onPlaceRun?(run: AgentRunProps): void;
}

/** "Error: message" for error objects, the text itself for a host's rejection. */
export function errorText(err: unknown): string {
  return err instanceof Error ? `${err.name}: ${err.message}` : String(err);
}

function parseArgs(text: string): string[] {
  const value: unknown = JSON.parse(text);
  if (!Array.isArray(value) || !value.every((a) => typeof a === "string")) throw new Error("参数必须是字符串数组的 JSON");
  return value;
}

export class AgentPanelController {
  private state: AgentPanelState;
  private readonly listeners = new Set<() => void>();
  private client: AcpClient | null = null;
  private transport: AgentTransport | null = null;
  private sessionId: string | null = null;
  private ids = new StepIds();
  private answerPermission: ((result: unknown) => void) | null = null;
  private mounted = false;
  // Bumped by each start and replay: what an earlier agent still sends after it was stopped is dropped then.
  private epoch = 0;

  constructor(
    private readonly host: AgentPanelHost,
    private props: AgentPanelProps,
    private readonly now: () => number = Date.now,
  ) {
    this.state = {
      defaults: null,
      programText: props.settings.program,
      argsText: JSON.stringify(props.settings.args),
      phase: "idle",
      error: null,
      steps: [],
      configOptions: [],
      awaiting: false,
      permission: null,
      settingsOpen: props.settings.program === "",
      logs: [],
      logsLoading: false,
      replayed: null,
    };
  }

  getState = (): AgentPanelState => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  setProps(props: AgentPanelProps): void {
    this.props = props;
  }

  private set(patch: Partial<AgentPanelState>): void {
    this.state = { ...this.state, ...patch };
    for (const l of [...this.listeners]) l();
  }

  private addStep(kind: StepKind, title: string, body?: string): void {
    const step: Step = { id: this.ids.next(), kind, title, at: this.now() };
    if (body !== undefined) step.body = body;
    this.set({ steps: [...this.state.steps, step] });
  }

  async mount(): Promise<void> {
    this.mounted = true;
    const defaults = this.host.launchDefaults().then(
      (d) => {
        if (!this.mounted) return;
        const patch: Partial<AgentPanelState> = { defaults: d };
        if (!this.state.programText) patch.programText = d.program;
        const args = this.state.argsText.trim();
        if (!args || args === "[]") patch.argsText = JSON.stringify(d.args);
        this.set(patch);
      },
      (err: unknown) => this.mounted && this.set({ error: errorText(err) }),
    );
    await Promise.all([defaults, this.loadLogs()]);
  }

  async unmount(): Promise<void> {
    this.mounted = false;
    await this.stop();
  }

  setProgramText(programText: string): void {
    this.set({ programText });
  }
  setArgsText(argsText: string): void {
    this.set({ argsText });
  }
  toggleSettings(): void {
    this.set({ settingsOpen: !this.state.settingsOpen });
  }

  async start(): Promise<void> {
    const epoch = ++this.epoch;
    const current = () => epoch === this.epoch;
    // An agent that ended by itself still has its client and host entry: let them go first.
    if (this.client || this.transport) await this.stop();
    this.ids = new StepIds();
    this.set({ error: null, steps: [], configOptions: [], replayed: null, phase: "starting" });
    let args: string[];
    try {
      args = parseArgs(this.state.argsText);
    } catch (err) {
      this.set({ phase: "idle", error: `参数解析失败：${errorText(err)}` });
      return;
    }
    const defaults = this.state.defaults;
    const program = this.state.programText.trim() || defaults?.program || "";
    if (!program) {
      this.set({ phase: "idle", error: "请先填写 agent 可执行文件路径", settingsOpen: true });
      return;
    }
    const env = defaults && defaults.env.length > 0 ? Object.fromEntries(defaults.env) : undefined;
    this.props.onSettingsChange({ ...this.props.settings, program, args });
    const cwd = this.props.boardCwd || defaults?.cwd || undefined;
    try {
      const transport = await this.host.openSession({ program, args, cwd, env });
      this.transport = transport;
      const client = new AcpClient(
        {
          write: (line) =>
            transport.write(`${line}\n`).catch((err: unknown) => this.addStep("error", "写入 agent 失败", errorText(err))),
        },
        PANEL_TIMEOUT_MS,
      );
      this.client = client;
      transport.onLine((l) => {
        if (!current()) return;
        if (l.stream === "stdout") client.pushChunk(`${l.line}\n`);
        else if (l.line.trim()) this.addStep("system", "stderr", l.line.slice(0, 2000));
      });
      transport.onExit((code) => {
        if (!current()) return;
        this.addStep("system", `agent 进程退出（code ${code || "?"}）`);
        if (this.mounted) this.set({ phase: "stopped" });
      });
      client.onNotification((method, params) => {
        if (!current() || method !== "session/update" || !params || typeof params !== "object") return;
        const update = (params as { update?: unknown }).update;
        if (update === undefined || update === null) return;
        const next = applySessionUpdate(this.state.steps, update, this.ids, this.now());
        this.set(next.configOptions ? { steps: next.steps, configOptions: next.configOptions } : { steps: next.steps });
      });
      client.onPermissionRequest((params) => this.askPermission(params));

      const init = (await client.initialize()) as Record<string, unknown> | null;
      const caps = init?.agentCapabilities as { promptCapabilities?: { image?: unknown } } | undefined;
      this.addStep(
        "system",
        `已连接 ACP v${init?.protocolVersion ?? "?"}`,
        caps?.promptCapabilities?.image ? "支持图片内容" : "当前路由不支持图片内容：图片/文件以 resource_link 发送",
      );
      if (!cwd) throw new Error("缺少工作目录：请先保存白板到文件夹");
      const session = (await client.newSession({ cwd })) as { sessionId?: unknown; configOptions?: unknown } | null;
      this.sessionId = String(session?.sessionId ?? "");
      this.set({ configOptions: configOptionsOf(session?.configOptions), phase: "live" });
      this.addStep("system", "会话已创建", this.sessionId);
      this.props.onToast("已连接外部 agent");
    } catch (err) {
      this.set({ phase: "idle", error: errorText(err) });
      await this.stop();
    }
  }

  private askPermission(params: unknown): Promise<unknown> {
    // A newer request replaces a shown one; the agent waits for every answer, so the older one is declined.
    this.answerPermission?.({ outcome: { outcome: "cancelled" } });
    const p = (params ?? {}) as { toolCall?: { title?: unknown }; options?: unknown };
    const options = Array.isArray(p.options)
      ? p.options
          .filter((o): o is Record<string, unknown> => !!o && typeof o === "object")
          .map((o) => ({ optionId: String(o.optionId ?? ""), name: String(o.name ?? o.optionId ?? "") }))
      : [];
    const title = typeof p.toolCall?.title === "string" ? p.toolCall.title : "工具调用";
    return new Promise((resolve) => {
      this.answerPermission = resolve;
      this.set({ permission: { title, options } });
    });
  }

  choosePermission(optionId: string | null): void {
    const answer = this.answerPermission;
    if (!answer) return;
    this.answerPermission = null;
    this.set({ permission: null });
    if (optionId === null) {
      answer({ outcome: { outcome: "cancelled" } });
      this.addStep("system", "已拒绝权限请求");
    } else {
      answer({ outcome: { outcome: "selected", optionId } });
      this.addStep("system", "已授权", optionId);
    }
  }

  async send(text: string): Promise<boolean> {
    const client = this.client;
    const sessionId = this.sessionId;
    if (!client || !sessionId || !text.trim() || this.state.awaiting) return false;
    this.addStep("user", "你", text.trim());
    this.set({ awaiting: true });
    try {
      const result = await client.prompt({ sessionId, prompt: [{ type: "text", text }] });
      this.addStep("system", "本轮结束", formatStepBody(result));
    } catch (err) {
      this.addStep("error", "提示失败", errorText(err));
    }
    this.set({ awaiting: false });
    return true;
  }

  async setConfig(configId: string, value: string): Promise<void> {
    const client = this.client;
    if (!client || !this.sessionId) return;
    try {
      const result = (await client.setConfigOption({ sessionId: this.sessionId, configId, value })) as {
        configOptions?: unknown;
      } | null;
      if (result && Array.isArray(result.configOptions)) this.set({ configOptions: configOptionsOf(result.configOptions) });
    } catch (err) {
      this.set({ error: errorText(err) });
    }
  }

  async stop(): Promise<void> {
    const client = this.client;
    const transport = this.transport;
    const sessionId = this.sessionId;
    this.client = null;
    this.transport = null;
    this.sessionId = null;
    // A request still shown is declined: the agent is told before the cancel, as the protocol asks.
    const answer = this.answerPermission;
    this.answerPermission = null;
    answer?.({ outcome: { outcome: "cancelled" } });
    this.set({ permission: null, phase: "stopped", awaiting: false });
    if (client) {
      if (sessionId) {
        client.cancel(sessionId);
        await client.closeSession(sessionId).catch(() => {});
      }
      client.dispose();
    }
    if (transport) await transport.kill().catch(() => {});
  }

  async loadLogs(): Promise<void> {
    this.set({ logsLoading: true });
    try {
      const logs = await this.host.listLogs();
      this.set({ logs, logsLoading: false });
    } catch (err) {
      this.set({ error: errorText(err), logsLoading: false });
    }
  }

  async replay(entry: AgentLogEntry): Promise<void> {
    this.epoch++;
    this.set({ error: null });
    await this.stop();
    try {
      const text = await this.host.readLog(entry.path);
      this.set({ steps: parseSessionLog(text, {}, this.now()), replayed: entry, phase: "replay" });
    } catch (err) {
      this.set({ error: errorText(err) });
    }
  }

  endReplay(): void {
    this.set({ steps: [], replayed: null, phase: "idle" });
  }

  placeRun(): void {
    const entry = this.state.replayed;
    if (this.state.phase !== "replay" || !entry || !this.props.onPlaceRun) return;
    this.props.onPlaceRun(buildAgentRun(entry, this.state.steps, this.props.settings.granularity));
    this.props.onToast("已把这次运行放到画布");
  }

  changeSettings(patch: Partial<AgentViewSettings>): void {
    this.props.onSettingsChange({ ...this.props.settings, ...patch });
  }
}
