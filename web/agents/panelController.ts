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
  type Translate,
} from "./steps";

export type AgentPhase = "idle" | "starting" | "live" | "replay" | "stopped";

export const PHASE_LABEL_KEYS: Record<AgentPhase, string> = {
  idle: "agent.phase.idle",
  starting: "agent.phase.starting",
  live: "agent.phase.live",
  replay: "agent.phase.replay",
  stopped: "agent.phase.stopped",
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
  t: Translate;
}

/** "Error: message" for error objects, the text itself for a host's rejection. */
export function errorText(err: unknown): string {
  return err instanceof Error ? `${err.name}: ${err.message}` : String(err);
}

function parseArgs(text: string, t: Translate): string[] {
  const value: unknown = JSON.parse(text);
  if (!Array.isArray(value) || !value.every((a) => typeof a === "string")) throw new Error(t("agent.error.argsNotStrings"));
  return value;
}

export class AgentPanelController {
  private state: AgentPanelState;
  private readonly listeners = new Set<() => void>();
  private client: AcpClient | null = null;
  private transport: AgentTransport | null = null;
  // The agent's process has ended: nothing would answer a close, which would only wait for its time-out.
  private agentGone = false;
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
    const t = this.props.t;
    const epoch = ++this.epoch;
    const current = () => epoch === this.epoch;
    // An agent that ended by itself still has its client and host entry: let them go first.
    if (this.client || this.transport) await this.stop();
    this.ids = new StepIds();
    this.set({ error: null, steps: [], configOptions: [], replayed: null, phase: "starting" });
    let args: string[];
    try {
      args = parseArgs(this.state.argsText, t);
    } catch (err) {
      this.set({ phase: "idle", error: t("agent.error.args", { error: errorText(err) }) });
      return;
    }
    const defaults = this.state.defaults;
    const program = this.state.programText.trim() || defaults?.program || "";
    if (!program) {
      this.set({ phase: "idle", error: t("agent.error.noProgram"), settingsOpen: true });
      return;
    }
    const env = defaults && defaults.env.length > 0 ? Object.fromEntries(defaults.env) : undefined;
    this.props.onSettingsChange({ ...this.props.settings, program, args });
    const cwd = this.props.boardCwd || defaults?.cwd || undefined;
    try {
      const transport = await this.host.openSession({ program, args, cwd, env });
      this.transport = transport;
      this.agentGone = false;
      const client = new AcpClient(
        {
          write: (line) =>
            transport.write(`${line}\n`).catch((err: unknown) => this.addStep("error", t("agent.step.writeFailed"), errorText(err))),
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
        if (transport === this.transport) this.agentGone = true;
        if (!current()) return;
        this.addStep("system", t("agent.step.exited", { code: code || "?" }));
        if (this.mounted) this.set({ phase: "stopped" });
      });
      client.onNotification((method, params) => {
        if (!current() || method !== "session/update" || !params || typeof params !== "object") return;
        const update = (params as { update?: unknown }).update;
        if (update === undefined || update === null) return;
        const next = applySessionUpdate(this.state.steps, update, this.ids, this.now(), t);
        this.set(next.configOptions ? { steps: next.steps, configOptions: next.configOptions } : { steps: next.steps });
      });
      client.onPermissionRequest((params) => this.askPermission(params));

      const init = (await client.initialize()) as Record<string, unknown> | null;
      const caps = init?.agentCapabilities as { promptCapabilities?: { image?: unknown } } | undefined;
      this.addStep(
        "system",
        t("agent.step.connected", { version: String(init?.protocolVersion ?? "?") }),
        caps?.promptCapabilities?.image ? t("agent.step.imagesSupported") : t("agent.step.imagesUnsupported"),
      );
      if (!cwd) throw new Error(t("agent.error.noFolder"));
      const session = (await client.newSession({ cwd })) as { sessionId?: unknown; configOptions?: unknown } | null;
      this.sessionId = String(session?.sessionId ?? "");
      this.set({ configOptions: configOptionsOf(session?.configOptions), phase: "live" });
      this.addStep("system", t("agent.step.sessionCreated"), this.sessionId);
      this.props.onToast(t("agent.toast.connected"));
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
    const title = typeof p.toolCall?.title === "string" ? p.toolCall.title : this.props.t("agent.step.toolCall");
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
      this.addStep("system", this.props.t("agent.step.denied"));
    } else {
      answer({ outcome: { outcome: "selected", optionId } });
      this.addStep("system", this.props.t("agent.step.granted"), optionId);
    }
  }

  async send(text: string): Promise<boolean> {
    const client = this.client;
    const sessionId = this.sessionId;
    if (!client || !sessionId || !text.trim() || this.state.awaiting) return false;
    const t = this.props.t;
    this.addStep("user", t("agent.kind.user"), text.trim());
    this.set({ awaiting: true });
    try {
      const result = await client.prompt({ sessionId, prompt: [{ type: "text", text }] });
      this.addStep("system", t("agent.step.turnEnded"), formatStepBody(result));
    } catch (err) {
      this.addStep("error", t("agent.step.promptFailed"), errorText(err));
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
      if (sessionId && !this.agentGone) {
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
      this.set({ steps: parseSessionLog(text, this.props.t, {}, this.now()), replayed: entry, phase: "replay" });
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
    this.props.onToast(this.props.t("agent.toast.runPlaced"));
  }

  changeSettings(patch: Partial<AgentViewSettings>): void {
    this.props.onSettingsChange({ ...this.props.settings, ...patch });
  }
}
