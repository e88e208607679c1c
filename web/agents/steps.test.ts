import { describe, expect, it } from "vitest";
import { t } from "../settings/messages";
import type { AgentLogEntry } from "../shell/commands";
import {
  applySessionUpdate,
  buildAgentRun,
  describeLogEntry,
  flattenConfigOptions,
  parseSessionLog,
  runPlacement,
  StepIds,
  type Step,
  type Translate,
} from "./steps";

const entry: AgentLogEntry = { path: "/h/.dsh/sessions/a/b/session.v4.jsonl.zstd", sessionId: "0123456789ab", cwd: "/w/proj", createdAt: 0, modifiedAt: 0, size: 100 };
const zh: Translate = (key, params) => t("zh-CN", key, params);
const line = (type: string, data: unknown, time?: number) => JSON.stringify({ type, data, time });
const userLine = (text: string) => line("user/message", { content: [{ type: "text", text }] });

function live(updates: unknown[]): Step[] {
  const ids = new StepIds();
  let steps: Step[] = [];
  for (const u of updates) steps = applySessionUpdate(steps, u, ids, 5, zh).steps;
  return steps;
}

describe("live session updates", () => {
  it("joins chunks of one kind into the last step and splits on another kind", () => {
    const chunk = (kind: string, text: string) => ({ sessionUpdate: kind, content: { type: "text", text } });
    const steps = live([
      chunk("agent_message_chunk", "a"),
      chunk("agent_message_chunk", "b"),
      chunk("agent_thought_chunk", "t"),
      chunk("agent_message_chunk", "c"),
      chunk("agent_message_chunk", "d"),
    ]);
    expect(steps.map((s) => [s.kind, s.body])).toEqual([["message", "ab"], ["thought", "t"], ["message", "cd"]]);
  });

  it("tracks tool calls by id, keeps one usage step at the end, and shows unknown kinds raw", () => {
    const steps = live([
      { sessionUpdate: "tool_call", toolCallId: "c1", title: "read", status: "pending", rawInput: { path: "a" } },
      { sessionUpdate: "tool_call" },
      { sessionUpdate: "usage_update", used: 10, size: 100 },
      { sessionUpdate: "tool_call_update", toolCallId: "c1", status: "completed", rawOutput: "done" },
      { sessionUpdate: "tool_call_update", toolCallId: "nope", status: "failed" },
      { sessionUpdate: "usage_update", used: 20, size: 0 },
      { sessionUpdate: "weird", x: 1 },
      { sessionUpdate: "usage_update" },
    ]);
    expect(steps.map((s) => [s.id, s.kind, s.title, s.status ?? null, s.body ?? null])).toEqual([
      ["s1", "tool", "read", "completed", "done"],
      ["s2", "tool", "t2", "", ""],
      ["s3", "system", "weird", null, JSON.stringify({ sessionUpdate: "weird", x: 1 }, null, 2)],
      ["usage", "usage", "上下文 0", null, null],
    ]);
  });

  it("flattens grouped config choices", () => {
    expect(flattenConfigOptions([{ value: "a", name: "A" }, { name: "g", options: [{ value: "b", name: "B" }] }])).toEqual([
      { value: "a", name: "A" },
      { value: "b", name: "B" },
    ]);
  });
});

describe("parseSessionLog", () => {
  it("caps steps at the limit with ids r1… and still updates calls beyond it", () => {
    const lines = Array.from({ length: 2500 }, (_, i) => userLine(`u${i}`));
    const steps = parseSessionLog(lines.join("\n"), zh, {}, 1);
    expect(steps).toHaveLength(2000);
    expect([steps[0].id, steps[1999].id]).toEqual(["r1", "r2000"]);

    const small = parseSessionLog(
      [
        userLine("hi"),
        line("tool/call", { callId: "k", name: "grep", arguments: { q: 1 } }, 77),
        line("tool/call", { callId: "hidden", name: "late" }),
        line("tool/result", { message: { source: { callId: "hidden" }, content: [{ type: "text", text: "r" }] } }),
        line("tool/result", { toolCallId: "k", message: { content: [{ type: "text", text: "found" }] } }),
        "garbage",
        line("user/message", { source: { kind: "system" }, content: [{ type: "text", text: "skip" }] }),
      ].join("\n"),
      zh,
      { maxSteps: 2 },
      9,
    );
    expect(small).toEqual([
      { id: "r1", kind: "user", title: "你", body: "hi", at: 9 },
      { id: "r2", kind: "tool", title: "grep", body: '{\n  "q": 1\n}\n\n→ found', status: "done", at: 77, callId: "k" },
    ]);
  });

  it("cuts long bodies, and reads turns and errors", () => {
    const steps = parseSessionLog(
      [userLine("x".repeat(5000)), line("turn/start", { turn: 3 }), line("model/error", { m: "bad" }), line("assistant/message", { message: { content: [{ type: "text", text: " ok " }] } })].join("\r\n"),
      zh,
    );
    expect(steps[0].body).toBe(`${"x".repeat(3000)}\n…(5000 chars)`);
    expect(steps.slice(1).map((s) => [s.kind, s.title, s.body ?? null])).toEqual([
      ["system", "第 3 轮", null],
      ["error", "model/error", '{\n  "m": "bad"\n}'],
      ["message", "Agent", "ok"],
    ]);
  });
});

describe("runs on the board", () => {
  const steps = parseSessionLog(
    [userLine(`${"T".repeat(60)}\nsecond`), line("tool/call", { callId: "a", name: "t", arguments: "y".repeat(1000) }), ...Array.from({ length: 900 }, () => line("assistant/message", { message: { content: [{ type: "text", text: "m".repeat(2500) }] } }))].join("\n"),
    zh,
    {},
    1,
  );

  it("keeps what the granularity allows and titles the run", () => {
    const summary = buildAgentRun(entry, steps, "summary");
    expect(summary.title).toBe("T".repeat(48));
    expect(summary.steps).toHaveLength(120);
    expect(summary.steps!.every((s) => s.kind !== "tool" && (s.body ?? "").length <= 800)).toBe(true);
    expect([summary.totalSteps, summary.truncated]).toEqual([902, true]);

    const full = buildAgentRun(entry, steps, "full");
    expect(full.steps).toHaveLength(800);
    expect(full.steps![1]).toMatchObject({ kind: "tool", status: "called" });
    expect((full.steps![1].body as string).length).toBe(1000);
    const standard = buildAgentRun(entry, steps, "anything");
    expect((standard.steps![1].body as string).length).toBe(400);

    expect(buildAgentRun(entry, [], "standard")).toMatchObject({ title: "DSH · 01234567", agent: "DeepSeek Harness", source: "dsh-session", steps: [], totalSteps: 0, truncated: false });
  });

  it("places a run at the world point under canvas (120, 120)", () => {
    expect(runPlacement({ x: 100, y: 40, zoom: 2 })).toEqual({ x: 10, y: 40 });
    expect(runPlacement({ x: 0, y: 0, zoom: 0 })).toEqual({ x: 120, y: 120 });
  });

  it("describes a log entry", () => {
    expect(describeLogEntry({ ...entry, size: 100 })).toBe("/w/proj ·  · 1 KB");
    expect(describeLogEntry({ ...entry, cwd: "", size: 3 * 1_048_576 })).toBe("(unknown workspace) ·  · 3.0 MB");
  });
});
