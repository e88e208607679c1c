// The editing element laid over the node whose text is edited in place: a rich box for sticky notes and text
// nodes, a read-only card for AI answers, a text area for shapes, and plain text areas for frame titles, kanban
// texts, connector labels and code (over its painted mirror). The edit itself (drafts, writing back) belongs to
// the text-editing controller; this decides the element, its place, its look and its keys.

import { useCallback, useLayoutEffect, useRef } from "react";
import type { ClipboardEvent, CSSProperties, KeyboardEvent as ReactKeyboardEvent, FocusEvent as ReactFocusEvent, ReactNode } from "react";
import type { BoardEditor, BoardNode } from "../../board";
import { isAiAnswer, textEditOf } from "../../board/kinds/registry";
import { htmlToRuns, runsToHtml } from "../../board/richText";
import { shapeTextBox } from "../../board/shapes";
import type { TextEditingHook } from "../../canvas/editing/useTextEditing";
import { insertRichHtml, placeCaret } from "../../canvas/editing/richDom";
import { useLocale } from "../../settings/messages";
import { codeGutterWidth } from "../../canvas/codeBlocks/layout";
import { CodeEditMirror } from "./CodeEditMirror";
import {
  codeEnter, codeOutdent, codeTab, editTypography, LINE, nodeScreenBox, plainEditBox, plainLineHeight, plainScreenFontSize,
  type EditTypography, type TextEdit,
} from "./layout";

export interface InlineEditorProps {
  editor: BoardEditor;
  editing: TextEditingHook;
  /** The canvas host's size. */
  view: { w: number; h: number };
  /** The code text area's scroll in world units, kept by the shell. */
  codeScrollY: number;
  onCodeScroll(y: number): void;
  onCopyPlainText(text: string): void;
}

/** Where the focus may go without ending the edit: the bars and menus that act on the text being edited. */
const KEEPS_EDIT = ".nookpane-sel-toolbar, .nookpane-ctx-menu, .nookpane-flyout";
const KEEPS_RICH_EDIT = `${KEEPS_EDIT}, .nookpane-img-bg-flyout`;
const KEEPS_ANSWER_EDIT = `${KEEPS_RICH_EDIT}, .nookpane-ask-ai-fab-wrap`;

function leavesFor(e: ReactFocusEvent, keep: string): boolean {
  const next = e.relatedTarget as Element | null;
  return !(next && typeof next.closest === "function" && next.closest(keep));
}

const primary = (e: ReactKeyboardEvent) => e.ctrlKey || e.metaKey;
const stop = (e: { preventDefault(): void; stopPropagation(): void }) => {
  e.preventDefault();
  e.stopPropagation();
};

function textStyle(t: EditTypography): CSSProperties {
  return { fontFamily: t.fontFamily, fontWeight: t.fontWeight, fontStyle: t.fontStyle, textAlign: t.textAlign, color: t.color };
}

function decorations(node: BoardNode): string | undefined {
  const d = [node.props.underline === true ? "underline" : "", node.props.strike === true ? "line-through" : ""].filter(Boolean).join(" ");
  return d || undefined;
}

function selectedText(): string {
  return document.getSelection()?.toString() ?? "";
}

/** The wrapper over a node's box (or part of it), turned with the node about the node's centre. */
function Shell(props: { box: { left: number; top: number; width: number; height: number }; rotation: number; origin?: string; children: ReactNode }) {
  const { box, rotation } = props;
  return (
    <div
      className="nookpane-inline-edit-shell"
      style={{
        position: "absolute",
        left: box.left,
        top: box.top,
        width: Math.max(1, box.width),
        height: Math.max(1, box.height),
        transform: rotation ? `rotate(${rotation}deg)` : undefined,
        transformOrigin: props.origin ?? "center",
      }}
      onMouseDown={(e) => e.stopPropagation()}
      onPointerDown={(e) => e.stopPropagation()}
    >
      {props.children}
    </div>
  );
}

