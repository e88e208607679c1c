// The chat-completions client: inside the desktop shell the host posts the request (so no key or answer passes
// through the page's network stack), in a plain browser the page's own fetch does. Every failure reaches the
// caller as an Error whose message is the text the user sees.

import { Channel, isDesktopShell } from "../shell/bridge";
import { command } from "../shell/commands";
import { loadAppSettings } from "../settings/appSettings";
import { DEFAULT_AI_SETTINGS, type AiSettings } from "./settings";

export interface ChatMessage {
  role: "system" | "user";
  content: string;
}

export interface ChatResult {
  text: string;
  model: string;
}

const CHAT_PATH = "/chat/completions";
export const EMPTY_ANSWER = "AI 返回空内容";
const NOT_JSON = "AI 返回非 JSON: ";
const NO_KEY = "请先在「设置」中填写 API Key（仅存软件）";
const NO_MODEL = "请先在「设置」中填写 model";

/** The chat-completions address of a provider's base address; one that already names it stays as it is. */
export function chatCompletionsUrl(baseUrl: string): string {
  let base = baseUrl.trim();
  if (base.endsWith("/")) base = base.slice(0, -1);
  if (!base) return DEFAULT_AI_SETTINGS.baseUrl + CHAT_PATH;
  return base.toLowerCase().endsWith(CHAT_PATH) ? base : base + CHAT_PATH;
}

function requestBody(model: string, messages: readonly ChatMessage[], stream: boolean): string {
  return JSON.stringify(stream ? { model, messages, temperature: 0.4, stream: true } : { model, messages, temperature: 0.4 });
}

const isRecord = (v: unknown): v is Record<string, unknown> => v !== null && typeof v === "object" && !Array.isArray(v);

/** An error (or a host's rejection text) as the text shown for it. */
export function errorText(error: unknown): string {
  return error instanceof Error ? `${error.name}: ${error.message}` : String(error);
}

function joinedPartTexts(parts: readonly unknown[]): string {
  return parts.map((p) => (isRecord(p) && typeof p.text === "string" ? p.text : "")).join("");
}

// ---- error texts ----

/** The message a provider's error body carries, if any. */
export function errorBodyMessage(text: string): string | null {
  let body: unknown;
  try {
    body = JSON.parse(text);
  } catch {
    return null;
  }
  const first = Array.isArray(body) ? body[0] : body;
  if (!isRecord(first)) return null;
  const inner = isRecord(first.error) ? first.error.message : undefined;
  if (inner) return String(inner);
  if (!Array.isArray(body) && first.message) return String(first.message);
  return null;
}

// "rate" as a word of its own: a message about generating or an accurate answer is no rate limit.
const RATE_WORD = /(^|[^a-z])rate([^a-z]|$)/i;

/** Busy, rate-limit and retired-model messages put in words that say what to do. */
export function friendlyAiError(message: string, model: string): string {
  const m = message.toLowerCase();
  if (["status code 503", "http 503", "unavailable", "high demand"].some((s) => m.includes(s))) {
    return `AI 服务暂时繁忙（503）。请稍后再试，或在设置中换一个 model（当前 ${model}）。`;
  }
  if (m.includes("status code 429") || m.includes("http 429") || RATE_WORD.test(message)) {
    return `AI 请求过于频繁（429）。请稍后再试（当前 model=${model}）。`;
  }
  if (["no longer available", "is not found", "not supported"].some((s) => m.includes(s))) {
    return `${message}（当前 model=${model}。请在设置中改用 gemini-3.5-flash）`;
  }
  return message;
}

export function httpErrorText(status: number | string, text: string, model: string): string {
  const message = errorBodyMessage(text);
  return message ? friendlyAiError(message, model) : `AI HTTP ${status}: ${text.slice(0, 240)}`;
}

/** A failure of the host or the network as the user should read it; what matches no rule stays as it was. */
export function rewordAiError(error: unknown, model: string): Error {
  const r = errorText(error);
  const http = /^AI HTTP (\d+):\s*([\s\S]*)$/.exec(r);
  if (http) return new Error(httpErrorText(http[1], http[2], model));
  if (/status code\s*503/i.test(r) || /\b503\b[\s\S]*unavailable/i.test(r) || /high demand/i.test(r)) {
    return new Error(friendlyAiError(r, model));
  }
  if (/status code\s*429/i.test(r) || RATE_WORD.test(r)) return new Error(friendlyAiError(r, model));
  return error instanceof Error ? error : new Error(r);
}

// ---- answers ----

/** A whole (unstreamed) answer. */
export function parseChatResponse(text: string, model: string): ChatResult {
  let json: unknown;
  try {
    json = JSON.parse(text);
  } catch {
    throw new Error(NOT_JSON + text.slice(0, 200));
  }
  const r = isRecord(json) ? json : {};
  const err = isRecord(r.error) ? r.error.message : undefined;
  if (err) throw new Error(friendlyAiError(String(err), model));
  const choice = Array.isArray(r.choices) ? r.choices[0] : undefined;
  const m = isRecord(choice) && isRecord(choice.message) ? choice.message : {};
  let answer = "";
  if (typeof m.content === "string") answer = m.content.trim();
  else if (Array.isArray(m.content)) answer = joinedPartTexts(m.content).trim();
  if (!answer && typeof m.reasoning_content === "string") answer = m.reasoning_content.trim();
  if (!answer) throw new Error(EMPTY_ANSWER);
  return { text: answer, model: r.model ? String(r.model) : model };
}

