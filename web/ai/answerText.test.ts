import { describe, expect, it } from "vitest";
import { markdownToHtml, parseFinalAnswer, parseStreamingAnswer, summaryFromMarkdown } from "./answerText";

describe("parseStreamingAnswer", () => {
  it.each([
    ["  ", { summary: "生成中…", body: "", hasBodyMarker: false }],
    ["<<<SUMMARY>>> Short\n  one <<<BODY>>>\nbody so", { summary: "Short one", body: "\nbody so", hasBodyMarker: true }],
    ["<<<summary>>>  <<<body>>>b", { summary: "生成中…", body: "b", hasBodyMarker: true }],
    ["<<<SUMMARY>>> still\n typing", { summary: "still typing", body: "", hasBodyMarker: false }],
    ["<<<BODY>>> b <<<SUMMARY>>> s", { summary: "s", body: "", hasBodyMarker: false }],
    ["<<<BODY>>>only body", { summary: "生成中…", body: "only body", hasBodyMarker: true }],
    ["no marks yet", { summary: "生成中…", body: "no marks yet", hasBodyMarker: false }],
  ])("%j", (text, parsed) => expect(parseStreamingAnswer(text)).toEqual(parsed));
});

describe("parseFinalAnswer", () => {
  const long = "word ".repeat(60).trim();
  it.each([
    ["", { summary: "AI 回答", body: "", structured: false }],
    ["<<<summary>>>\nLower case marks\n<<<body>>>\n# Body\ntext\n", { summary: "Lower case marks", body: "# Body\ntext", structured: true }],
    ["<<<SUMMARY>>>\n<<<BODY>>>\n**Bold** first line", { summary: "Bold first line", body: "**Bold** first line", structured: true }],
    ['Here:\n```json\n{"summary":"S  s","answer":"A body"}\n```', { summary: "S s", body: "A body", structured: true }],
    ['{"body": "B", "answer": "ignored"}', { summary: "B", body: "B", structured: true }],
    ["plain answer\nsecond line", { summary: "plain answer", body: "plain answer\nsecond line", structured: false }],
    [long, { summary: `${Array.from(long).slice(0, 139).join("").trimEnd()}…`, body: long, structured: false }],
  ])("%j", (text, parsed) => expect(parseFinalAnswer(text)).toEqual(parsed));
});

describe("summaryFromMarkdown", () => {
  it.each([
    ["```js\ncode()\n```\n## Title with `x` and [a link](http://x)\nrest", "Title with and a link"],
    ["![img](http://x/y.png)\n- item one\n1. two", "item one"],
    ["> quoted *bold* text", "quoted bold text"],
    ["---\n\n", "AI 回答"],
  ])("%j → %j", (md, summary) => expect(summaryFromMarkdown(md)).toBe(summary));
});

describe("markdownToHtml", () => {
  it.each([
    ["# H\n\np", "<b>H</b><br/>\np"],
    ["**b** and *i*", "<b>b</b> and <i>i</i>"],
    ["- a\n- b", "• a<br/>\n• b"],
    ["```\nx < y\n```", "<code>x &lt; y\n</code>"],
    ["> q", "q"],
    ["line\nnext", "line<br>\nnext"],
  ])("%j", (md, html) => expect(markdownToHtml(md)).toBe(html));

  it("keeps raw HTML and script links as text", () => {
    const html = markdownToHtml('<img src=x onerror="alert(1)"> [x](javascript:alert(1)) ![p](https://t.test/p.png) https://example.test');
    expect(html).not.toMatch(/<img|href="javascript/i);
    expect(html).toContain('!<a href="https://t.test/p.png">p</a>');
    expect(html).toContain('<a href="https://example.test">https://example.test</a>');
  });
});
