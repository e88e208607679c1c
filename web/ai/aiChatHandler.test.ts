import { afterEach, describe, expect, it, vi } from "vitest";
import { createAiChatHandler } from "./aiChatHandler";
import { DEFAULT_AI_SETTINGS } from "./settings";

const t = (key: string, params?: Record<string, string>) => (params ? `${key} ${JSON.stringify(params)}` : key);

describe("the root's chat handler", () => {
  afterEach(() => vi.unstubAllGlobals());

  it("says which settings ask and which model answered, or why it failed", async () => {
    const body = 'data: {"model":"m9","choices":[{"delta":{"content":"hi"}}]}\n\n';
    vi.stubGlobal("fetch", vi.fn(async () => new Response(body, { status: 200 })));
    const statuses: string[] = [];
    const settings = { ...DEFAULT_AI_SETTINGS, apiKey: "k", model: "m1" };
    const chat = createAiChatHandler({ resolve: () => ({ scope: "file", settings }), setStatus: (s) => statuses.push(s), t });
    const deltas: string[] = [];
    await expect(chat({ system: "s", user: "u", onDelta: (d) => deltas.push(d) })).resolves.toEqual({ text: "hi", model: "m1" });
    expect(deltas).toEqual(["hi"]);
    expect(statuses).toEqual(['status.askingAi {"scope":"status.aiScopeFile"}', 'status.aiWritten {"model":"m1"}']);

    statuses.length = 0;
    const noKey = createAiChatHandler({ resolve: () => ({ scope: "app", settings: DEFAULT_AI_SETTINGS }), setStatus: (s) => statuses.push(s), t });
    await expect(noKey({ system: "s", user: "u", onDelta: () => {} })).rejects.toThrow("请先在「设置」中填写 API Key（仅存软件）");
    expect(statuses).toEqual(['status.askingAi {"scope":"status.aiScopeApp"}', "Error: 请先在「设置」中填写 API Key（仅存软件）"]);
  });
});
