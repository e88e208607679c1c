import type { BoardAiSettings } from "../board/types";

/** The four settings of a chat-completions connection. `apiKey` never goes into a board file or local storage. */
export interface AiSettings {
  baseUrl: string;
  apiKey: string;
  model: string;
  maxContextChars: number;
}

export interface AiPreset {
  id: "gemini" | "openai" | "deepseek";
  label: string;
  baseUrl: string;
  model: string;
}

const GEMINI_HOST = "generativelanguage.googleapis.com";

export const AI_PRESETS: readonly AiPreset[] = [
  { id: "gemini", label: "Gemini", baseUrl: `https://${GEMINI_HOST}/v1beta/openai`, model: "gemini-3.5-flash" },
  { id: "openai", label: "OpenAI", baseUrl: "https://api.openai.com/v1", model: "gpt-4o-mini" },
  { id: "deepseek", label: "DeepSeek", baseUrl: "https://api.deepseek.com", model: "deepseek-chat" },
];

export const DEFAULT_AI_SETTINGS: Readonly<AiSettings> = Object.freeze({
  baseUrl: "https://api.openai.com/v1",
  apiKey: "",
  model: "gpt-4o-mini",
  maxContextChars: 32000,
});

export const RETIRED_MODEL_NAMES: Readonly<Record<string, string>> = Object.freeze({
  "gemini-2.0-flash": "gemini-3.5-flash",
  "gemini-2.0-flash-001": "gemini-3.5-flash",
  "gemini-1.5-flash": "gemini-3.5-flash",
  "gemini-1.5-flash-latest": "gemini-3.5-flash",
  "gemini-2.5-flash": "gemini-3.5-flash",
  "gemini-2.5-flash-lite": "gemini-3.5-flash-lite",
});

function trimBase(text: string): string {
  const trimmed = text.trim();
  return trimmed.endsWith("/") ? trimmed.slice(0, -1) : trimmed;
}

export function remapModelName(model: string, baseUrl: string): string {
  const name = model.trim();
  if (!name) return name;
  const geminiBase = baseUrl.toLowerCase().includes(GEMINI_HOST);
  if (!geminiBase && !/^gemini[-_]/i.test(name)) return name;
  return Object.prototype.hasOwnProperty.call(RETIRED_MODEL_NAMES, name) ? RETIRED_MODEL_NAMES[name] : name;
}

export function sanitizeAiSettings(value: unknown, defaults: Readonly<AiSettings> = DEFAULT_AI_SETTINGS): AiSettings {
  const v = value !== null && typeof value === "object" ? (value as Record<string, unknown>) : {};
  const pick = (key: keyof AiSettings): unknown => (v[key] === undefined ? defaults[key] : v[key]);

  const baseUrl = trimBase(String(pick("baseUrl") ?? "")) || defaults.baseUrl;
  const rawModel = String(pick("model") ?? "").trim() || defaults.model;
  const model = remapModelName(rawModel, baseUrl);
  const apiKey = String(pick("apiKey") ?? "");
  const n = Number(v.maxContextChars);
  const maxContextChars = Number.isNaN(n) || n === 0 ? defaults.maxContextChars : Math.max(1000, n);
  return { baseUrl, apiKey, model, maxContextChars };
}

export type AiScope = "app" | "file";

/** What the settings dialog saves from its AI page; the file fields never hold a key. */
export interface AiSettingsDraft {
  preferredScope: AiScope;
  appFields: AiSettings;
  fileFields: AiSettings;
}

/** Keeps only the valid members a board may hold; anything else in a board file is dropped. */
export function sanitizeBoardAiSettings(value: unknown): BoardAiSettings {
  if (value === null || typeof value !== "object" || Array.isArray(value)) return {};
  const v = value as Record<string, unknown>;
  const out: BoardAiSettings = {};
  if (typeof v.baseUrl === "string") {
    const baseUrl = trimBase(v.baseUrl);
    if (baseUrl) out.baseUrl = baseUrl;
  }
  if (typeof v.model === "string") {
    const model = v.model.trim();
    if (model) out.model = model;
  }
  if (typeof v.maxContextChars === "number" && Number.isFinite(v.maxContextChars)) {
    out.maxContextChars = Math.max(1000, Math.floor(v.maxContextChars));
  }
  return out;
}

export function toBoardAiSettings(settings: AiSettings): BoardAiSettings {
  return sanitizeBoardAiSettings({ baseUrl: settings.baseUrl, model: settings.model, maxContextChars: settings.maxContextChars });
}

/** The settings of the file scope: the board's fields over the application's, with the application's key. */
export function fileAiSettings(boardSettings: unknown, apiKey: string, app: AiSettings): AiSettings {
  const f = sanitizeBoardAiSettings(boardSettings ?? {});
  return sanitizeAiSettings(
    {
      baseUrl: f.baseUrl || app.baseUrl,
      model: f.model || app.model,
      maxContextChars: f.maxContextChars || app.maxContextChars,
      apiKey,
    },
    app,
  );
}

export function resolveAiSettings(input: {
  preferredScope: AiScope;
  boardOpen: boolean;
  boardPath: string | null | undefined;
  app: AiSettings;
  file: unknown;
}): { scope: AiScope; settings: AiSettings } {
  if (input.preferredScope === "file" && input.boardOpen && input.boardPath) {
    return { scope: "file", settings: fileAiSettings(input.file, input.app.apiKey, input.app) };
  }
  return { scope: "app", settings: sanitizeAiSettings(input.app) };
}
