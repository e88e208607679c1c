// @vitest-environment happy-dom
import { describe, expect, it, vi } from "vitest";

const measure = vi.hoisted(() => vi.fn((text: string) => ({ width: 10 * text.length, height: 20 })));
vi.mock("pixi.js", async (original) => ({ ...(await original<typeof import("pixi.js")>()), measureHtmlText: measure }));

const { richText } = await import("./textObjects");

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