/** The answer text of one `data:` payload of an event stream, or null when it carries none. */
export function streamDeltaText(payload: string): string | null {
  if (!payload || payload === "[DONE]") return null;
  let chunk: unknown;
  try {
    chunk = JSON.parse(payload);
  } catch {
    return null;
  }
  const choice = isRecord(chunk) && Array.isArray(chunk.choices) ? chunk.choices[0] : undefined;
  if (!isRecord(choice)) return null;
  const part = "delta" in choice ? choice.delta : "message" in choice ? choice.message : undefined;
  if (!isRecord(part)) return null;
  if (typeof part.content === "string") return part.content;
  if (Array.isArray(part.content)) return joinedPartTexts(part.content);
  return typeof part.reasoning_content === "string" ? part.reasoning_content : null;
}

function checkedSettings(settings: AiSettings): AiSettings {
  if (!settings.apiKey) throw new Error(NO_KEY);
  if (!settings.model) throw new Error(NO_MODEL);
  return settings;
}


// ---- requests ----

/** One request for the whole answer. Without settings, the stored application settings are used. */
export async function chatCompletions(messages: readonly ChatMessage[], settings?: AiSettings): Promise<ChatResult> {
  const s = checkedSettings(settings ?? loadAppSettings().app);
  const url = chatCompletionsUrl(s.baseUrl);
  const bodyJson = requestBody(s.model, messages, false);
  let text: string;
  try {
    if (isDesktopShell()) {
      text = await command("ai_chat_completions", { request: { url, apiKey: s.apiKey, bodyJson } });
    } else {
      const response = await fetch(url, {
        method: "POST",
        headers: { "Content-Type": "application/json", Authorization: `Bearer ${s.apiKey}` },
        body: bodyJson,
      });
      text = await response.text();
      if (response.status < 200 || response.status > 299) throw new Error(httpErrorText(response.status, text, s.model));
    }
  } catch (error) {
    throw rewordAiError(error, s.model);
  }
  return parseChatResponse(text, s.model);
}

/**
 * A streamed request: `onDelta` gets each piece of answer text as it arrives. When streaming fails for any
 * reason the whole answer is asked for once more, and arrives as one last piece.
 */
export async function chatCompletionsStream(
  messages: readonly ChatMessage[],
  options: { settings?: AiSettings; onDelta?: (text: string) => void } = {},
): Promise<ChatResult> {
  const s = checkedSettings(options.settings ?? loadAppSettings().app);
  const url = chatCompletionsUrl(s.baseUrl);
  const bodyJson = requestBody(s.model, messages, true);
  const { onDelta } = options;
  try {
    return isDesktopShell() ? await hostChatStream(url, s, bodyJson, onDelta) : await fetchChatStream(url, s.apiKey, bodyJson, s.model, onDelta);
  } catch (streamError) {
    let whole: ChatResult;
    try {
      whole = await chatCompletions(messages, s);
    } catch {
      throw rewordAiError(streamError, s.model);
    }
    if (onDelta && whole.text) onDelta(whole.text);
    return whole;
  }
}

async function hostChatStream(url: string, s: AiSettings, bodyJson: string, onDelta?: (text: string) => void): Promise<ChatResult> {
  let local = "";
  // The caller's handler runs after the channel's message task, never inside it.
  const channel = new Channel<unknown>((piece) => {
    if (typeof piece !== "string" || piece === "") return;
    local += piece;
    if (onDelta) queueMicrotask(() => onDelta(piece));
  });
  try {
    const reply = await command("ai_chat_completions_stream", { request: { url, apiKey: s.apiKey, bodyJson }, onEvent: channel as Channel<string> });
    const text = (reply.text || local).trim();
    if (!text) throw new Error(EMPTY_ANSWER);
    return { text, model: reply.model || s.model };
  } finally {
    channel.close();
  }
}

/** Splits an event stream into `data:` payloads as its bytes arrive. */
export function createEventStreamReader(onPayload: (payload: string) => void): { push(text: string): void; end(): void } {
  let buffer = "";
  const line = (raw: string) => {
    const trimmed = raw.replace(/\s+$/, "");
    if (trimmed.startsWith("data:")) onPayload(trimmed.slice(5).replace(/^\s+/, ""));
  };
  return {
    push(text) {
      buffer += text;
      const lines = buffer.split(/\r?\n/);
      buffer = lines.pop() ?? "";
      lines.forEach(line);
    },
    end() {
      line(buffer);
      buffer = "";
    },
  };
}

/** The browser's streamed request. */
export async function fetchChatStream(
  url: string,
  key: string,
  bodyJson: string,
  model: string,
  onDelta?: (text: string) => void,
): Promise<ChatResult> {
  const response = await fetch(url, {
    method: "POST",
    headers: { "Content-Type": "application/json", Authorization: `Bearer ${key}`, Accept: "text/event-stream" },
    body: bodyJson,
  });
  if (response.status < 200 || response.status > 299) throw new Error(httpErrorText(response.status, await response.text(), model));
  if (!response.body) return parseChatResponse(await response.text(), model);
  let answer = "";
  const reader = createEventStreamReader((payload) => {
    const delta = streamDeltaText(payload);
    if (!delta) return;
    answer += delta;
    onDelta?.(delta);
  });
  const decoder = new TextDecoder();
  const body = response.body.getReader();
  for (;;) {
    const { done, value } = await body.read();
    if (done) break;
    reader.push(decoder.decode(value, { stream: true }));
  }
  reader.push(decoder.decode());
  reader.end();
  if (!answer.trim()) throw new Error(EMPTY_ANSWER);
  return { text: answer, model };
}
