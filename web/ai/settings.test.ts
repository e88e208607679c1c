import { describe, expect, it } from "vitest";
import { AI_PRESETS, sanitizeAiSettings } from "./settings";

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
