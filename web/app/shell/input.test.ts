import { describe, expect, it, vi } from "vitest";
import { normalizeWebAddress, runPaste, toolAfterUse, wheelZoomAt } from "./input";
import type { PastePosition } from "./input";

describe("paste order", () => {
  const at: PastePosition = { x: 5, y: 6 };
  type Case = [string, Partial<Record<"osFiles" | "osImage" | "externalText", boolean | "throw">>, number, string];
  const cases: Case[] = [
    ["files win and nothing else runs", { osFiles: true, osImage: true, externalText: true }, 1, "os"],
    ["an image when there are no files", { osFiles: false, osImage: true }, 1, "os"],
    ["a throwing source counts as declining", { osFiles: "throw", osImage: false, externalText: true }, 1, "os"],
    ["the internal clipboard when no outside source takes it", { osFiles: false, osImage: false, externalText: false }, 1, "internal"],
    ["plain text when the internal clipboard is empty", { osFiles: false }, 0, "text"],
  ];
  it.each(cases)("%s", async (_label, outcomes, internalCount, expected) => {
    const calls: string[] = [];
    const source = (name: string, outcome: boolean | "throw" | undefined) =>
      outcome === undefined
        ? undefined
        : async (p: PastePosition) => {
            calls.push(name);
            expect(p).toBe(at);
            if (outcome === "throw") throw new Error("bridge");
            return outcome;
          };
    const internal = vi.fn(() => Array.from({ length: internalCount }, (_, i) => `n${i}`));
    const plain = vi.fn(async () => true);
    const result = await runPaste(
      at,
      { osFiles: source("files", outcomes.osFiles), osImage: source("image", outcomes.osImage), externalText: source("text", outcomes.externalText) },
      internal,
      plain,
    );
    expect(result).toBe(expected);
    if (expected === "os") expect(internal).not.toHaveBeenCalled();
    if (expected !== "text") expect(plain).not.toHaveBeenCalled();
    expect(calls[0] ?? null).toBe(outcomes.osFiles !== undefined ? "files" : null);
  });
});

describe("web addresses", () => {
  it.each([
    ["example.com", "https://example.com"],
    ["  example.com/page?q=1 ", "https://example.com/page?q=1"],
    ["HTTP://X", "HTTP://X"],
    ["https://a.test", "https://a.test"],
    ["a b.com", null],
    ["", null],
    ["javascript:alert(1)", null],
    ["http://", null],
  ])("%j gives %j", (text, expected) => {
    expect(normalizeWebAddress(text)).toBe(expected);
  });
});

describe("tools and wheel zoom", () => {
  it("zooms over a point without moving it", () => {
    const v = wheelZoomAt({ x: 10, y: 20, zoom: 1 }, 110, 220, -1);
    expect(v.zoom).toBeCloseTo(1.1);
    expect((110 - v.x) / v.zoom).toBeCloseTo(100);
    expect((220 - v.y) / v.zoom).toBeCloseTo(200);
    expect(wheelZoomAt({ x: 0, y: 0, zoom: 8 }, 0, 0, -1).zoom).toBe(8);
  });

  it.each([
    ["sticky", "select"],
    ["shape", "select"],
    ["pen", "pen"],
    ["highlighter", "highlighter"],
    ["eraser", "eraser"],
    ["precisionEraser", "precisionEraser"],
  ])("after placing with %s the tool is %s", (tool, expected) => {
    expect(toolAfterUse(tool)).toBe(expected);
  });
});
