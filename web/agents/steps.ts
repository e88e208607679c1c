/**
 * The steps the agent panel shows: built live from the agent's session updates, or replayed from a session log,
 * and the run record a replay becomes on the board.
 */

import type { AgentRunProps } from "../board/types";
import type { AgentGranularity } from "../settings/appSettings";
import type { LocaleContextValue } from "../settings/messages";
import type { AgentLogEntry } from "../shell/commands";

/** The catalogue in the user's language: step titles are made in it and kept as text. */
export type Translate = LocaleContextValue["t"];

export type StepKind = "user" | "message" | "thought" | "tool" | "usage" | "config" | "error" | "system";

export interface Step {
  id: string;
  kind: StepKind;
  title: string;
  body?: string;
  status?: string;
  at: number;
  toolCallId?: string;
  callId?: string;
}

export const STEP_LABEL_KEYS: Record<StepKind, string> = {
  user: "agent.kind.user",
  message: "agent.kind.message",
  thought: "agent.kind.thought",
  tool: "agent.kind.tool",
  usage: "agent.kind.usage",
  config: "agent.kind.config",
  error: "agent.kind.error",
  system: "agent.kind.system",
};

// ---- text helpers ------------------------------------------------------------------------------------------------

function cut(text: string, n: number): string {
  return text.length > n ? `${text.slice(0, n)}\n…(${text.length} chars)` : text;
}

export function clipText(text: string, n: number): string {
  return cut(text.trim(), n);
}

function valueText(value: unknown): string {
  if (value === null || value === undefined) return "";
  if (typeof value === "string") return value;
  try {
    return JSON.stringify(value, null, 2) ?? String(value);
  } catch {
    return String(value);
  }
}

export function clipValue(value: unknown, n: number): string {
  return clipText(valueText(value), n);
}

export function formatStepBody(value: unknown, n = 4000): string {
  return cut(valueText(value), n);
}

export function contentText(content: unknown): string {
  if (!content) return "";
  if (typeof content === "string") return content;
  if (Array.isArray(content)) return content.map(contentText).join("");
  if (typeof content === "object" && typeof (content as { text?: unknown }).text === "string")
    return (content as { text: string }).text;
  return "";
}

export interface ConfigChoice {
  value: string;
  name: string;
}

export interface ConfigOption {
  id: string;
  name: string;
  currentValue: string;
  options: unknown[];
}

export function flattenConfigOptions(options: unknown): ConfigChoice[] {
  if (!Array.isArray(options)) return [];
  const out: ConfigChoice[] = [];
  for (const o of options) {
    if (!o || typeof o !== "object") continue;
    const rec = o as { value?: unknown; name?: unknown; options?: unknown };
    if (typeof rec.value === "string") out.push({ value: rec.value, name: String(rec.name ?? rec.value) });
    else if (Array.isArray(rec.options)) out.push(...flattenConfigOptions(rec.options));
  }
  return out;
}

export function configOptionsOf(value: unknown): ConfigOption[] {
  if (!Array.isArray(value)) return [];
  return value.filter((o): o is ConfigOption => !!o && typeof o === "object" && typeof (o as ConfigOption).id === "string");
}

const str = (v: unknown): string => (v === null || v === undefined ? "" : String(v));
const isRecord = (v: unknown): v is Record<string, unknown> => !!v && typeof v === "object" && !Array.isArray(v);

// ---- live updates ------------------------------------------------------------------------------------------------

/** Makes the ids of live steps: "s" and a counter. */
export class StepIds {
  private n = 0;
  next(): string {
    return `s${++this.n}`;
  }
  /** Counts without making an id; tool calls use the value for their fallback call id. */
  bump(): number {
    return ++this.n;
  }
}

export interface LiveUpdateResult {
  steps: Step[];
  /** Present when the update reported new session options. */
  configOptions?: ConfigOption[];
}