function RichBox(props: InlineEditorProps & { node: BoardNode }) {
  const { node, editing } = props;
  const { t } = useLocale();
  const z = props.editor.getMeta().viewport.zoom;
  const type = editTypography(node, editing.kanbanEditField);
  const readOnly = editing.editReadOnly;
  const changed = (el: HTMLElement) => {
    editing.setEditHtml(el.innerHTML);
    if (textEditOf(node)?.freeText) {
      editing.pushEditingText();
      editing.fitEditingText(el);
    }
  };
  const onKeyDown = (e: ReactKeyboardEvent<HTMLDivElement>) => {
    if (e.key === "Escape") {
      stop(e);
      editing.cancelEdit();
      return;
    }
    if (readOnly) {
      const key = e.key.toLowerCase();
      if (primary(e) && key === "a") {
        stop(e);
        placeCaret(e.currentTarget, "all");
      } else if (primary(e) && key === "c") {
        stop(e);
        const text = selectedText();
        if (text) props.onCopyPlainText(text);
      } else if ((e.key.length === 1 && !primary(e)) || e.key === "Enter" || e.key === "Backspace" || e.key === "Delete") e.preventDefault();
      return;
    }
    if (e.key === "Enter" && primary(e)) {
      stop(e);
      editing.commitEdit();
    } else if (e.key === "Enter" && !e.altKey && typeof document.execCommand === "function") {
      // A line break, not a new block: the markup stays the one the board's runs are written as.
      e.preventDefault();
      document.execCommand("insertLineBreak");
    }
  };
  const onPaste = (e: ClipboardEvent<HTMLDivElement>) => {
    if (readOnly) return;
    e.preventDefault();
    const html = e.clipboardData.getData("text/html");
    const text = e.clipboardData.getData("text/plain");
    // Pasted pages keep their text and the styles runs know; nothing else of their markup comes along.
    insertRichHtml(e.currentTarget, html ? runsToHtml(htmlToRuns(html)) : runsToHtml([{ text }]));
    changed(e.currentTarget);
  };
  return (
    <Shell box={nodeScreenBox(node, props.editor.getMeta().viewport)} rotation={node.rotation}>
      <div
        ref={editing.editRichRef}
        className="nookpane-inline-edit nookpane-inline-edit-rich"
        contentEditable={!readOnly}
        suppressContentEditableWarning
        role="textbox"
        aria-readonly={readOnly || undefined}
        aria-multiline="true"
        tabIndex={readOnly ? 0 : undefined}
        title={readOnly ? t("ask.readonlyCopyHint") : undefined}
        spellCheck={false}
        style={{
          ...textStyle(type),
          width: Math.max(1, node.width),
          height: Math.max(1, node.height),
          transform: `scale(${z})`,
          transformOrigin: "0 0",
          fontSize: type.fontSize,
          padding: type.padding,
          lineHeight: LINE.body,
        }}
        onInput={(e) => !readOnly && changed(e.currentTarget)}
        onBlur={(e) => leavesFor(e, KEEPS_RICH_EDIT) && editing.commitEdit()}
        onKeyDown={onKeyDown}
        onPaste={onPaste}
      />
    </Shell>
  );
}

function AnswerCard(props: InlineEditorProps & { node: BoardNode }) {
  const { node, editing } = props;
  const { t } = useLocale();
  const z = props.editor.getMeta().viewport.zoom;
  const type = editTypography(node, editing.kanbanEditField);
  const meta = (node.props.aiMeta && typeof node.props.aiMeta === "object" ? node.props.aiMeta : {}) as { summary?: unknown; bodyCollapsed?: unknown };
  const collapsed = meta.bodyCollapsed === true;
  const summary = typeof meta.summary === "string" && meta.summary.trim() ? meta.summary : t("ask.answerFallback");
  const onBlur = (e: ReactFocusEvent) => {
    // Focus moving between the card and its body stays inside the edit.
    if ((e.currentTarget as Element).contains(e.relatedTarget as Node | null)) return;
    if (leavesFor(e, KEEPS_ANSWER_EDIT)) editing.commitEdit();
  };
  const cardRef = useCallback((el: HTMLDivElement | null) => {
    if (el && collapsed) el.focus();
  }, [collapsed]);
  const onKeyDown = (e: ReactKeyboardEvent<HTMLDivElement>) => {
    if (e.key === "Escape") {
      stop(e);
      editing.cancelEdit();
      return;
    }
    const key = e.key.toLowerCase();
    if (primary(e) && (key === "c" || key === "a" || key === "x")) return;
    if (e.key.length === 1 || e.key === "Enter" || e.key === "Backspace" || e.key === "Delete") e.preventDefault();
  };
  const onCopy = (e: ClipboardEvent) => {
    const text = selectedText();
    if (!text) return;
    e.preventDefault();
    e.clipboardData.setData("text/plain", text);
    props.onCopyPlainText(text);
  };
  return (
    <Shell box={nodeScreenBox(node, props.editor.getMeta().viewport)} rotation={node.rotation}>
      <div
        ref={cardRef}
        className="nookpane-inline-edit nookpane-inline-edit-answer-card"
        tabIndex={-1}
        style={{ width: Math.max(1, node.width), height: Math.max(1, node.height), transform: `scale(${z})`, transformOrigin: "0 0", fontFamily: type.fontFamily, color: type.color }}
        onBlur={onBlur}
        onKeyDown={onKeyDown}
        onCopy={onCopy}
      >
        <div className="nookpane-answer-overlay-header" style={{ height: 96 }}>
          {summary}
        </div>
        {collapsed ? null : (
          <div
            ref={editing.editRichRef}
            className="nookpane-inline-edit-rich nookpane-inline-edit-answer"
            tabIndex={0}
            role="textbox"
            aria-readonly="true"
            title={t("ask.readonlyCopyHint")}
            style={{
              ...textStyle(type),
              height: Math.max(1, node.height - 96),
              fontSize: type.fontSize,
              lineHeight: LINE.answer,
              padding: `8px ${type.padding}px ${type.padding}px`,
            }}
          />
        )}
      </div>
    </Shell>
  );
}

