// The one in-place text edit of the board screen: which node is edited, its drafts, and how an edit begins,
// is written back and is abandoned. A text node writes its text and size live while the user types, inside one
// gesture, so the whole edit is one undo step and Escape takes it back.

import type { BoardEditor, BoardNode, Gesture } from "../../board";
import { isAiAnswer, textEditOf } from "../../board/kinds/registry";
import { TEXT_SIZE } from "../../board/kinds/text";
import { runsOf } from "../../board/kinds/textStyle";
import { toggleKanbanCard } from "../../board/ops/kanban";
import { applyRichTextStyle } from "../../board/ops/richText";
import { deleteSelection, isGrouped, setNodeBounds, updateNodeProps } from "../../board/ops/selection";
import {
  allRunsHave, applyStyleToAll, applyStyleToRange, htmlToRuns, normalizeRuns, runsForText, runsText, runsToHtml, type StylePatch,
  toggleStyleOnRange,
} from "../../board/richText";
import type { Run } from "../../board/types";
import { answerHtml } from "../nodes/richHtml";
import { fitText } from "./fitText";
import { insertRichHtml, placeCaret, selectionOffsets, selectOffsets, setRichHtml, type TextRange } from "./richDom";

export type KanbanField = "summary" | "body";
export type RichBoolKey = "bold" | "italic" | "underline" | "strike";

export interface TextEditState {
  editingId: string | null;
  editReadOnly: boolean;
  editDraft: string;
  kanbanEditField: KanbanField;
}

export interface TextEditing {
  getState(): TextEditState;
  subscribe(listener: () => void): () => void;
  setEditDraft(value: string): void;
  setEditHtml(html: string): void;
  /** A callback ref for the rich editor's element. */
  editRichRef(el: HTMLElement | null): void;
  beginEdit(id: string, field?: KanbanField): void;
  commitEdit(): void;
  cancelEdit(): void;
  pushEditingText(): void;
  fitEditingText(el: HTMLElement): void;
  handleApplyRichStyle(id: string, patch: StylePatch): void;
  handleToggleRichBool(id: string, key: RichBoolKey): void;
  handleApplyRichLink(id: string, href: string): void;
  captureRichSelection(): void;
  handleInsertText(text: string): void;
  /** Follows the editor and the page's selection until the answer is called. */
  attach(): () => void;
}

const IDLE: TextEditState = { editingId: null, editReadOnly: false, editDraft: "", kanbanEditField: "body" };

const isRich = (n: BoardNode) => textEditOf(n)?.form === "rich";
const isFreeText = (n: BoardNode) => textEditOf(n)?.freeText === true;
const str = (v: unknown) => (typeof v === "string" ? v : "");

/** The node's runs as the rich editor shows them; a free text box's own colour is part of its runs. */
function nodeRuns(n: BoardNode): Run[] {
  return runsForText(str(n.props.text), n.props.runs, { ...n.props, color: isFreeText(n) ? n.props.color : undefined });
}

/** The property a plain draft is written to, or null for a node not edited in a plain field. */
function plainKey(n: BoardNode, field: KanbanField): string | null {
  const edit = textEditOf(n);
  if (edit?.form !== "plain") return null;
  return edit.field === "summaryOrBody" ? field : edit.field;
}

