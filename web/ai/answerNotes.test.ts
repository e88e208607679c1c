import { describe, expect, it } from "vitest";
import { BoardEditor } from "../board/editor/BoardEditor";
import { defaultMeta } from "../board/model";
import type { BoardNode } from "../board/types";
import { createAnswerNote, createNextQuestion, finishAnswerNote, toggleAnswerTextFormat } from "./answerNotes";

function board(...nodes: BoardNode[]) {
  const editor = new BoardEditor();
  editor.load({ version: 1, nodes }, defaultMeta());
  return editor;
}
const q = { id: "q", type: "sticky", x: 100, y: 50, width: 200, height: 200, rotation: 0, zIndex: 500000, props: { text: "Why?" } } as BoardNode;

describe("answer notes", () => {
  it("places an answer right of the question and its earlier answers, joined by an arrow, in one undo step", () => {
    const editor = board(q);
    editor.setSelection(["q"]);
    const first = createAnswerNote(editor, "q", "", "…", { summary: "生成中…" })!;
    const a = editor.getNode(first.answerId)!;
    expect(a).toMatchObject({ type: "sticky", x: 332, y: 50, width: 576, height: 288 });
    expect(a.props).toMatchObject({ text: "", aiRole: "answer", fill: "#E3F2FD", fontSize: 18, textAlign: "left", verticalAlign: "top" });
    expect(first.aiMeta).toMatchObject({ model: "…", askId: "q", textFormat: "markdown", revealing: true, summary: "生成中…", bodyCollapsed: false });
    expect(editor.getNode("q")!.props).toMatchObject({ aiRole: "ask", fontSize: 18 });
    const arrows = editor.getScene().nodes.filter((n) => n.type === "connector");
    expect(arrows.map((c) => [c.props.startId, c.props.endId])).toEqual([["q", first.answerId]]);
    expect(editor.getSelection()).toEqual(["q"]);
    expect(editor.snapshotUndoState().undo).toHaveLength(1);

    const second = createAnswerNote(editor, "q", "a\nb\nc\nd\ne\nf\ng", "m")!;
    expect(editor.getNode(second.answerId)).toMatchObject({ x: 332 + 576 + 32, height: 290 });
    expect(createAnswerNote(editor, "gone", "", "m")).toBeNull();
  });

  it("finishes an answer, then offers a next question joined from it", () => {
    const editor = board(q);
    const { answerId, aiMeta } = createAnswerNote(editor, "q", "", "…")!;
    expect(createNextQuestion(editor, answerId)).toBeNull();
    finishAnswerNote(editor, answerId, "# Title\nbody", { ...aiMeta, model: "m1", summary: "" });
    expect(editor.getNode(answerId)!.props).toMatchObject({
      text: "# Title\nbody",
      aiMeta: { model: "m1", revealing: false, fullText: "# Title\nbody", summary: "Title", bodyCollapsed: false },
    });
    const next = createNextQuestion(editor, answerId)!;
    expect(editor.getNode(next)).toMatchObject({ x: 332 + 576 + 32, y: 50, width: 160, height: 160, props: { fill: "#FFF59D", text: "" } });
    expect(editor.getSelection()).toEqual([next]);
    expect(editor.getScene().nodes.some((n) => n.type === "connector" && n.props.startId === answerId && n.props.endId === next)).toBe(true);

    toggleAnswerTextFormat(editor, answerId);
    expect(editor.getNode(answerId)!.props.aiMeta).toMatchObject({ textFormat: "plain", fullText: "# Title\nbody" });
    toggleAnswerTextFormat(editor, answerId);
    expect(editor.getNode(answerId)!.props.aiMeta).toMatchObject({ textFormat: "markdown" });
  });
});