/**
 * Applies a key's change to a text area, value and caret together. A caret put later (on the next frame) would
 * land inside whatever was typed meanwhile; the draft then equals the area's value, so rendering keeps the caret.
 */
function applyEdit(el: HTMLTextAreaElement, edit: TextEdit, setDraft: (v: string) => void): void {
  el.value = edit.value;
  el.setSelectionRange(edit.caret, edit.caret);
  setDraft(edit.value);
}

function ShapeArea(props: InlineEditorProps & { node: BoardNode }) {
  const { node, editing } = props;
  const v = props.editor.getMeta().viewport;
  const z = v.zoom;
  const type = editTypography(node, editing.kanbanEditField);
  const tb = shapeTextBox(node.props.kind, node.width, node.height);
  const ref = useRef<HTMLTextAreaElement | null>(null);
  const placed = useRef(false);
  const fitHeight = () => {
    const el = ref.current;
    if (!el) return;
    el.style.height = "auto";
    el.style.height = `${Math.min(tb.height, el.scrollHeight)}px`;
  };
  useLayoutEffect(fitHeight);
  useLayoutEffect(() => {
    if (placed.current) return;
    placed.current = true;
    const frame = requestAnimationFrame(() => {
      const el = ref.current;
      if (!el) return;
      el.focus();
      el.setSelectionRange(el.value.length, el.value.length);
    });
    return () => cancelAnimationFrame(frame);
  }, []);
  const onKeyDown = (e: ReactKeyboardEvent<HTMLTextAreaElement>) => {
    if (e.key === "Escape") {
      stop(e);
      editing.cancelEdit();
    } else if (editing.editReadOnly) {
      const key = e.key.toLowerCase();
      const el = e.currentTarget;
      if (primary(e) && key === "c") {
        stop(e);
        const text = el.value.slice(el.selectionStart, el.selectionEnd);
        if (text) props.onCopyPlainText(text);
      } else if (primary(e) && key === "a") {
        stop(e);
        el.select();
      } else if (e.key === "Enter") e.preventDefault();
    } else if (e.key === "Enter" && primary(e)) {
      e.preventDefault();
      editing.commitEdit();
    }
  };
  const box = { left: (node.x + tb.x) * z + v.x, top: (node.y + tb.y) * z + v.y, width: tb.width * z, height: tb.height * z };
  return (
    <Shell box={box} rotation={node.rotation} origin={`${(node.width / 2 - tb.x) * z}px ${(node.height / 2 - tb.y) * z}px`}>
      <div className="nookpane-shape-edit-scale" style={{ width: tb.width, height: tb.height, transform: `scale(${z})`, transformOrigin: "0 0", display: "flex", alignItems: "center" }}>
        <textarea
          ref={ref}
          className="nookpane-inline-edit nookpane-shape-edit"
          value={editing.editDraft}
          readOnly={editing.editReadOnly}
          spellCheck={false}
          style={{ ...textStyle(type), fontSize: type.fontSize, caretColor: type.color, lineHeight: LINE.card, textDecoration: decorations(node), width: "100%" }}
          onChange={(e) => {
            editing.setEditDraft(e.target.value);
            fitHeight();
          }}
          onBlur={(e) => leavesFor(e, KEEPS_EDIT) && editing.commitEdit()}
          onKeyDown={onKeyDown}
        />
      </div>
    </Shell>
  );
}

