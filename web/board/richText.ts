// Rich text runs: styled pieces of a node's plain text. The plain text stays the reference; runs count only
// while their joined text equals it. Runs come from board files and pasted pages, so writing them out as HTML
// escapes every text and lets through only style values that cannot reach outside the style declaration.

import { sanitizeHref } from "./links";
import type { Run } from "./types";

export type StyleKey = "bold" | "italic" | "underline" | "strike" | "code" | "color" | "bgColor" | "fontSize" | "fontFamily" | "href";
export type RunStyle = Omit<Run, "text">;
/** A style change: a true or non-empty value sets an attribute, false, empty or null removes it. */
export type StylePatch = { [K in StyleKey]?: RunStyle[K] | null | false | "" };

const FLAGS = ["bold", "italic", "underline", "strike", "code"] as const;
const VALUES = ["color", "bgColor", "fontSize", "fontFamily", "href"] as const;
const STYLE_KEYS: readonly StyleKey[] = [...FLAGS, ...VALUES];

export const LINK_COLOR = "#2563eb";
const CODE_CSS = [
  'font-family:ui-monospace,"Cascadia Code",Consolas,"JetBrains Mono",monospace',
  "background-color:rgba(0,0,0,.06)",
  "padding:0 2px",
  "border-radius:3px",
];

export function runsText(runs: readonly Run[]): string {
  return runs.map((r) => r.text).join("");
}

/** A run rebuilt with only its set attributes. */
function cleanRun(r: Run): Run {
  const out: Run = { text: r.text };
  for (const k of FLAGS) if (r[k] === true) out[k] = true;
  for (const k of ["color", "bgColor", "fontFamily", "href"] as const) {
    const v = r[k];
    if (typeof v === "string" && v !== "") out[k] = v;
  }
  if (typeof r.fontSize === "number" && Number.isFinite(r.fontSize)) out.fontSize = r.fontSize;
  return out;
}

function sameStyle(a: Run, b: Run): boolean {
  return STYLE_KEYS.every((k) => a[k] === b[k]);
}

export function normalizeRuns(runs: readonly Run[]): Run[] {
  const out: Run[] = [];
  for (const raw of runs) {
    if (!raw || typeof raw.text !== "string" || raw.text === "") continue;
    const r = cleanRun(raw);
    const last = out[out.length - 1];
    if (last && sameStyle(last, r)) last.text += r.text;
    else out.push(r);
  }
  return out;
}

export interface BaseStyle {
  bold?: unknown;
  italic?: unknown;
  underline?: unknown;
  strike?: unknown;
  color?: unknown;
  fontSize?: unknown;
  fontFamily?: unknown;
}

export function runsForText(text: string, runs: unknown, base: BaseStyle): Run[] {
  const list = Array.isArray(runs) ? normalizeRuns(runs as Run[]) : [];
  if (list.length && runsText(list) === text) return list;
  if (text === "") return [];
  const r: Run = { text };
  for (const k of ["bold", "italic", "underline", "strike"] as const) if (base[k] === true) r[k] = true;
  if (typeof base.color === "string" && base.color) r.color = base.color;
  if (typeof base.fontSize === "number" && Number.isFinite(base.fontSize)) r.fontSize = base.fontSize;
  if (typeof base.fontFamily === "string" && base.fontFamily) r.fontFamily = base.fontFamily;
  return [r];
}

export function applyStylePatch<T extends RunStyle>(style: T, patch: StylePatch): T {
  const out: Record<string, unknown> = { ...style };
  for (const k of STYLE_KEYS) {
    if (!(k in patch) || patch[k] === undefined) continue;
    let v: unknown = patch[k];
    if (k === "href" && typeof v === "string") v = sanitizeHref(v);
    if (v === false || v === null || v === "" || (typeof v === "number" && !Number.isFinite(v))) delete out[k];
    else out[k] = FLAGS.includes(k as (typeof FLAGS)[number]) ? true : v;
  }
  return out as T;
}

function range(start: number, end: number): [number, number] {
  return [Math.max(0, Math.min(start, end)), Math.max(0, start, end)];
}

export function applyStyleToRange(runs: readonly Run[], start: number, end: number, patch: StylePatch): Run[] {
  const [a, b] = range(start, end);
  if (a === b) return normalizeRuns(runs);
  const out: Run[] = [];
  let pos = 0;
  for (const r of runs) {
    const from = pos;
    const to = pos + r.text.length;
    pos = to;
    const cuts = [from, Math.min(Math.max(a, from), to), Math.min(Math.max(b, from), to), to];
    for (let i = 0; i < 3; i++) {
      const text = r.text.slice(cuts[i] - from, cuts[i + 1] - from);
      if (text) out.push(i === 1 ? { ...applyStylePatch(r, patch), text } : { ...r, text });
    }
  }
  return normalizeRuns(out);
}

