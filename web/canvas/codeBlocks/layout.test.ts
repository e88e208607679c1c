import { describe, expect, it } from "vitest";
import type { BoardNode } from "../../board/types";
import { codeGutterWidth, codeOverflow, codeScrollBar, layoutCode, type MeasureText } from "./layout";
import { paintCode } from "./paint";
import { type CodeLines, plainCodeTokens } from "./tokens";

/** Every character is 7 units wide. */
const measure: MeasureText = (_font, text) => text.length * 7;

function code(props: Record<string, unknown>, width = 300, height = 200): BoardNode {
  return { id: "code_1", type: "code", x: 0, y: 0, width, height, rotation: 0, zIndex: 0, props: { text: "", ...props } } as BoardNode;
}
const lines = (n: number) => Array.from({ length: n }, (_, i) => `line ${i}`).join("\n");
const layoutOf = (node: BoardNode, tokens: CodeLines = plainCodeTokens(String(node.props.text))) => layoutCode(node, tokens, { measure });

describe("code layout", () => {
  it.each([
    ["one line", lines(1), {}, 1, 12 + 7 + 8],
    ["nine lines", lines(9), {}, 1, 12 + 7 + 8],
    ["a hundred lines", lines(100), {}, 3, 20 + 3 * 7],
    ["no line numbers", lines(100), { showLineNumbers: false }, 3, 12],
  ])("%s: digits and gutter", (_name, text, extra, digits, gutter) => {
    const l = layoutOf(code({ text, ...extra }, 300, 5000));
    expect(l.digits).toBe(digits);
    expect(l.gutter).toBe(gutter);
    expect(codeGutterWidth(code({ text, ...extra }), text, measure)).toBe(gutter);
  });

  it("keeps room for the scroll bar only when unwrapped text is taller than the block", () => {
    // 13 px text: lines of 20, plus 12 above and below.
    const fits = layoutOf(code({ text: lines(8) }, 300, 184));
    const taller = layoutOf(code({ text: lines(9) }, 300, 184));
    expect(fits.overflow).toBe(0);
    expect(taller.overflow).toBe(20);
    expect(fits.contentWidth - taller.contentWidth).toBe(8);
    expect(layoutOf(code({ text: lines(9), wrap: true }, 300, 184)).contentWidth).toBe(fits.contentWidth);
    expect(codeScrollBar(code({ text: lines(8) }, 300, 184), 0, measure)).toBeNull();
    expect(codeScrollBar(code({ text: lines(9) }, 300, 184), 50, measure)).toMatchObject({ x: 292, y: 8, trackH: 168, overflow: 20, scrollY: 20 });
  });

  it("continues a long wrapped line on further visual lines without a number, splitting at colour changes", () => {
    // Gutter 27, content width 300 - 27 - 12 = 261: 37 characters a line.
    const text = "a".repeat(50) + "\nb";
    const tokens: CodeLines = [
      [
        { content: "a".repeat(30), color: "#111111", fontStyle: 0 },
        { content: "a".repeat(20), color: "#222222", fontStyle: 2 },
      ],
      [{ content: "b", fontStyle: 0 }],
    ];
    const l = layoutOf(code({ text, wrap: true }), tokens);
    expect(l.lines.map((v) => [v.source, v.first])).toEqual([[0, true], [0, false], [1, true]]);
    expect(l.lines[0].segments.map((s) => [s.x, s.text.length, s.color])).toEqual([[0, 30, "#111111"], [210, 7, "#222222"]]);
    expect(l.lines[1].segments.map((s) => [s.x, s.text.length, s.fontStyle])).toEqual([[0, 13, 2]]);
    expect(codeOverflow(code({ text, wrap: true }, 300, 60), measure)).toBe(3 * 20 + 24 - 60);
    // Unwrapped, the same line runs on past the edge.
    expect(layoutOf(code({ text }), tokens).lines).toHaveLength(2);
  });

  it("turns tabs into two blanks and clamps the scroll to the overflow", () => {
    const l = layoutCode(code({ text: "\tx" }, 300, 40), plainCodeTokens("\tx"), { measure, scrollY: 99 });
    expect(l.lines[0].segments[0].text).toBe("  x");
    expect(l.scrollY).toBe(l.overflow);
    expect(layoutCode(code({ text: "x" }), plainCodeTokens("x"), { measure, scrollY: -5 }).scrollY).toBe(0);
  });
});

/** Records what is painted; the rest of the 2D context does nothing. */
function recordingContext() {
  const texts: { text: string; x: number; y: number; fill: unknown; align: string }[] = [];
  const rects: { x: number; y: number; w: number; h: number; fill: unknown }[] = [];
  let pending: { x: number; y: number; w: number; h: number } | null = null;
  const ctx = {
    fillStyle: "" as unknown,
    textAlign: "left",
    save() {},
    restore() {},
    clearRect() {},
    beginPath() {},
    clip() {},
    rect() {},
    stroke() {},
    fillRect() {},
    roundRect(x: number, y: number, w: number, h: number) {
      pending = { x, y, w, h };
    },
    fill() {
      if (pending) rects.push({ ...pending, fill: ctx.fillStyle });
    },
    fillText(text: string, x: number, y: number) {
      texts.push({ text, x, y, fill: ctx.fillStyle, align: ctx.textAlign });
    },
    createLinearGradient: () => ({ addColorStop() {} }),
  };
  return { ctx: ctx as unknown as CanvasRenderingContext2D, texts, rects };
}

describe("code painter", () => {
  it("paints only the visible lines, numbers each source line once and draws the scroll bar", () => {
    const node = code({ text: lines(100), theme: "light" }, 300, 200);
    const { ctx, texts, rects } = recordingContext();
    paintCode(ctx, node, { width: 300, height: 200, scrollY: 400, background: true, editing: false, measure });
    const code_ = texts.filter((t) => t.align === "left");
    const numbers = texts.filter((t) => t.align === "right");
    // Lines 20 to 29 meet the 200-unit window scrolled by 400 (lines of 20 units).
    expect(code_.map((t) => t.text)).toEqual(Array.from({ length: 10 }, (_, i) => `line ${20 + i}`));
    expect(code_[0]).toMatchObject({ x: 41, y: 12 + 20 * 20 + 10 - 400, fill: "#24292E" });
    expect(numbers.map((t) => t.text)).toEqual(Array.from({ length: 10 }, (_, i) => String(21 + i)));
    expect(numbers[0]).toMatchObject({ x: 33, fill: "#8C959F" });
    // Background, track and thumb: content 2024 high in a 200-unit block.
    expect(rects.map((r) => r.fill)).toEqual(["#FFFFFF", "rgba(140,149,159,.18)", "rgba(140,149,159,.7)"]);
    expect(rects[2].h).toBe(24);
    expect(rects[2].y).toBeCloseTo(8 + (400 / 1824) * (184 - 24));
  });

  it("paints nothing but the background while the block is edited", () => {
    const { ctx, texts, rects } = recordingContext();
    paintCode(ctx, code({ text: "x" }), { width: 300, height: 200, scrollY: 0, background: true, editing: true, measure });
    expect(texts).toEqual([]);
    expect(rects.map((r) => r.fill)).toEqual(["#24292E"]);
  });
});