function PlainArea(props: InlineEditorProps & { node: BoardNode }) {
  const { node, editing } = props;
  const field = editing.kanbanEditField;
  const v = props.editor.getMeta().viewport;
  const z = v.zoom;
  const type = editTypography(node, field);
  const r = plainEditBox(node, field, v);
  const code = node.type === "code";
  const ref = useRef<HTMLTextAreaElement | null>(null);
  useLayoutEffect(() => {
    ref.current?.focus();
  }, []);
  const fontSize = plainScreenFontSize(node, type, z);
  const style: CSSProperties = {
    ...textStyle(type),
    position: "absolute",
    left: r.left,
    top: r.top,
    width: code ? Math.max(1, r.width) : Math.max(40, r.width),
    height: code ? Math.max(1, r.height) : node.type === "connector" ? Math.max(24, 28 * z) : Math.max(24, r.height),
    fontSize,
    lineHeight: plainLineHeight(node, field),
    // A code block's text starts after its line-number column, where the mirror paints it.
    padding: code
      ? `${type.padding * z}px ${type.padding * z}px ${type.padding * z}px ${codeGutterWidth(node, editing.editDraft) * z}px`
      : node.type === "frame" || node.type.startsWith("kanban")
        ? 0
        : type.padding * z,
    textDecoration: node.type === "frame" ? undefined : decorations(node),
    overflowWrap: node.type === "kanbanCard" ? "anywhere" : undefined,
  };
  if (code) {
    Object.assign(style, {
      background: "transparent",
      color: "transparent",
      caretColor: type.color,
      whiteSpace: node.props.wrap === true ? "pre-wrap" : "pre",
      wordBreak: node.props.wrap === true ? "break-all" : undefined,
      tabSize: 2,
      overflow: "auto",
      borderRadius: 8 * z,
      resize: "none",
      transform: node.rotation ? `rotate(${node.rotation}deg)` : undefined,
      transformOrigin: "center",
    } satisfies CSSProperties);
  }
  const onKeyDown = (e: ReactKeyboardEvent<HTMLTextAreaElement>) => {
    const el = e.currentTarget;
    if (e.key === "Escape") {
      stop(e);
      // Escape keeps typed code: it is easy to lose a long edit otherwise.
      if (code) editing.commitEdit();
      else editing.cancelEdit();
      return;
    }
    if (e.key === "Enter" && primary(e)) {
      e.preventDefault();
      editing.commitEdit();
      return;
    }
    if (!code || editing.editReadOnly) return;
    if (e.key === "Tab" && !e.shiftKey) {
      e.preventDefault();
      applyEdit(el, codeTab(el.value, el.selectionStart, el.selectionEnd), editing.setEditDraft);
    } else if (e.key === "Tab") {
      e.preventDefault();
      const edit = codeOutdent(el.value, el.selectionStart);
      if (edit) applyEdit(el, edit, editing.setEditDraft);
    } else if (e.key === "Enter" && !e.altKey) {
      e.preventDefault();
      applyEdit(el, codeEnter(el.value, el.selectionStart, el.selectionEnd), editing.setEditDraft);
    }
  };
  return (
    <>
      {code ? (
        <CodeEditMirror node={node} text={editing.editDraft} zoom={z} scrollY={props.codeScrollY} screen={r} rotation={node.rotation} view={props.view} />
      ) : null}
      <textarea
        ref={ref}
        className={code ? "nookpane-inline-edit nookpane-code-edit-input" : "nookpane-inline-edit"}
        value={editing.editDraft}
        readOnly={editing.editReadOnly}
        spellCheck={false}
        wrap={code ? "off" : "soft"}
        style={style}
        onChange={(e) => editing.setEditDraft(e.target.value)}
        onScroll={code ? (e) => props.onCodeScroll(e.currentTarget.scrollTop / z) : undefined}
        onBlur={(e) => leavesFor(e, KEEPS_EDIT) && editing.commitEdit()}
        onKeyDown={onKeyDown}
        onMouseDown={(e) => e.stopPropagation()}
      />
    </>
  );
}

export function InlineEditor(props: InlineEditorProps) {
  const id = props.editing.editingId;
  const node = id ? props.editor.getNode(id) : undefined;
  if (!node) return null;
  const key = `${node.id}:${props.editing.kanbanEditField}`;
  const rich = textEditOf(node)?.form === "rich";
  if (rich && isAiAnswer(node)) return <AnswerCard key={key} {...props} node={node} />;
  if (rich) return <RichBox key={key} {...props} node={node} />;
  if (node.type === "shape") return <ShapeArea key={key} {...props} node={node} />;
  return <PlainArea key={key} {...props} node={node} />;
}