export function applyStyleToAll(runs: readonly Run[], patch: StylePatch): Run[] {
  return normalizeRuns(runs.map((r) => ({ ...applyStylePatch(r, patch), text: r.text })));
}

const hasStyle = (r: Run, key: StyleKey) => r[key] !== undefined && r[key] !== false && r[key] !== "";

export function rangeHasStyle(runs: readonly Run[], start: number, end: number, key: StyleKey): boolean {
  const [a, b] = range(start, end);
  if (a === b) return false;
  let pos = 0;
  let any = false;
  for (const r of runs) {
    const from = pos;
    pos += r.text.length;
    if (pos <= a || from >= b) continue;
    if (!hasStyle(r, key)) return false;
    any = true;
  }
  return any;
}

export function allRunsHave(runs: readonly Run[], key: StyleKey): boolean {
  return runs.length > 0 && runs.every((r) => hasStyle(r, key));
}

export function toggleStyleOnRange(runs: readonly Run[], start: number, end: number, key: (typeof FLAGS)[number]): Run[] {
  const [a, b] = range(start, end);
  if (a === b) return applyStyleToAll(runs, { [key]: !allRunsHave(runs, key) });
  return applyStyleToRange(runs, a, b, { [key]: !rangeHasStyle(runs, a, b, key) });
}

// ---- HTML ----

function escapeHtml(s: string): string {
  return s.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");
}

