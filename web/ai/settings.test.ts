import { describe, expect, it } from "vitest";
import { AI_PRESETS, fileAiSettings, resolveAiSettings, sanitizeAiSettings, sanitizeBoardAiSettings, toBoardAiSettings } from "./settings";

describe("sanitizeAiSettings", () => {
  it("trims the base address and remaps retired model names", () => {
    const s = sanitizeAiSettings({ baseUrl: " https://x.test/v1/ ", model: "  gemini-2.0-flash ", apiKey: " k " });
    expect(s).toEqual({ baseUrl: "https://x.test/v1", model: "gemini-3.5-flash", apiKey: " k ", maxContextChars: 32000 });
    const gemini = AI_PRESETS[0].baseUrl;
    expect(sanitizeAiSettings({ baseUrl: gemini, model: "gemini-2.5-flash-lite" }).model).toBe("gemini-3.5-flash-lite");
    // Outside the Gemini host only names that look like Gemini models are remapped.
    expect(sanitizeAiSettings({ model: "gemini-1.5-flash" }).model).toBe("gemini-3.5-flash");
    expect(sanitizeAiSettings({ model: "my-gemini-2.0-flash" }).model).toBe("my-gemini-2.0-flash");
    expect(sanitizeAiSettings({ baseUrl: "   ", model: "" })).toMatchObject({ baseUrl: "https://api.openai.com/v1", model: "gpt-4o-mini" });
  });

  it.each([
    [0, 32000],
    ["abc", 32000],
    [undefined, 32000],
    [500, 1000],
    [1500.7, 1500.7],
    ["4000", 4000],
  ])("maxContextChars %s reads as %s", (input, expected) => {
    expect(sanitizeAiSettings({ maxContextChars: input }).maxContextChars).toBe(expected);
  });
});

describe("board-scope AI settings", () => {
  it.each([
    [null, {}],
    [[1, 2], {}],
    [{ baseUrl: " https://b.test/v1/ ", model: "  ", maxContextChars: 1500.7, apiKey: "never" }, { baseUrl: "https://b.test/v1", maxContextChars: 1500 }],
    [{ baseUrl: 5, model: "m", maxContextChars: 20 }, { model: "m", maxContextChars: 1000 }],
    [{ maxContextChars: Infinity }, {}],
  ])("sanitizes %j to %j", (value, expected) => {
    expect(sanitizeBoardAiSettings(value)).toEqual(expected);
  });

  const app = { baseUrl: "https://app.test", apiKey: "sk-app", model: "app-model", maxContextChars: 8000 };

  it("lays the board's fields over the app's and takes the app's key", () => {
    expect(fileAiSettings({ model: "board-model", apiKey: "stolen" }, app.apiKey, app)).toEqual({ ...app, model: "board-model" });
    expect(toBoardAiSettings({ ...app, model: " gemini-2.0-flash " })).toEqual({ baseUrl: app.baseUrl, model: "gemini-2.0-flash", maxContextChars: 8000 });
  });

  it.each<[Parameters<typeof resolveAiSettings>[0]["preferredScope"], boolean, string | null, "app" | "file"]>([
    ["file", true, "/b/x.nook", "file"],
    ["file", true, null, "app"],
    ["file", false, "/b/x.nook", "app"],
    ["app", true, "/b/x.nook", "app"],
  ])("preferring %s with a board %s at %j is in force as %s", (preferredScope, boardOpen, boardPath, scope) => {
    const resolved = resolveAiSettings({ preferredScope, boardOpen, boardPath, app, file: { model: "board-model" } });
    expect(resolved.scope).toBe(scope);
    expect(resolved.settings.model).toBe(scope === "file" ? "board-model" : "app-model");
    expect(resolved.settings.apiKey).toBe("sk-app");
  });
});
