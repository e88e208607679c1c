import { afterEach, describe, expect, it, vi } from "vitest";
import {
  chatCompletions,
  chatCompletionsStream,
  chatCompletionsUrl,
  createEventStreamReader,
  errorBodyMessage,
  friendlyAiError,
  parseChatResponse,
  rewordAiError,
  streamDeltaText,
} from "./chatClient";
import type { NookpaneBridge } from "../shell/bridge";
import type { AiSettings } from "./settings";

const settings: AiSettings = { baseUrl: "http://127.0.0.1:9/v1", apiKey: "k", model: "m0", maxContextChars: 32000 };

describe("chatCompletionsUrl", () => {
  it.each([
    ["https://x.test/v1/", "https://x.test/v1/chat/completions"],
    ["  https://x.test/v1  ", "https://x.test/v1/chat/completions"],
    ["https://x.test/v1/Chat/Completions", "https://x.test/v1/Chat/Completions"],
    ["https://x.test/v1/chat/completions/", "https://x.test/v1/chat/completions"],
    ["", "https://api.openai.com/v1/chat/completions"],
  ])("%s → %s", (base, url) => expect(chatCompletionsUrl(base)).toBe(url));
});

describe("error texts", () => {
  it.each([
    ['{"error":{"message":"bad key"}}', "bad key"],
    ['{"message":"top"}', "top"],
    ['[{"error":{"message":"first"}},{"error":{"message":"second"}}]', "first"],
    ['[{"message":"no"}]', null],
    ["<html>oops</html>", null],
    ['"text"', null],
  ])("errorBodyMessage(%s) = %s", (body, message) => expect(errorBodyMessage(body)).toBe(message));

  it.each([
    ["AI HTTP 401: invalid key", "AI HTTP 401: invalid key"],
    ['AI HTTP 429: {"error":{"message":"Rate limit reached"}}', "AI 请求过于频繁（429）。请稍后再试（当前 model=m0）。"],
    ["Request failed with status code 503", "AI 服务暂时繁忙（503）。请稍后再试，或在设置中换一个 model（当前 m0）。"],
    ["Error 503: the model is overloaded, unavailable", "AI 服务暂时繁忙（503）。请稍后再试，或在设置中换一个 model（当前 m0）。"],
    ["rate_limit_exceeded", "AI 请求过于频繁（429）。请稍后再试（当前 model=m0）。"],
    // A word that merely holds "rate" is no rate limit.
    ["could not generate an answer", "could not generate an answer"],
    ["AI request failed: connection refused", "AI request failed: connection refused"],
    ["AI 服务暂时不可用 (503)：服务繁忙或限流。请稍后再试，或在设置中换一个 model。", "AI 服务暂时不可用 (503)：服务繁忙或限流。请稍后再试，或在设置中换一个 model。"],
  ])("rewordAiError(%s)", (host, shown) => expect(rewordAiError(host, "m0").message).toBe(shown));

  it("adds the model advice to a retired-model message and keeps other messages", () => {
    expect(friendlyAiError("models/gemini-x is not found", "gemini-x")).toBe(
      "models/gemini-x is not found（当前 model=gemini-x。请在设置中改用 gemini-3.5-flash）",
    );
    expect(friendlyAiError("quota exceeded", "m")).toBe("quota exceeded");
  });

  it("keeps an error object that matches no rule", () => {
    const e = new TypeError("boom");
    expect(rewordAiError(e, "m")).toBe(e);
  });
});

describe("answers", () => {
  it.each([
    ['{"model":"m1","choices":[{"message":{"content":"  hi  "}}]}', { text: "hi", model: "m1" }],
    ['{"choices":[{"message":{"content":[{"text":"a"},{"x":1},{"text":"b"}]}}]}', { text: "ab", model: "m0" }],
    ['{"choices":[{"message":{"content":" ","reasoning_content":"think"}}]}', { text: "think", model: "m0" }],
  ])("parseChatResponse(%s)", (body, result) => expect(parseChatResponse(body, "m0")).toEqual(result));

  it.each([
    ["not json", "AI 返回非 JSON: not json"],
    ['{"choices":[]}', "AI 返回空内容"],
    ['{"error":{"message":"status code 429"}}', "AI 请求过于频繁（429）。请稍后再试（当前 model=m0）。"],
  ])("parseChatResponse(%s) fails", (body, message) => expect(() => parseChatResponse(body, "m0")).toThrow(message));

  it.each([
    ['{"choices":[{"delta":{"content":"He"}}]}', "He"],
    ['{"choices":[{"delta":{"content":null,"reasoning_content":"think"}}]}', "think"],
    ['{"choices":[{"delta":{"content":"","reasoning_content":"think"}}]}', ""],
    ['{"choices":[{"message":{"content":[{"text":"x"}]}}]}', "x"],
    ['{"choices":[{"delta":"text"}]}', null],
    ['{"error":{"message":"x"}}', null],
    ["[DONE]", null],
    ["{broken", null],
  ])("streamDeltaText(%s) = %s", (payload, text) => expect(streamDeltaText(payload)).toBe(text));

  it("splits an event stream at line ends however the bytes arrive", () => {
    const payloads: string[] = [];
    const r = createEventStreamReader((p) => payloads.push(p));
    for (const piece of ["event: x\r\ndata: {\"a\"", ":1}\r\n: comment\n\ndata:   [DONE]  \n", "data: tail"]) r.push(piece);
    r.end();
    expect(payloads).toEqual(['{"a":1}', "[DONE]", "tail"]);
  });
});