// A colour is a word, a hex value, a colour slot or a colour function of numbers; nothing that could end the
// declaration or call a function that loads something.
const SAFE_COLOR = /^(?:[#\w:.\- ]+|(?:rgba?|hsla?)\([\d.,%/+\- ]*\))$/i;
// eslint-disable-next-line no-control-regex
const SAFE_FAMILY = /^[^;:(){}\\"<>/*\u0000-\u001f\u007f]+$/;

const safeColor = (c: string | undefined) => (c && SAFE_COLOR.test(c.trim()) ? c.trim() : null);

function runCss(r: Run, href: string): string[] {
  const css: string[] = [];
  if (r.bold) css.push("font-weight:700");
  if (r.italic) css.push("font-style:italic");
  const deco = [r.underline || href ? "underline" : "", r.strike ? "line-through" : ""].filter(Boolean).join(" ");
  if (deco) css.push("text-decoration:" + deco);
  const color = href ? LINK_COLOR : safeColor(r.color);
  if (color) css.push("color:" + color);
  const bg = safeColor(r.bgColor);
  if (bg) css.push("background-color:" + bg);
  if (typeof r.fontSize === "number" && Number.isFinite(r.fontSize) && r.fontSize > 0) css.push(`font-size:${r.fontSize}px`);
  if (r.fontFamily && SAFE_FAMILY.test(r.fontFamily)) css.push("font-family:" + r.fontFamily.trim());
  if (r.code) css.push(...CODE_CSS);
  return css;
}

export function runsToHtml(runs: readonly Run[]): string {
  let out = "";
  for (const r of runs) {
    const href = typeof r.href === "string" ? sanitizeHref(r.href) : "";
    let piece = escapeHtml(r.text).replace(/\r?\n/g, "<br/>");
    const css = runCss(r, href);
    if (css.length) piece = `<span style="${escapeHtml(css.join(";"))}">${piece}</span>`;
    if (href) piece = `<a href="${escapeHtml(href)}">${piece}</a>`;
    out += piece;
  }
  return out;
}

function decodeEntities(s: string): string {
  return s
    .replace(/&nbsp;/gi, " ")
    .replace(/&lt;/gi, "<")
    .replace(/&gt;/gi, ">")
    .replace(/&quot;/gi, '"')
    .replace(/&#39;/gi, "'")
    .replace(/&amp;/gi, "&");
}

function attribute(tag: string, name: string): string | null {
  const m = new RegExp(`\\s${name}\\s*=\\s*(?:"([^"]*)"|'([^']*)')`, "i").exec(tag);
  return m ? decodeEntities(m[1] ?? m[2]) : null;
}

function readCss(css: string, style: RunStyle): void {
  for (const decl of css.split(";")) {
    const cut = decl.indexOf(":");
    if (cut < 0) continue;
    const name = decl.slice(0, cut).trim().toLowerCase();
    const value = decl.slice(cut + 1).trim();
    if (!value) continue;
    const lower = value.toLowerCase();
    switch (name) {
      case "font-weight": {
        if (lower === "bold" || Number(value) >= 600) style.bold = true;
        else delete style.bold;
        break;
      }
      case "font-style":
        if (lower === "italic" || lower === "oblique") style.italic = true;
        break;
      case "text-decoration":
      case "text-decoration-line":
        if (/\bunderline\b/.test(lower)) style.underline = true;
        if (/\bline-through\b/.test(lower)) style.strike = true;
        break;
      case "color":
        style.color = value;
        break;
      case "background-color":
      case "background":
        if (lower === "transparent" || lower.replace(/\s/g, "") === "rgba(0,0,0,0)") delete style.bgColor;
        else style.bgColor = value;
        break;
      case "font-size": {
        const n = parseFloat(value);
        if (/^[+-]?(\d|\.\d)/.test(value) && Number.isFinite(n)) style.fontSize = n;
        break;
      }
      case "font-family": {
        const first = value.split(",")[0].trim().replace(/^["']+|["']+$/g, "");
        style.fontFamily = first || value;
        break;
      }
    }
  }
}

function tagStyle(name: string, tag: string): RunStyle {
  const style: RunStyle = {};
  if (name === "b" || name === "strong") style.bold = true;
  else if (name === "i" || name === "em") style.italic = true;
  else if (name === "u") style.underline = true;
  else if (name === "s" || name === "strike" || name === "del") style.strike = true;
  if (name === "a") {
    const href = sanitizeHref(attribute(tag, "href") ?? "");
    if (href) style.href = href;
  }
  if (name === "a" || name === "span") {
    const css = attribute(tag, "style");
    if (css) readCss(css, style);
  }
  return style;
}

function unionStyle(stack: readonly RunStyle[]): RunStyle {
  const out: RunStyle = {};
  for (const s of stack) {
    for (const k of ["bold", "italic", "underline", "strike"] as const) if (s[k]) out[k] = true;
    for (const k of ["color", "bgColor", "fontSize", "fontFamily", "href"] as const) if (s[k] !== undefined) (out as Record<string, unknown>)[k] = s[k];
  }
  return out;
}

// Tags that never close: pushing a style for them would leave the stack off by one for the rest of the text.
const VOID_TAGS = new Set(["img", "hr", "input", "meta", "link", "wbr", "col", "area", "base", "embed", "source", "track"]);

/** Runs read from HTML: the editor's own markup or pasted pages. Only text and known styles are kept. */
export function htmlToRuns(html: string): Run[] {
  const src = html.replace(/\r\n/g, "\n");
  const stack: RunStyle[] = [{}];
  const runs: Run[] = [];
  const push = (text: string) => {
    if (text) runs.push({ ...unionStyle(stack), text });
  };
  // A line break that ends a block adds no line of its own: the block's end already breaks the line, as the
  // rich editor writes an empty line (`<div><br></div>`) and browsers show a trailing `<br>`.
  let brEndsBlock = false;
  let i = 0;
  while (i < src.length) {
    const lt = src.indexOf("<", i);
    const gt = lt < 0 ? -1 : src.indexOf(">", lt);
    if (lt < 0 || gt < 0) {
      push(decodeEntities(src.slice(i)));
      break;
    }
    const between = decodeEntities(src.slice(i, lt));
    push(between);
    if (between) brEndsBlock = false;
    i = gt + 1;
    const tag = src.slice(lt + 1, gt);
    const m = /^\s*(\/?)\s*([a-z0-9]*)/i.exec(tag)!;
    const closing = m[1] === "/";
    const name = m[2].toLowerCase();
    if (name === "br") {
      push("\n");
      brEndsBlock = true;
    } else if (name === "div" || name === "p" || name === "li") {
      if ((closing && !brEndsBlock) || (!closing && runs.length && !runsText(runs).endsWith("\n"))) push("\n");
      brEndsBlock = false;
    } else if (closing) {
      if (stack.length > 1) stack.pop();
    } else if (name && !VOID_TAGS.has(name) && !/\/\s*$/.test(tag)) {
      stack.push(tagStyle(name, tag));
    }
  }
  let out = normalizeRuns(runs);
  const last = out[out.length - 1];
  if (last && last.text.endsWith("\n") && last.text !== "\n") {
    last.text = last.text.slice(0, -1);
    out = normalizeRuns(out);
  }
  return out;
}
