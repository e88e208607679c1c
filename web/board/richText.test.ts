// @vitest-environment happy-dom
import fc from "fast-check";
import { describe, expect, it } from "vitest";
import { BoardEditor } from "./editor/BoardEditor";
import { defaultMeta } from "./model";
import { applyRichTextStyle } from "./ops/richText";
import {
  applyStyleToRange,
  htmlToRuns,
  normalizeRuns,
  runsForText,
  runsToHtml,
  toggleStyleOnRange,
} from "./richText";
import type { BoardNode, Run } from "./types";

describe("run lists", () => {
  it("normalise: empty runs go, neighbours of one style merge, unset attributes are not kept", () => {
    expect(normalizeRuns([{ text: "ab", bold: true }, { text: "c", bold: true, italic: false }, { text: "", italic: true }])).toEqual([
      { text: "abc", bold: true },
    ]);
  });

  it("ignore runs whose text no longer matches the plain text", () => {
    expect(runsForText("new", [{ text: "old", bold: true }], { italic: true, fontSize: 20, color: "" })).toEqual([
      { text: "new", italic: true, fontSize: 20 },
    ]);
    expect(runsForText("", [], {})).toEqual([]);
  });

  it("style a range given in either order, and toggle by what the range already has", () => {
    const hello = [{ text: "hello" }];
    expect(applyStyleToRange(hello, 4, 1, { bold: true })).toEqual([{ text: "h" }, { text: "ell", bold: true }, { text: "o" }]);
    const half = [{ text: "ab", bold: true }, { text: "cd" }];
    expect(toggleStyleOnRange(half, 1, 3, "bold")).toEqual([{ text: "abc", bold: true }, { text: "d" }]);
    expect(toggleStyleOnRange([{ text: "abcd", bold: true }], 0, 2, "bold")).toEqual([{ text: "ab" }, { text: "cd", bold: true }]);
    expect(toggleStyleOnRange(half, 2, 2, "bold")).toEqual([{ text: "abcd", bold: true }]);
  });

  it("store only links the allowlist keeps", () => {
    expect(applyStyleToRange([{ text: "x" }], 0, 1, { href: "java\tscript:alert(1)" })).toEqual([{ text: "x" }]);
    expect(applyStyleToRange([{ text: "x" }], 0, 1, { href: "www.a.org" })).toEqual([{ text: "x", href: "https://www.a.org" }]);
  });
});

