import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createCodeHighlighter, createShikiBackend, HIGHLIGHTED_LANGUAGES, type HighlightBackend } from "./highlight";
import { CODE_LANGUAGES, codeLanguageLabel, normalizeCodeLanguage } from "./languages";
import { type CodeLines, tokensColoured } from "./tokens";

describe("code languages", () => {
  it.each([
    ["js", "javascript"],
    [" PY ", "python"],
    ["cg", "hlsl"],
    ["slang", "hlsl"],
    ["shell", "bash"],
    ["yml", "yaml"],
    ["cpp", "cpp"],
    ["kotlin", "text"],
    ["constructor", "text"],
    [undefined, "text"],
  ])("%j is coloured as %s", (given, id) => {
    expect(normalizeCodeLanguage(given)).toBe(id);
  });

  it("lists the common languages first, and every one but plain text has a grammar", () => {
    const commons = CODE_LANGUAGES.map((l) => l.common);
    expect(commons.indexOf(false)).toBe(8);
    expect(commons.lastIndexOf(true)).toBe(7);
    expect(CODE_LANGUAGES.filter((l) => l.id !== "text").map((l) => l.id)).toEqual(HIGHLIGHTED_LANGUAGES);
    expect(codeLanguageLabel("ts")).toBe("TypeScript");
    expect(codeLanguageLabel("kotlin")).toBe("纯文本");
  });
});

const coloured = (text: string): CodeLines => text.split("\n").map((line) => [{ content: line, color: "#F97583", fontStyle: 0 }]);

function fakeBackend(failures = 0) {
  const calls = { load: 0, tokenize: 0 };
  let left = failures;
  const loaded = new Set<string>();
  const backend: HighlightBackend = {
    async loadLanguage(id) {
      calls.load++;
      if (left > 0) {
        left--;
        throw new Error("grammar chunk missing");
      }
      loaded.add(id);
    },
    hasLanguage: (id) => loaded.has(id),
    tokenize(text) {
      calls.tokenize++;
      return coloured(text);
    },
  };
  return { backend, calls };
}

describe("highlighter", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  function setUp(failures = 0) {
    const { backend, calls } = fakeBackend(failures);
    const announce = vi.fn();
    const hl = createCodeHighlighter({ createBackend: async () => backend, announce, setTimeout: (fn, ms) => setTimeout(fn, ms) });
    return { hl, calls, announce };
  }

  it("answers plain lines at once, colours once per text, then serves them from the cache", async () => {
    const { hl, calls, announce } = setUp();
    const first = hl.codeTokens("let a\nlet b", "js", "dark");
    expect(tokensColoured(first)).toBe(false);
    expect(first).toHaveLength(2);
    hl.codeTokens("let a\nlet b", "javascript", "dark");
    await vi.runAllTimersAsync();
    expect(calls.tokenize).toBe(1);
    expect(announce).toHaveBeenCalledTimes(1);
    expect(hl.codeTokenRevision()).toBe(1);
    expect(tokensColoured(hl.codeTokens("let a\nlet b", "js", "dark"))).toBe(true);
    // The other theme is another text to colour.
    hl.codeTokens("let a\nlet b", "js", "light");
    await vi.runAllTimersAsync();
    expect(calls.tokenize).toBe(2);
    // Plain text never reaches the highlighter.
    hl.codeTokens("x", "kotlin", "dark");
    await vi.runAllTimersAsync();
    expect(calls.load).toBe(2);
  });

  it("colours at once when the grammar is loaded, and not before", async () => {
    const { hl } = setUp();
    expect(hl.codeTokensSync("a", "js", "dark")).toBeNull();
    expect(hl.codeTokensSync("a", "text", "dark")).toEqual([[{ content: "a", fontStyle: 0 }]]);
    hl.codeTokens("a", "js", "dark");
    await vi.runAllTimersAsync();
    expect(tokensColoured(hl.codeTokensSync("something else", "js", "dark")!)).toBe(true);
    expect(hl.codeTokensSync("a", "python", "dark")).toBeNull();
  });

  it("retries a failed text after 600 and 1200 ms, and leaves it plain after the third failure", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const { hl, calls, announce } = setUp(5);
    hl.codeTokens("x", "lua", "dark");
    await vi.advanceTimersByTimeAsync(0);
    expect(warn).toHaveBeenLastCalledWith("[nookpane] code highlight failed for lua (attempt 1)", expect.any(Error));
    // Asked again before the retry is due: nothing starts.
    hl.codeTokens("x", "lua", "dark");
    await vi.advanceTimersByTimeAsync(599);
    expect(calls.load).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(announce).toHaveBeenCalledTimes(1);
    hl.codeTokens("x", "lua", "dark");
    await vi.advanceTimersByTimeAsync(1200);
    expect(calls.load).toBe(2);
    hl.codeTokens("x", "lua", "dark");
    await vi.runAllTimersAsync();
    expect(calls.load).toBe(3);
    expect(warn).toHaveBeenCalledTimes(3);
    expect(announce).toHaveBeenCalledTimes(3);
    expect(hl.codeTokens("x", "lua", "dark")).toEqual([[{ content: "x", fontStyle: 0 }]]);
    await vi.runAllTimersAsync();
    expect(calls.load).toBe(3);
    warn.mockRestore();
  });

  it("keeps the 80 texts coloured last", async () => {
    const { hl, calls } = setUp();
    for (let i = 0; i <= 80; i++) hl.codeTokens(`t${i}`, "js", "dark");
    await vi.runAllTimersAsync();
    expect(calls.tokenize).toBe(81);
    hl.codeTokens("t80", "js", "dark");
    hl.codeTokens("t0", "js", "dark");
    await vi.runAllTimersAsync();
    expect(calls.tokenize).toBe(82);
  });
});

describe("the page's highlighter", () => {
  // Each grammar must load and colour under the regular-expression engine the page's policy allows.
  it("colours every listed language", async () => {
    const backend = await createShikiBackend();
    for (const id of HIGHLIGHTED_LANGUAGES) {
      await backend.loadLanguage(id);
      const lines = backend.tokenize("x = 1 // y\nreturn", id, "github-light");
      expect(lines, id).toHaveLength(2);
      expect(tokensColoured(lines), id).toBe(true);
    }
    await expect(backend.loadLanguage("kotlin")).rejects.toThrow("unsupported language: kotlin");
    // Compiling every grammar takes seconds alone and can pass half a minute on a loaded machine.
  }, 120_000);
});
