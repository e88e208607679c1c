// @vitest-environment happy-dom
import { describe, expect, it, vi } from "vitest";

const measure = vi.hoisted(() => vi.fn((text: string) => ({ width: 10 * text.length, height: 20 })));
vi.mock("pixi.js", async (original) => ({ ...(await original<typeof import("pixi.js")>()), measureHtmlText: measure }));

const { cssColour, fontStack, isPlainFamilyList, richText, runsToHtml } = await import("./textObjects");

describe("rich text measuring", () => {
  it("measures a markup and style once, again after either changes", () => {
    const style = { fontSize: 14, wordWrapWidth: 200 };
    const a = richText("<b>Title</b>", style, 1);
    expect([a.width, a.height]).toEqual([120, 20]);
    // A root rebuilt for another level brings the same title back.
    const b = richText("<b>Title</b>", style, 2);
    expect(b.height).toBe(20);
    expect(measure).toHaveBeenCalledTimes(1);
    b.style.wordWrapWidth = 80;
    expect(b.width).toBe(120);
    richText("<b>Other</b>", style, 1).height;
    expect(measure).toHaveBeenCalledTimes(3);
  });
});

describe("style values read from a board", () => {
  const hostile = [
    'x}</style><meta http-equiv="refresh" content="0;url=http://127.0.0.1:1/x"><style>',
    '<img src="http://127.0.0.1:1/i">',
    '<svg><image href="http://127.0.0.1:1/s"/></svg>',
    "a; background:url(http://127.0.0.1:1/u)",
    'Arial", x',
    "x".repeat(300),
  ];

  it("keeps plain family lists and falls back to the default stack for anything else", () => {
    for (const family of ["Segoe UI", '"Noto Sans CJK SC", serif', "'Fira Code', monospace", "微软雅黑"]) {
      expect(isPlainFamilyList(family)).toBe(true);
      expect(fontStack(family).startsWith(family)).toBe(true);
    }
    for (const family of hostile) {
      expect(isPlainFamilyList(family)).toBe(false);
      expect(fontStack(family)).toBe(fontStack(undefined));
    }
  });

  it("never lets markup or CSS through the rich text style or its runs", () => {
    const t = richText("x", { fontFamily: hostile[0], fill: 'red"><img src=x>', fontSize: Number.NaN }, 1);
    expect(t.style.fontFamily).toBe(fontStack(undefined));
    expect(t.style.cssStyle).not.toMatch(/[<>]/);
    expect(cssColour("rgb(1, 2, 3)", "#000")).toBe("rgb(1, 2, 3)");
    expect(cssColour("red;background:url(x)", "#000")).toBe("#000");
    const html = runsToHtml([{ text: "a" }], '#fff"><script>', () => false);
    expect(html).toBe('<span style="color:#000000">a</span>');
  });
});