describe("runsToHtml and htmlToRuns", () => {
  it("write text escaped, links coloured and underlined inside an anchor", () => {
    expect(runsToHtml([{ text: "a<b", href: "https://a.org/?x=1&y=\"2\"z" }])).toBe(
      '<a href="https://a.org/?x=1&amp;y=&quot;2&quot;z"><span style="text-decoration:underline;color:#2563eb">a&lt;b</span></a>',
    );
    expect(runsToHtml([{ text: "x\ny" }])).toBe("x<br/>y");
    expect(runsToHtml([])).toBe("");
  });

  it("never write a refused link as an anchor, nor read one", () => {
    expect(runsToHtml([{ text: "x", href: "javascript:alert(1)" }])).toBe("x");
    expect(htmlToRuns('<a href="JavaScript:alert(1)">x</a>')).toEqual([{ text: "x" }]);
    expect(htmlToRuns('<a href=" da\nta:text/html,x">x</a>')).toEqual([{ text: "x" }]);
  });

  it("read block elements as lines and tags as styles", () => {
    expect(htmlToRuns("<div>a</div><div>b</div>")).toEqual([{ text: "a\nb" }]);
    // The rich editor's empty line and a block's trailing break add no line of their own.
    expect(htmlToRuns("a<div><br></div><div>b</div>")).toEqual([{ text: "a\n\nb" }]);
    expect(htmlToRuns("<div>a<br></div><div>b</div>")).toEqual([{ text: "a\nb" }]);
    expect(htmlToRuns("<p>a</p><p><br></p><p>b</p>")).toEqual([{ text: "a\n\nb" }]);
    expect(htmlToRuns("<b>x</b>y")).toEqual([{ text: "x", bold: true }, { text: "y" }]);
    expect(htmlToRuns('<span style="font-weight: 600; color: red; background: transparent; font-family: \'A B\', serif">z</span>')).toEqual([
      { text: "z", bold: true, color: "red", fontFamily: "A B" },
    ]);
    expect(htmlToRuns("<b>a<img src=x onerror=alert(1)>b</b>c")).toEqual([{ text: "ab", bold: true }, { text: "c" }]);
    expect(htmlToRuns("a &lt; b &amp;lt; 1 <")).toEqual([{ text: "a < b &lt; 1 <" }]);
  });

  it("let no style value out of its declaration or its attribute", () => {
    const evil: Run[] = [
      { text: "a", color: '"><img src=x onerror=alert(1)>', bgColor: "url(https://x.invalid/)", fontFamily: 'x" onmouseover="alert(1)' },
      { text: "b", color: 'red" onclick="alert(1)', fontFamily: "a;background:url(https://x.invalid/)" },
    ];
    const doc = new DOMParser().parseFromString(`<body>${runsToHtml(evil)}</body>`, "text/html");
    const elements = [...doc.body.querySelectorAll("*")];
    expect(elements.map((e) => e.tagName)).toEqual([]);
    const withColour = runsToHtml([{ text: "c", color: 'red" onclick="x' }, { text: "d", color: "rgb(1, 2, 3)", bgColor: "role:text" }, { text: "e", fontFamily: "A/*" }]);
    const spans = [...new DOMParser().parseFromString(`<body>${withColour}</body>`, "text/html").body.querySelectorAll("*")];
    expect(spans.map((e) => e.getAttributeNames())).toEqual([["style"]]);
    expect(spans[0].getAttribute("style")).toBe("color:rgb(1, 2, 3);background-color:role:text");
  });

  it("read back every run list they write", () => {
    const word = fc.stringMatching(/^[A-Za-z][A-Za-z0-9 -]{0,10}$/);
    const colour = fc.oneof(fc.constantFrom("red", "#abc", "rgba(1, 2, 3, 0.5)", "role:text", "swatch:blue"), word.map((w) => w.trim() || "x"));
    const run = fc
      .record(
        {
          text: fc.string({ unit: fc.constantFrom("a", "b", " ", "<", ">", "&", '"', "'", "\n", "é", "😀", ";", "&lt;", "&nbsp;"), minLength: 1, maxLength: 6 }),
          bold: fc.constant(true),
          italic: fc.constant(true),
          underline: fc.constant(true),
          strike: fc.constant(true),
          color: colour,
          bgColor: colour,
          fontSize: fc.integer({ min: 1, max: 400 }),
          fontFamily: word.map((w) => w.trim() || "x"),
          href: fc.constantFrom("https://a.org/?q=1&r=2", "mailto:a@b.c", "notes/a b.md", "/home/u/f.pdf"),
        },
        { requiredKeys: ["text"] },
      )
      .map((r): Run => (r.href ? { ...r, underline: true, color: "#2563eb" } : r));
    const runs = fc
      .array(run, { maxLength: 6 })
      .map(normalizeRuns)
      .filter((rs) => !(rs.length && rs[rs.length - 1].text.endsWith("\n")));
    fc.assert(
      fc.property(runs, (rs) => {
        expect(htmlToRuns(runsToHtml(rs))).toEqual(rs);
      }),
    );
  });
});

describe("applyRichTextStyle", () => {
  const node = (id: string, type: string, props: Record<string, unknown>): BoardNode =>
    ({ id, type, x: 0, y: 0, width: 200, height: 100, rotation: 0, zIndex: 0, props }) as BoardNode;
  const editor = () => {
    const e = new BoardEditor();
    e.load(
      {
        version: 1,
        nodes: [
          node("s", "sticky", { text: "hello" }),
          node("t", "text", { text: "hi", color: "#111111", fontFamily: "Serif" }),
          node("k", "kanbanCard", { body: "card" }),
        ],
      },
      defaultMeta(),
    );
    return e;
  };

  it("bolding a sticky's whole text sets its own bold; a part leaves it; each is one undo step", () => {
    const e = editor();
    applyRichTextStyle(e, "s", { start: 0, end: 2 }, { bold: true });
    expect(e.getNode("s")!.props).toEqual({ text: "hello", runs: [{ text: "he", bold: true }, { text: "llo" }] });
    applyRichTextStyle(e, "s", null, { bold: true });
    expect(e.getNode("s")!.props).toMatchObject({ bold: true, runs: [{ text: "hello", bold: true }] });
    e.undo();
    expect(e.getNode("s")!.props.bold).toBeUndefined();
  });

  it("a text box keeps its colour in its runs and takes the palette text colour back when the colour is cleared", () => {
    const e = editor();
    applyRichTextStyle(e, "t", null, { italic: true });
    expect(e.getNode("t")!.props).toMatchObject({ fontFamily: "Serif", italic: true, runs: [{ text: "hi", italic: true, color: "#111111" }] });
    applyRichTextStyle(e, "t", null, { color: null, fontSize: null });
    expect(e.getNode("t")!.props.fontSize).toBe(24);
    expect(typeof e.getNode("t")!.props.color).toBe("string");
    expect(e.getNode("t")!.props.runs).toEqual([{ text: "hi", italic: true, fontFamily: "Serif" }]);
  });

  it("a card's body is styled; other kinds are left alone", () => {
    const e = editor();
    applyRichTextStyle(e, "k", { start: 4, end: 0 }, { underline: true });
    expect(e.getNode("k")!.props.body).toBe("card");
    expect((e.getNode("k")!.props.runs as Run[])[0]).toMatchObject({ text: "card", underline: true });
  });
});