export function createTextEditing(editor: BoardEditor, nextFrame: (fn: () => void) => void = (fn) => void requestAnimationFrame(fn)): TextEditing {
  let state: TextEditState = IDLE;
  let htmlDraft = "";
  let rich: HTMLElement | null = null;
  let gesture: Gesture | null = null;
  let liveMade = false;
  let sized = true;
  let savedRange: TextRange | null = null;
  const listeners = new Set<() => void>();

  const set = (next: Partial<TextEditState>) => {
    state = { ...state, ...next };
    for (const l of [...listeners]) l();
  };
  const edited = () => (state.editingId ? editor.getNode(state.editingId) : undefined);
  const closeGesture = () => {
    if (gesture?.active) gesture.commit();
    gesture = null;
  };
  const openGesture = () => {
    if (!gesture?.active) gesture = editor.beginGesture("text");
    liveMade = true;
  };
  const end = () => {
    closeGesture();
    htmlDraft = "";
    rich = null;
    liveMade = false;
    sized = true;
    savedRange = null;
    set(IDLE);
  };
  const deleteNode = (id: string) => {
    editor.setSelection([id]);
    deleteSelection(editor);
  };
  const richRuns = () => {
    const runs = htmlToRuns(rich ? rich.innerHTML : htmlDraft);
    // An emptied box keeps one line break for its caret; that is no text.
    return runsText(runs) === "\n" ? [] : runs;
  };

  // An edit ends when its node goes (deleted, undone) and, unwritten, when the node joins a group.
  const onEditorChange = () => {
    const id = state.editingId;
    if (!id) return;
    if (!editor.getNode(id)) end();
    else if (!state.editReadOnly && isGrouped(editor, id)) end();
  };
  const onSelectionChange = () => api.captureRichSelection();

  /** Replaces the rich editor's content with `runs` and puts the selection back on the next frame. */
  function showRuns(runs: readonly Run[], range: TextRange | null): void {
    if (!rich) return;
    const el = rich;
    setRichHtml(el, runsToHtml(runs));
    htmlDraft = el.innerHTML;
    nextFrame(() => {
      if (rich !== el) return;
      el.focus();
      if (range) selectOffsets(el, range);
      else placeCaret(el, "end");
    });
  }

  /** The editor's current selection when it lies inside the rich box and is not empty, else the saved one. */
  function richRange(): TextRange | null {
    const now = rich ? selectionOffsets(rich) : null;
    if (now && now.start !== now.end) return now;
    return savedRange;
  }

  const api: TextEditing = {
    getState: () => state,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },

    setEditDraft(value) {
      if (state.editingId) set({ editDraft: value });
    },
    setEditHtml(html) {
      htmlDraft = html;
    },

    editRichRef(el) {
      if (el === rich) return;
      rich = el;
      const node = edited();
      if (!el || !node || !isRich(node)) return;
      setRichHtml(el, htmlDraft);
      el.focus();
      placeCaret(el, isAiAnswer(node) ? "all" : "end");
    },

    beginEdit(id, field = "body") {
      const node = editor.getNode(id);
      if (!node) return;
      const readOnly = node.locked === true || isGrouped(editor, id);
      if (readOnly && !textEditOf(node)?.readsWhenLocked) return;
      if (state.editingId) api.commitEdit();
      if (isAiAnswer(node)) {
        const meta = node.props.aiMeta as { revealing?: unknown } | undefined;
        if (meta?.revealing) return;
        htmlDraft = answerHtml(node) ?? (runsToHtml(runsOf(node)) || "<br>");
        set({ editingId: id, editReadOnly: true, editDraft: "", kanbanEditField: field });
        return;
      }
      if (isRich(node)) {
        liveMade = false;
        sized = !isFreeText(node) || str(node.props.text).trim() !== "" ||
          Math.abs(node.width - TEXT_SIZE.width) > 1 || Math.abs(node.height - TEXT_SIZE.height) > 1;
        htmlDraft = runsToHtml(nodeRuns(node)) || "<br>";
        set({ editingId: id, editReadOnly: readOnly, editDraft: "", kanbanEditField: field });
        return;
      }
      if (textEditOf(node)?.field === "summaryOrBody" && field === "body" && node.props.collapsed === true) toggleKanbanCard(editor, id);
      const current = editor.getNode(id) ?? node;
      const key = plainKey(current, field);
      if (key === null) return;
      const draft = str(current.props[key]);
      set({ editingId: id, editReadOnly: readOnly, editDraft: draft, kanbanEditField: field });
    },

    commitEdit() {
      const id = state.editingId;
      const node = edited();
      if (!id || !node) return end();
      if (state.editReadOnly || isAiAnswer(node)) return end();
      if (isRich(node)) {
        const runs = richRuns();
        const text = runsText(runs);
        if (isFreeText(node) && text.trim() === "") {
          deleteNode(id);
          return end();
        }
        const fit = isFreeText(node) && !sized && rich ? fitText(rich) : null;
        const size = fit && (Math.abs(fit.width - node.width) >= 1 || Math.abs(fit.height - node.height) >= 1) ? fit : null;
        const write = (live: boolean) => {
          updateNodeProps(editor, id, { text, runs }, { live });
          if (size) setNodeBounds(editor, id, node.x, node.y, size.width, size.height, { live });
        };
        if (gesture?.active) write(true);
        else if (size) editor.transact(() => write(false));
        // An edit that changed nothing leaves no undo step.
        else if (JSON.stringify(runs) !== JSON.stringify(normalizeRuns(nodeRuns(node)))) write(false);
        return end();
      }
      const key = plainKey(node, state.kanbanEditField);
      if (key !== null && str(node.props[key]) !== state.editDraft) updateNodeProps(editor, id, { [key]: state.editDraft });
      end();
    },

    cancelEdit() {
      const id = state.editingId;
      if (id && !state.editReadOnly && liveMade) {
        if (gesture?.active) gesture.cancel();
        else editor.undo();
        gesture = null;
      }
      const node = id ? editor.getNode(id) : undefined;
      if (node && isFreeText(node) && !state.editReadOnly && str(node.props.text).trim() === "") deleteNode(node.id);
      end();
    },

    pushEditingText() {
      const node = edited();
      if (!node || !isFreeText(node) || isAiAnswer(node) || state.editReadOnly || !rich) return;
      const runs = richRuns();
      openGesture();
      updateNodeProps(editor, node.id, { text: runsText(runs), runs }, { live: true });
    },

    fitEditingText(el) {
      const node = edited();
      if (!node || !isFreeText(node) || sized || state.editReadOnly) return;
      const fit = fitText(el);
      if (Math.abs(fit.width - node.width) < 1 && Math.abs(fit.height - node.height) < 1) return;
      openGesture();
      setNodeBounds(editor, node.id, node.x, node.y, fit.width, fit.height, { live: true });
    },

    handleApplyRichStyle(id, patch) {
      const node = editor.getNode(id);
      if (!node || isAiAnswer(node)) return;
      if (id === state.editingId && rich && isRich(node)) {
        const range = richRange();
        const runs = richRuns();
        showRuns(range ? applyStyleToRange(runs, range.start, range.end, patch) : applyStyleToAll(runs, patch), range);
        return;
      }
      applyRichTextStyle(editor, id, null, patch);
    },

    handleToggleRichBool(id, key) {
      const node = editor.getNode(id);
      if (!node || isAiAnswer(node)) return;
      if (id === state.editingId && rich && isRich(node)) {
        const range = richRange();
        showRuns(toggleStyleOnRange(richRuns(), range?.start ?? 0, range?.end ?? 0, key), range);
        return;
      }
      if (!isRich(node)) return;
      applyRichTextStyle(editor, id, null, { [key]: !allRunsHave(nodeRuns(node), key) });
    },

    handleApplyRichLink(id, href) {
      const node = editor.getNode(id);
      if (!node || isAiAnswer(node)) return;
      const patch: StylePatch = { href: href.trim() || null };
      if (id !== state.editingId || !rich || !isRich(node)) {
        applyRichTextStyle(editor, id, null, patch);
        return;
      }
      const range = richRange();
      const runs = range ? applyStyleToRange(richRuns(), range.start, range.end, patch) : applyStyleToAll(richRuns(), patch);
      showRuns(runs, range);
      openGesture();
      updateNodeProps(editor, id, { text: runsText(runs), runs }, { live: true });
    },

    captureRichSelection() {
      if (!rich || !state.editingId) return;
      const range = selectionOffsets(rich);
      if (range && range.start !== range.end) savedRange = range;
    },

    handleInsertText(text) {
      const node = edited();
      if (rich && node && isRich(node) && !state.editReadOnly) {
        rich.focus();
        insertRichHtml(rich, runsToHtml([{ text }]));
        htmlDraft = rich.innerHTML;
        api.pushEditingText();
        return;
      }
      if (!node || !isRich(node) || isAiAnswer(node) || state.editReadOnly) return;
      const runs = [...nodeRuns(node), { text }];
      updateNodeProps(editor, node.id, { text: runsText(runs), runs });
    },

    attach() {
      const stop = editor.subscribe(onEditorChange);
      document.addEventListener("selectionchange", onSelectionChange);
      return () => {
        stop();
        document.removeEventListener("selectionchange", onSelectionChange);
      };
    },
  };
  return api;
}
