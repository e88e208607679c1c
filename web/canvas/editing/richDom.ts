// The rich editor's markup and selection. Whatever goes into the editable element comes from a board file, an
// AI answer or a pasted page, and the element lives in the page that can reach the host's commands: markup is
// rebuilt from an allowlist of elements, attributes and style values in an inert document first.

import { sanitizeHref } from "../../board/links";

/** Elements kept as they are (without attributes but the few below). */
const KEEP = new Set([
  "A", "B", "BLOCKQUOTE", "BR", "CODE", "DEL", "DIV", "EM", "H1", "H2", "H3", "H4", "H5", "H6", "HR", "I", "LI", "MARK",
  "OL", "P", "PRE", "S", "SPAN", "STRIKE", "STRONG", "SUB", "SUP", "TABLE", "TBODY", "TD", "TH", "THEAD", "TR", "U", "UL",
]);
/** Elements dropped with everything inside them: code, embedded documents, media and form controls. */
const DROP = new Set([
  "AUDIO", "BASE", "BUTTON", "CANVAS", "EMBED", "FORM", "FRAME", "FRAMESET", "HEAD", "IFRAME", "IMG", "INPUT", "LINK",
  "MATH", "META", "NOSCRIPT", "OBJECT", "OPTION", "PICTURE", "SCRIPT", "SELECT", "SOURCE", "STYLE", "SVG", "TEMPLATE",
  "TEXTAREA", "TITLE", "VIDEO",
]);
const STYLE_PROPS = new Set([
  "font-weight", "font-style", "text-decoration", "text-decoration-line", "color", "background-color", "font-size", "font-family",
]);
// Plain words, numbers, hex colours and quoted family names, or a colour function of numbers: nothing that could
// load a resource or leave the declaration.
const PLAIN_VALUE = /^[\w\s#.,%'"+\-/]+$/;
const COLOUR_FUNCTION = /^(?:rgba?|hsla?)\([\d\s.,%/+-]*\)$/i;

function safeStyle(css: string): string {
  const out: string[] = [];
  for (const decl of css.split(";")) {
    const cut = decl.indexOf(":");
    if (cut < 0) continue;
    const name = decl.slice(0, cut).trim().toLowerCase();
    const value = decl.slice(cut + 1).trim();
    if (!STYLE_PROPS.has(name) || !value) continue;
    if (PLAIN_VALUE.test(value) || COLOUR_FUNCTION.test(value)) out.push(`${name}:${value}`);
  }
  return out.join(";");
}

function copyInto(source: Node, target: Element, doc: Document): void {
  for (const child of Array.from(source.childNodes)) {
    if (child.nodeType === 3) {
      target.appendChild(doc.createTextNode(child.nodeValue ?? ""));
      continue;
    }
    if (child.nodeType !== 1) continue;
    const el = child as Element;
    const tag = el.tagName.toUpperCase();
    if (DROP.has(tag)) continue;
    if (!KEEP.has(tag)) {
      // Unknown wrappers (font, section, custom elements) give up their text.
      copyInto(el, target, doc);
      continue;
    }
    const out = doc.createElement(tag.toLowerCase());
    const style = el.getAttribute("style");
    if (style && (tag === "SPAN" || tag === "A")) {
      const kept = safeStyle(style);
      if (kept) out.setAttribute("style", kept);
    }
    if (tag === "A") {
      const href = sanitizeHref(el.getAttribute("href") ?? "");
      if (href) out.setAttribute("href", href);
    }
    copyInto(el, out, doc);
    target.appendChild(out);
  }
}

/** Markup that is safe to give the editable element: allowed elements, links and text styles only. */
export function sanitizeRichHtml(html: string): string {
  // Neither document runs scripts or loads images: one parses, the other builds the answer.
  const parsed = new DOMParser().parseFromString(`<!doctype html><body>${html}</body>`, "text/html");
  const doc = document.implementation.createHTMLDocument("");
  copyInto(parsed.body, doc.body, doc);
  return doc.body.innerHTML;
}

/** Fills the element with the markup, sanitised; an empty text keeps one line break so the caret has a line. */
export function setRichHtml(el: HTMLElement, html: string): void {
  const safe = sanitizeRichHtml(html);
  el.innerHTML = safe === "" ? "<br>" : safe;
}

// ---- selections as text offsets: characters of text nodes, 1 for each line break ----

const isBreak = (n: Node) => n.nodeType === 1 && (n as Element).tagName.toUpperCase() === "BR";

/** The text offset of a DOM point inside `root`. */
export function offsetOf(root: Node, container: Node, offset: number): number {
  let count = 0;
  let done = false;
  const walk = (n: Node): void => {
    if (n === container) {
      if (n.nodeType === 3) count += offset;
      else for (let i = 0; i < offset && i < n.childNodes.length; i++) walk(n.childNodes[i]);
      done = true;
      return;
    }
    if (n.nodeType === 3) count += (n.nodeValue ?? "").length;
    else if (isBreak(n)) count += 1;
    else
      for (const c of Array.from(n.childNodes)) {
        walk(c);
        if (done) return;
      }
  };
  walk(root);
  return count;
}

/** The DOM point at a text offset inside `root`; past the end, the end of `root`. */
export function pointAt(root: Node, target: number): { node: Node; offset: number } {
  let count = 0;
  let found: { node: Node; offset: number } | null = null;
  const walk = (n: Node): void => {
    for (const c of Array.from(n.childNodes)) {
      if (found) return;
      if (c.nodeType === 3) {
        const len = (c.nodeValue ?? "").length;
        if (target <= count + len) {
          found = { node: c, offset: target - count };
          return;
        }
        count += len;
      } else if (isBreak(c)) {
        if (target <= count) {
          found = { node: n, offset: Array.prototype.indexOf.call(n.childNodes, c) };
          return;
        }
        count += 1;
      } else walk(c);
    }
  };
  walk(root);
  return found ?? { node: root, offset: root.childNodes.length };
}

export interface TextRange {
  start: number;
  end: number;
}

/** The page's selection as offsets inside `root`, or null when it does not lie inside it. */
export function selectionOffsets(root: HTMLElement): TextRange | null {
  const sel = root.ownerDocument.getSelection();
  if (!sel || sel.rangeCount === 0) return null;
  const r = sel.getRangeAt(0);
  if (!root.contains(r.startContainer) || !root.contains(r.endContainer)) return null;
  const a = offsetOf(root, r.startContainer, r.startOffset);
  const b = offsetOf(root, r.endContainer, r.endOffset);
  return { start: Math.min(a, b), end: Math.max(a, b) };
}

export function selectOffsets(root: HTMLElement, range: TextRange): void {
  const sel = root.ownerDocument.getSelection();
  if (!sel) return;
  const a = pointAt(root, range.start);
  const b = pointAt(root, range.end);
  const r = root.ownerDocument.createRange();
  r.setStart(a.node, a.offset);
  r.setEnd(b.node, b.offset);
  sel.removeAllRanges();
  sel.addRange(r);
}

/** The caret after the last character, or all of the contents selected. */
export function placeCaret(root: HTMLElement, how: "end" | "all"): void {
  const sel = root.ownerDocument.getSelection();
  if (!sel) return;
  const r = root.ownerDocument.createRange();
  r.selectNodeContents(root);
  if (how === "end") r.collapse(false);
  sel.removeAllRanges();
  sel.addRange(r);
}

/** Puts sanitised markup in place of the selection inside `root` and the caret after it. */
export function insertRichHtml(root: HTMLElement, html: string): void {
  const doc = root.ownerDocument;
  const sel = doc.getSelection();
  let r: Range;
  if (sel && sel.rangeCount > 0 && root.contains(sel.getRangeAt(0).commonAncestorContainer)) r = sel.getRangeAt(0);
  else {
    r = doc.createRange();
    r.selectNodeContents(root);
    r.collapse(false);
  }
  r.deleteContents();
  // The line break an empty box keeps for its caret gives way to the first text.
  if (root.childNodes.length === 1 && isBreak(root.firstChild!)) {
    root.textContent = "";
    r.selectNodeContents(root);
  }
  // A template's contents are inert; the markup is sanitised all the same.
  const t = doc.createElement("template");
  t.innerHTML = sanitizeRichHtml(html);
  const last = t.content.lastChild;
  r.insertNode(t.content);
  if (last && sel) {
    const after = doc.createRange();
    after.setStartAfter(last);
    after.collapse(true);
    sel.removeAllRanges();
    sel.addRange(after);
  }
}
