// The text controls' values and writes: font family and size, the style toggles, alignment and highlight.
// While a node is edited in place the in-place editor styles its selected range; otherwise the whole text.

import { assertNever } from "../../board/assertNever";
import type { EditorPort } from "../../board/editor/port";
import type { StylePatch } from "../../board/richText";
import { isNodeType, type BoardNode } from "../../board/types";
import { num, setProp, str, writeProps } from "./writes";

export const FONT_FAMILIES = ["Segoe UI", "Arial", "Georgia", "Consolas", "Comic Sans MS"] as const;

/** Stored font names stay as they are; these stacks show something close where the named font is missing. */
export const FONT_STACKS: Readonly<Record<string, string>> = {
  "Segoe UI": '"Segoe UI", "Noto Sans", "DejaVu Sans", sans-serif',
  Arial: 'Arial, "Liberation Sans", "Noto Sans", sans-serif',
  Georgia: 'Georgia, "DejaVu Serif", "Noto Serif", serif',
  Consolas: 'Consolas, "DejaVu Sans Mono", monospace',
  "Comic Sans MS": '"Comic Sans MS", "Comic Neue", cursive',
};

export type FontSizeValue = number | "auto";

export const FONT_SIZE_CHOICES: readonly number[] = [4, 8, 10, 12, 14, 18, 24, 32, 48, 64];

/** Kinds whose font size is always a number: no "Auto" for them. */
const numericSizeOnly = (type: string) => type === "frame" || type === "kanbanCard";

export function currentFontSize(node: BoardNode): FontSizeValue {
  const v = node.props.fontSize;
  if (!isNodeType(node.type)) return num(v) ?? "auto";
  switch (node.type) {
    case "frame":
      return num(v) ?? 14;
    case "kanbanCard":
      return num(v) ?? 12;
    case "text":
      return num(v) ?? 16;
    case "sticky":
    case "shape":
    case "code":
    case "image":
    case "video":
    case "pdf":
    case "fileLink":
    case "nestedBoard":
    case "web":
    case "connector":
    case "drawing":
    case "kanbanBoard":
    case "kanbanGroup":
    case "agentRun":
      return num(v) ?? "auto";
    default:
      return assertNever(node.type, "node kind");
  }
}

export function fontSizeChoices(node: BoardNode): FontSizeValue[] {
  return numericSizeOnly(node.type) ? [...FONT_SIZE_CHOICES] : ["auto", ...FONT_SIZE_CHOICES];
}

/** "+" and "−": two points from the current size ("Auto" counts as 16), kept within 4..256. */
export function steppedFontSize(current: FontSizeValue, delta: number): number {
  const base = current === "auto" ? 16 : current;
  return Math.min(256, Math.max(4, base + delta));
}

export type ApplyRichStyle = (id: string, style: StylePatch) => void;
export type ToggleRichBool = (id: string, key: "bold" | "italic" | "underline" | "strike" | "code") => void;

export function applyFontSize(editor: EditorPort, node: BoardNode, value: FontSizeValue, onApplyRichStyle?: ApplyRichStyle): void {
  if (numericSizeOnly(node.type)) {
    if (value !== "auto") setProp(editor, node.id, "fontSize", value);
    return;
  }
  if (!onApplyRichStyle) {
    setProp(editor, node.id, "fontSize", value);
    return;
  }
  if (value !== "auto") {
    onApplyRichStyle(node.id, { fontSize: value });
    return;
  }
  // "Auto" is the node's own size; the per-run sizes go, or they would keep overriding it.
  editor.transact(() => {
    setProp(editor, node.id, "fontSize", "auto");
    onApplyRichStyle(node.id, { fontSize: null });
  });
}

export function applyFontFamily(editor: EditorPort, node: BoardNode, family: string, onApplyRichStyle?: ApplyRichStyle): void {
  if (onApplyRichStyle) onApplyRichStyle(node.id, { fontFamily: family });
  else setProp(editor, node.id, "fontFamily", family);
}

export const richTextKind = (type: string) => type === "sticky" || type === "text";

export type StyleToggleKey = "bold" | "italic" | "underline" | "strike" | "code";

export function toggleKeys(node: BoardNode): StyleToggleKey[] {
  return richTextKind(node.type) ? ["bold", "italic", "underline", "strike", "code"] : ["bold", "italic", "underline", "strike"];
}

export function toggleActive(node: BoardNode, key: StyleToggleKey): boolean {
  if (key !== "code") return node.props[key] === true;
  const runs = node.props.runs;
  return Array.isArray(runs) && runs.length > 0 && runs.every((r) => !!r && (r as { code?: unknown }).code === true);
}

export function pressToggle(editor: EditorPort, node: BoardNode, key: StyleToggleKey, onToggleRichBool?: ToggleRichBool): void {
  if (richTextKind(node.type) && onToggleRichBool) {
    onToggleRichBool(node.id, key);
    return;
  }
  if (key === "code") return;
  setProp(editor, node.id, key, !(node.props[key] === true));
}

/** The text a node's marks apply to: a card keeps its text in `body`. */
function nodeText(node: BoardNode): string {
  const p = node.props;
  if (node.type === "kanbanCard" && typeof p.body === "string") return p.body;
  return typeof p.text === "string" ? p.text : "";
}

/** The in-place text editor's services: the edited text's selected range, or a node's whole text. */
export interface RichTextTarget {
  handleApplyRichStyle(id: string, patch: StylePatch): void;
  handleToggleRichBool(id: string, key: "bold" | "italic" | "underline" | "strike"): void;
}

/**
 * The toolbar's rich-text services over the text editor's: a locked node is left alone, a note without text
 * takes a mark as its own style (there is no run to carry it yet), and inline code is set on the selection or
 * the whole text unless all of it is code already.
 */
export function toolbarRichServices(editor: EditorPort, target: RichTextTarget): { onApplyRichStyle: ApplyRichStyle; onToggleRichBool: ToggleRichBool } {
  const unlocked = (id: string) => {
    const n = editor.getNode(id);
    return n && !n.locked ? n : null;
  };
  return {
    onApplyRichStyle: (id, style) => {
      if (unlocked(id)) target.handleApplyRichStyle(id, style);
    },
    onToggleRichBool: (id, key) => {
      const node = unlocked(id);
      if (!node) return;
      if (key === "code") target.handleApplyRichStyle(id, { code: !toggleActive(node, "code") });
      else if (nodeText(node) === "") setProp(editor, id, key, node.props[key] !== true);
      else target.handleToggleRichBool(id, key);
    },
  };
}

export function applyAlign(editor: EditorPort, id: string, key: "textAlign" | "verticalAlign", value: string): void {
  writeProps(editor, [id], { [key]: value });
}

export function textColorOf(node: BoardNode, fallback: string): string {
  return str(node.props.color) ?? fallback;
}