/** The steps after one "session/update" notification's `update`. */
export function applySessionUpdate(steps: Step[], update: unknown, ids: StepIds, now: number, t: Translate): LiveUpdateResult {
  if (!isRecord(update)) return { steps };
  const kind = str(update.sessionUpdate);
  const add = (s: Omit<Step, "id" | "at">): Step[] => [...steps, { id: ids.next(), at: now, ...s }];
  switch (kind) {
    case "agent_message_chunk":
    case "agent_thought_chunk": {
      const stepKind: StepKind = kind === "agent_message_chunk" ? "message" : "thought";
      const text = contentText(update.content);
      const last = steps[steps.length - 1];
      if (last && last.kind === stepKind)
        return { steps: [...steps.slice(0, -1), { ...last, body: (last.body ?? "") + text }] };
      return { steps: add({ kind: stepKind, title: t(STEP_LABEL_KEYS[stepKind]), body: text }) };
    }
    case "tool_call": {
      const n = ids.bump();
      const toolCallId = update.toolCallId !== undefined && update.toolCallId !== null ? str(update.toolCallId) : `t${n}`;
      const body = formatStepBody(update.rawInput !== undefined ? update.rawInput : update.content);
      const title = typeof update.title === "string" ? update.title : toolCallId;
      return {
        steps: [...steps, { id: `s${n}`, kind: "tool", title, status: str(update.status), body, at: now, toolCallId }],
      };
    }
    case "tool_call_update": {
      const id = str(update.toolCallId);
      const body = formatStepBody(update.rawOutput !== undefined ? update.rawOutput : update.content);
      if (!steps.some((s) => s.toolCallId === id)) return { steps };
      return { steps: steps.map((s) => (s.toolCallId === id ? { ...s, status: str(update.status), body } : s)) };
    }
    case "usage_update": {
      const size = update.size;
      const title = `${t("agent.step.context", { used: str(update.used ?? 0) })}${size !== undefined && size !== null && size !== 0 ? ` / ${str(size)}` : ""}`;
      return { steps: [...steps.filter((s) => s.kind !== "usage"), { id: "usage", kind: "usage", title, at: now }] };
    }
    case "config_option_update":
      return { steps: add({ kind: "config", title: t("agent.step.configUpdated") }), configOptions: configOptionsOf(update.configOptions) };
    case "plan":
      return { steps: add({ kind: "system", title: t("agent.step.plan"), body: formatStepBody(update.entries ?? update) }) };
    default:
      return { steps: add({ kind: "system", title: kind || t("agent.step.update"), body: formatStepBody(update) }) };
  }
}

// ---- replay ------------------------------------------------------------------------------------------------------

export interface ReplayLimits {
  maxSteps: number;
  maxBody: number;
}

function textParts(content: unknown): string {
  if (!Array.isArray(content)) return "";
  return content
    .filter((c) => isRecord(c) && c.type === "text")
    .map((c) => str((c as Record<string, unknown>).text))
    .join("");
}

/** Steps of a session log's text; lines that are not JSON are skipped; steps without a time get `now`. */
export function parseSessionLog(text: string, t: Translate, limits: Partial<ReplayLimits> = {}, now = Date.now()): Step[] {
  const maxSteps = limits.maxSteps ?? 2000;
  const maxBody = limits.maxBody ?? 3000;
  const toolBody = Math.min(maxBody, 1500);
  const steps: Step[] = [];
  const calls = new Map<string, Step>();
  let counter = 0;
  const push = (s: Omit<Step, "id">): void => {
    if (steps.length < maxSteps) steps.push({ id: `r${++counter}`, ...s });
  };
  for (const raw of text.split("\n")) {
    if (!raw.trim()) continue;
    let rec: unknown;
    try {
      rec = JSON.parse(raw);
    } catch {
      continue;
    }
    if (!isRecord(rec)) continue;
    const type = str(rec.type);
    const data = isRecord(rec.data) ? rec.data : {};
    const at = typeof rec.time === "number" ? rec.time : now;
    if (type === "user/message") {
      const source = isRecord(data.source) ? data.source : null;
      if (source && source.kind !== undefined && source.kind !== "user") continue;
      const body = textParts(data.content);
      if (body) push({ kind: "user", title: t("agent.kind.user"), body: clipText(body, maxBody), at });
    } else if (type === "assistant/message") {
      const message = isRecord(data.message) ? data.message : {};
      const body = textParts(message.content);
      if (body) push({ kind: "message", title: t("agent.kind.message"), body: clipText(body, maxBody), at });
    } else if (type === "tool/call") {
      const callId = str(data.callId);
      counter += 1;
      const step: Step = {
        id: `r${counter}`,
        kind: "tool",
        title: data.name === undefined ? "tool" : str(data.name),
        body: clipValue(data.arguments, toolBody),
        status: "called",
        at,
        callId,
      };
      if (steps.length < maxSteps) steps.push(step);
      if (callId) calls.set(callId, step);
    } else if (type === "tool/result") {
      const message = isRecord(data.message) ? data.message : {};
      const source = isRecord(message.source) ? message.source : {};
      const id = str(data.toolCallId ?? message.toolCallId ?? source.callId);
      const body = clipText(textParts(message.content), toolBody);
      const call = calls.get(id);
      if (call) {
        if (body) call.body = call.body ? `${call.body}\n\n→ ${body}` : `\n→ ${body}`;
        call.status = "done";
      } else {
        push({ kind: "tool", title: t("agent.step.toolResult"), body, status: "done", at });
      }
    } else if (type === "turn/start") {
      const turn = typeof data.turn === "number" ? data.turn : Number(data.turn ?? 0) || 0;
      push({ kind: "system", title: t("agent.step.turn", { turn }), at });
    } else if (type === "error" || type.endsWith("/error")) {
      push({ kind: "error", title: type, body: clipValue(data, maxBody), at });
    }
  }
  return steps;
}