// The desktop path: a fake bridge that answers the two host commands the way a test says.
function fakeBridge(handle: (name: string, args: Record<string, unknown>, send: (m: unknown) => void) => Promise<unknown>) {
  const channels = new Map<number, (m: unknown) => void>();
  const calls: { name: string; args: Record<string, unknown> }[] = [];
  const bridge: NookpaneBridge = {
    token: "t",
    invoke: (name, args) => {
      const a = JSON.parse(JSON.stringify(args)) as Record<string, unknown>;
      calls.push({ name, args: a });
      const ch = typeof a.onEvent === "string" ? Number(a.onEvent.split(":")[1]) : -1;
      return handle(name, a, (m) => channels.get(ch)?.(m));
    },
    createChannel: (on) => {
      const id = channels.size + 1;
      channels.set(id, on);
      return id;
    },
    removeChannel: (id) => void channels.delete(id),
    listen: () => () => {},
  };
  (globalThis as { __nookpaneBridge?: NookpaneBridge }).__nookpaneBridge = bridge;
  return calls;
}

describe("chat client in the desktop shell", () => {
  afterEach(() => {
    delete (globalThis as { __nookpaneBridge?: NookpaneBridge }).__nookpaneBridge;
  });

  it("checks key and model before anything is sent", async () => {
    const calls = fakeBridge(async () => "");
    await expect(chatCompletionsStream([], { settings: { ...settings, apiKey: "" } })).rejects.toThrow("请先在「设置」中填写 API Key（仅存软件）");
    await expect(chatCompletions([], { ...settings, model: "" })).rejects.toThrow("请先在「设置」中填写 model");
    expect(calls).toEqual([]);
  });

  it("streams deltas after the channel's message and answers the host's text", async () => {
    const calls = fakeBridge(async (_name, _args, send) => {
      send("He");
      send("");
      send("llo");
      return { text: "", model: "" };
    });
    const seen: string[] = [];
    const result = await chatCompletionsStream([{ role: "user", content: "q" }], { settings, onDelta: (d) => seen.push(d) });
    expect(result).toEqual({ text: "Hello", model: "m0" });
    expect(seen).toEqual(["He", "llo"]);
    const request = calls[0].args.request as { url: string; apiKey: string; bodyJson: string };
    expect(calls[0].name).toBe("ai_chat_completions_stream");
    expect(request.url).toBe("http://127.0.0.1:9/v1/chat/completions");
    expect(request.bodyJson).toBe('{"model":"m0","messages":[{"role":"user","content":"q"}],"temperature":0.4,"stream":true}');
  });

  it("falls back to one whole answer when the stream fails, and reports the stream's error when both fail", async () => {
    fakeBridge(async (name, _a, send) => {
      if (name === "ai_chat_completions_stream") {
        send("partial");
        throw "AI stream read failed: reset";
      }
      return '{"model":"m2","choices":[{"message":{"content":"whole"}}]}';
    });
    const seen: string[] = [];
    await expect(chatCompletionsStream([], { settings, onDelta: (d) => seen.push(d) })).resolves.toEqual({ text: "whole", model: "m2" });
    await Promise.resolve();
    expect(seen).toEqual(["partial", "whole"]);

    fakeBridge(async (name) => {
      throw name === "ai_chat_completions_stream" ? 'AI HTTP 429: {"error":{"message":"rate limit"}}' : "AI request failed: refused";
    });
    await expect(chatCompletionsStream([], { settings })).rejects.toThrow("AI 请求过于频繁（429）。请稍后再试（当前 model=m0）。");
  });
});

describe("chat client in a browser", () => {
  afterEach(() => vi.unstubAllGlobals());

  it("reads the event stream of a fetch", async () => {
    const sse = 'data: {"choices":[{"delta":{"content":"He"}}]}\n\ndata: {"model":"m1","choices":[{"delta":{"content":"llo"}}]}\ndata: [DONE]\n';
    const fetchMock = vi.fn(async () => new Response(sse, { status: 200, headers: { "Content-Type": "text/event-stream" } }));
    vi.stubGlobal("fetch", fetchMock);
    const seen: string[] = [];
    await expect(chatCompletionsStream([], { settings, onDelta: (d) => seen.push(d) })).resolves.toEqual({ text: "Hello", model: "m0" });
    expect(seen).toEqual(["He", "llo"]);
  });

  it("turns an error status into its message", async () => {
    vi.stubGlobal("fetch", vi.fn(async () => new Response("<html>down</html>", { status: 500 })));
    await expect(chatCompletions([], settings)).rejects.toThrow("AI HTTP 500: <html>down</html>");
  });
});
