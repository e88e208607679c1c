// Reading a model's answer: the summary and body it was asked to mark, while it streams and once it is complete,
// and the Markdown of a body as the small HTML an answer note shows.

import MarkdownIt from "markdown-it";
import { ANSWER_FALLBACK_SUMMARY, ANSWER_SUMMARY_MAX, answerSummary } from "../board/kinds/textStyle";

/** The header of an answer note while nothing of its summary has arrived. */
export const GENERATING_SUMMARY = "生成中…";
const SUMMARY_MARK = "<<<SUMMARY>>>";
const BODY_MARK = "<<<BODY>>>";

const flatten = (s: string) => s.replace(/\s+/g, " ").trim();

/** A summary flattened to one line and fitted to the header; "" when there is nothing. */
export function collapseSummary(s: string): string {
  const flat = flatten(s);
  return flat ? answerSummary(flat) : "";
}

export interface StreamingAnswer {
  summary: string;
  body: string;
  hasBodyMarker: boolean;
}

export function parseStreamingAnswer(t: string): StreamingAnswer {
  if (!t.trim()) return { summary: GENERATING_SUMMARY, body: "", hasBodyMarker: false };
  const lower = t.toLowerCase();
  const s = lower.indexOf(SUMMARY_MARK.toLowerCase());
  const b = lower.indexOf(BODY_MARK.toLowerCase());
  if (s >= 0 && b > s) {
    const summary = collapseSummary(t.slice(s + SUMMARY_MARK.length, b)) || GENERATING_SUMMARY;
    return { summary, body: t.slice(b + BODY_MARK.length), hasBodyMarker: true };
  }
  if (s >= 0) return { summary: collapseSummary(t.slice(s + SUMMARY_MARK.length)) || GENERATING_SUMMARY, body: "", hasBodyMarker: false };
  if (b >= 0) return { summary: GENERATING_SUMMARY, body: t.slice(b + BODY_MARK.length), hasBodyMarker: true };
  return { summary: GENERATING_SUMMARY, body: t, hasBodyMarker: false };
}

export interface FinalAnswer {
  summary: string;
  body: string;
  structured: boolean;
}

const MARKED = /<<<SUMMARY>>>\s*([\s\S]*?)\s*<<<BODY>>>\s*([\s\S]*)$/i;
const FENCE = /```(?:json)?\s*([\s\S]*?)```/i;

function jsonCandidate(t: string): Record<string, unknown> | null {
  const inner = (FENCE.exec(t)?.[1] ?? t).trim();
  let text = inner;
  if (!(inner.startsWith("{") && inner.endsWith("}"))) {
    const first = inner.indexOf("{");
    const last = inner.lastIndexOf("}");
    if (first < 0 || last <= first) return null;
    text = inner.slice(first, last + 1);
  }
  try {
    const v: unknown = JSON.parse(text);
    return v !== null && typeof v === "object" && !Array.isArray(v) ? (v as Record<string, unknown>) : null;
  } catch {
    return null;
  }
}

/** The finished answer: its marked parts, else a JSON object with them, else the whole text as the body. */
export function parseFinalAnswer(text: string): FinalAnswer {
  const t = text.trim();
  if (!t) return { summary: ANSWER_FALLBACK_SUMMARY, body: "", structured: false };
  const marked = MARKED.exec(t);
  if (marked) {
    const body = marked[2].trim();
    if (body) return { summary: collapseSummary(marked[1]) || summaryFromMarkdown(body), body, structured: true };
  }
  const obj = jsonCandidate(t);
  if (obj) {
    const raw = obj.body ?? obj.answer;
    const body = raw === undefined || raw === null ? "" : String(raw).trim();
    const summary = collapseSummary(obj.summary === undefined || obj.summary === null ? "" : String(obj.summary));
    if (body) return { summary: summary || summaryFromMarkdown(body), body, structured: true };
  }
  return { summary: summaryFromMarkdown(t), body: t, structured: false };
}

/** The first meaningful line of a Markdown text, without its marks, cut to `limit` characters. */
export function summaryFromMarkdown(text: string, limit = ANSWER_SUMMARY_MAX): string {
  const plain = text
    .replace(/```[\s\S]*?```/g, " ")
    .replace(/`[^`\n]*`/g, " ")
    .replace(/^[ \t]*#{1,6}[ \t]*/gm, "")
    .replace(/!\[[^\]]*\]\([^)]*\)/g, "")
    .replace(/\[([^\]]*)\]\([^)]*\)/g, "$1")
    .replace(/[*_~>|-]+/g, " ")
    .replace(/^[ \t]*(?:[+•]|\d+[.)])[ \t]+/gm, "")
    .trim();
  const line = plain.split("\n").map(flatten).find((l) => l !== "");
  if (!line) return ANSWER_FALLBACK_SUMMARY;
  const chars = Array.from(line);
  if (chars.length <= limit) return line;
  return `${chars.slice(0, Math.max(1, limit - 1)).join("").trimEnd()}…`;
}

// Raw HTML in an answer stays text (answers come from a remote model); links are checked by markdown-it's own
// address test, which refuses script and data addresses. Images stay links: a picture would be fetched from
// wherever the model pointed, from a board meant to work offline.
const markdown = new MarkdownIt({ html: false, linkify: true, breaks: true }).disable("image");

const TAG_REWRITES: readonly [RegExp, string][] = [
  [/<p>/gi, ""],
  [/<\/p>/gi, "<br/>"],
  [/<strong>/gi, "<b>"],
  [/<\/strong>/gi, "</b>"],
  [/<em>/gi, "<i>"],
  [/<\/em>/gi, "</i>"],
  [/<h[1-6]>/gi, "<b>"],
  [/<\/h[1-6]>/gi, "</b><br/>"],
  [/<\/?(?:ul|ol)>/gi, ""],
  [/<li>/gi, "• "],
  [/<\/li>/gi, "<br/>"],
  [/<pre><code>/gi, "<code>"],
  [/<\/code><\/pre>/gi, "</code><br/>"],
  [/<blockquote>/gi, ""],
  [/<\/blockquote>/gi, "<br/>"],
  [/(?:<br\s*\/?>\s*){2,}/gi, "<br/>"],
  [/^(?:\s*<br\s*\/?>)+/i, ""],
  [/(?:<br\s*\/?>\s*)+$/i, ""],
];

/** An answer body's Markdown as the compact HTML an answer note shows. */
export function markdownToHtml(text: string | null | undefined): string {
  let html = markdown.render(text ?? "");
  for (const [pattern, replacement] of TAG_REWRITES) html = html.replace(pattern, replacement);
  return html.trim();
}
