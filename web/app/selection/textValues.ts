// The text controls' values and writes: font family and size, the style toggles, alignment and highlight.
// While a node is edited in place the in-place editor styles its selected range; otherwise the whole text.

import type { EditorPort } from "../../board/editor/port";
import { applyRichTextStyle } from "../../board/ops/richText";
import { allRunsHave, runsForText, type StylePatch } from "../../board/richText";
import type { BoardNode } from "../../board/types";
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
  switch (node.type) {
    case "frame":
      return num(v) ?? 14;
    case "kanbanCard":
      return num(v) ?? 12;
    case "text":
      return num(v) ?? 16;
    default:
      return num(v) ?? "auto";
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

/** The text the whole-node services read: a card keeps its text in `body`. */
function nodeText(node: BoardNode): string {
  const p = node.props;
  if (node.type === "kanbanCard" && typeof p.body === "string") return p.body;
  return typeof p.text === "string" ? p.text : "";
}

/**
 * The rich-text services when no text is being edited: they style the node's whole text. The in-place editor
 * offers its own, which act on the selected range.
 */
export function wholeTextServices(editor: EditorPort): { onApplyRichStyle: ApplyRichStyle; onToggleRichBool: ToggleRichBool } {
  const locked = (id: string) => editor.getNode(id)?.locked === true;
  return {
    onApplyRichStyle: (id, style) => {
      if (!locked(id)) applyRichTextStyle(editor, id, null, style);
    },
    onToggleRichBool: (id, key) => {
      const node = editor.getNode(id);
      if (!node || node.locked) return;
      const text = nodeText(node);
      if (text === "") {
        // No runs to carry the mark yet: the node's own style is what new text starts with.
        if (key !== "code") setProp(editor, id, key, node.props[key] !== true);
        return;
      }
      const runs = runsForText(text, node.props.runs, node.props as never);
      applyRichTextStyle(editor, id, null, { [key]: !allRunsHave(runs, key) });
    },
  };
}

export function applyAlign(editor: EditorPort, id: string, key: "textAlign" | "verticalAlign", value: string): void {
  writeProps(editor, [id], { [key]: value });
}

export function textColorOf(node: BoardNode, fallback: string): string {
  return str(node.props.color) ?? fallback;
}