interface GranularityRow {
  maxSteps: number;
  textBody: number;
  toolBody: number;
  allKinds: boolean;
}

const GRANULARITY: Record<AgentGranularity, GranularityRow> = {
  summary: { maxSteps: 120, textBody: 800, toolBody: 0, allKinds: false },
  standard: { maxSteps: 300, textBody: 2000, toolBody: 400, allKinds: true },
  full: { maxSteps: 800, textBody: 2000, toolBody: 1500, allKinds: true },
};

export const GRANULARITY_LABEL_KEYS: Record<AgentGranularity, string> = {
  summary: "agent.granularity.summary",
  standard: "agent.granularity.standard",
  full: "agent.granularity.full",
};

export function buildAgentRun(entry: AgentLogEntry, steps: Step[], granularity: string): AgentRunProps {
  const row = GRANULARITY[granularity as AgentGranularity] ?? GRANULARITY.standard;
  const kept = steps.filter((s) => row.allKinds || s.kind === "user" || s.kind === "message").slice(0, row.maxSteps);
  const firstUser = steps.find((s) => s.kind === "user");
  const firstLine = (firstUser?.body ?? "").split("\n")[0].slice(0, 48);
  return {
    title: firstLine || `DSH · ${entry.sessionId.slice(0, 8)}`,
    agent: "DeepSeek Harness",
    source: "dsh-session",
    sessionId: entry.sessionId,
    cwd: entry.cwd,
    steps: kept.map((s) => {
      const limit = s.kind === "tool" ? row.toolBody : row.textBody;
      return {
        kind: s.kind === "usage" ? "system" : s.kind,
        title: s.title,
        body: s.body === undefined ? undefined : s.body.slice(0, limit),
        status: s.status,
        at: s.at,
      };
    }),
    totalSteps: steps.length,
    truncated: kept.length < steps.length,
  } as AgentRunProps;
}

export function describeLogEntry(entry: AgentLogEntry): string {
  const when = entry.createdAt ? new Date(entry.createdAt).toLocaleString() : "";
  const size =
    entry.size > 1_048_576 ? `${(entry.size / 1_048_576).toFixed(1)} MB` : `${Math.max(1, Math.round(entry.size / 1024))} KB`;
  return `${entry.cwd || "(unknown workspace)"} · ${when} · ${size}`;
}

/** The last component of a working folder, split at either separator. */
export function folderName(cwd: string): string {
  const parts = cwd.split(/[/\\]/).filter(Boolean);
  return parts[parts.length - 1] || cwd;
}

/** The world point shown at the canvas position (120, 120), where a placed run's corner goes. */
export function runPlacement(viewport: { x: number; y: number; zoom: number }): { x: number; y: number } {
  const zoom = viewport.zoom || 1;
  return { x: (120 - viewport.x) / zoom, y: (120 - viewport.y) / zoom };
}
