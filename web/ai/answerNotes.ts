// Answer notes on the board: made beside their question and joined to it by an arrow, filled in as the answer
// arrives, and the next question that follows an answer.

import type { EditorPort } from "../board/editor/port";
import { isAiAnswer } from "../board/kinds/registry";
import { ANSWER_HEADER_WIDTH, answerSummary } from "../board/kinds/textStyle";
import { addConnector } from "../board/ops/connectors";
import { autoAnchors } from "../board/ops/connectorEnds";
import { addSticky } from "../board/ops/create";
import { setNodeBounds, updateNodeProps } from "../board/ops/selection";
import type { AiMeta, BoardNode } from "../board/types";
import { GENERATING_SUMMARY, summaryFromMarkdown } from "./answerText";

/** The text style of a question and of its answers. */
export const answerNoteStyle = Object.freeze({ fontSize: 18, textAlign: "left", verticalAlign: "top" });
export const ANSWER_FILL = "#E3F2FD";
export const NEXT_QUESTION_FILL = "#FFF59D";
const GAP = 32;
const NEXT_QUESTION_SIZE = 160;

export type AnswerTextFormat = "markdown" | "plain";

export function resolveTextFormat(format: unknown, preferMarkdown: boolean): AnswerTextFormat {
  if (format === "plain" || format === "markdown") return format;
  return preferMarkdown ? "markdown" : "plain";
}

export function aiMetaOf(node: BoardNode | undefined): AiMeta {
  const m = node?.props.aiMeta;
  return m && typeof m === "object" ? (m as AiMeta) : {};
}

/** The height of a new answer note for the lines of its first text. */
export function answerNoteHeight(text: string): number {
  const lines = Math.max(1, text.split("\n").length);
  return Math.min(640, Math.max(288, 96 + 40 + 22 * lines));
}

function answersTo(node: BoardNode, askId: string): boolean {
  return node.type === "sticky" && aiMetaOf(node).askId === askId;
}

/** Joins two nodes by an arrow between the sides that face each other. */
function connect(editor: EditorPort, fromId: string, toId: string): void {
  const from = editor.getNode(fromId);
  const to = editor.getNode(toId);
  if (!from || !to) return;
  const { start, end } = autoAnchors(from, to);
  addConnector(editor, start.point.x, start.point.y, end.point.x, end.point.y, fromId, toId);
}

export interface CreatedAnswer {
  answerId: string;
  fullText: string;
  aiMeta: AiMeta;
}

/**
 * Makes an answer note to the right of the question (and of its earlier answers), joined to it, as one undo
 * step; the selection stays as it was. Nothing when the question is gone.
 */
export function createAnswerNote(
  editor: EditorPort,
  askId: string,
  text: string,
  model: string,
  options: { summary?: string } = {},
): CreatedAnswer | null {
  const ask = editor.getNode(askId);
  if (!ask) return null;
  const selection = editor.getSelection();
  let x = ask.x + ask.width + GAP;
  const earlier = editor.getScene().nodes.filter((n) => answersTo(n, askId));
  if (earlier.length > 0) x = Math.max(...earlier.map((n) => n.x + n.width)) + GAP;
  const summary = (options.summary ?? "").trim();
  const aiMeta: AiMeta = {
    model,
    at: new Date().toISOString(),
    askId,
    textFormat: "markdown",
    fullText: text,
    revealing: true,
    summary: answerSummary(summary || GENERATING_SUMMARY),
    bodyCollapsed: false,
  };
  let answerId = "";
  editor.transact(() => {
    answerId = addSticky(editor, x, ask.y, "", ANSWER_FILL);
    setNodeBounds(editor, answerId, x, ask.y, ANSWER_HEADER_WIDTH, answerNoteHeight(text));
    updateNodeProps(editor, answerId, { ...answerNoteStyle, text, aiRole: "answer", aiMeta });
    updateNodeProps(editor, askId, { ...answerNoteStyle, aiRole: "ask" });
    connect(editor, askId, answerId);
    editor.setSelection(selection);
  });
  return editor.getNode(answerId) ? { answerId, fullText: text, aiMeta } : null;
}

/** Writes the finished answer into its note as one undo step. */
export function finishAnswerNote(editor: EditorPort, answerId: string, body: string, meta: AiMeta): void {
  const summary = typeof meta.summary === "string" && meta.summary ? meta.summary : summaryFromMarkdown(body);
  updateNodeProps(editor, answerId, {
    text: body,
    aiMeta: { ...meta, revealing: false, fullText: body, summary: answerSummary(summary), bodyCollapsed: meta.bodyCollapsed ?? false },
  });
}

/** A new empty note to the right of a finished answer, joined from it and selected. Its id, or null. */
export function createNextQuestion(editor: EditorPort, answerId: string): string | null {
  const answer = editor.getNode(answerId);
  if (!answer || !isAiAnswer(answer) || aiMetaOf(answer).revealing) return null;
  const x = answer.x + answer.width + GAP;
  const id = addSticky(editor, x, answer.y, "", NEXT_QUESTION_FILL);
  setNodeBounds(editor, id, x, answer.y, NEXT_QUESTION_SIZE, NEXT_QUESTION_SIZE);
  updateNodeProps(editor, id, { ...answerNoteStyle });
  connect(editor, answerId, id);
  editor.setSelection([id]);
  return id;
}

/** Switches how an answer's body is shown, Markdown or plain text; its source stays as it is. */
export function toggleAnswerTextFormat(editor: EditorPort, id: string): void {
  const node = editor.getNode(id);
  if (!node || !isAiAnswer(node)) return;
  const meta = aiMetaOf(node);
  const next = resolveTextFormat(meta.textFormat, true) === "markdown" ? "plain" : "markdown";
  updateNodeProps(editor, id, { aiMeta: { ...meta, textFormat: next } });
}
