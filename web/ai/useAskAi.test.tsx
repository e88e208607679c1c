// @vitest-environment happy-dom
import { act } from "react";
import { describe, expect, it, vi } from "vitest";
import { BoardEditor } from "../board/editor/BoardEditor";
import { defaultMeta } from "../board/model";
import type { BoardNode } from "../board/types";
import { host, mountEachTest, renderInLocale } from "../testing/mount";
import { AskAiButtons } from "./AskAiFab";
import { useAskAi, type AiChatHandler } from "./useAskAi";

mountEachTest({ fakeTimers: true });

const question = { id: "q", type: "sticky", x: 0, y: 0, width: 200, height: 200, rotation: 0, zIndex: 500000, props: { text: "Why?" } } as BoardNode;

function Harness(props: { editor: BoardEditor; tick: number; onAiChat: AiChatHandler }) {
  const ask = useAskAi({ ...props, editingId: null, commitEdit: () => {}, beginEdit: () => {} });
  return <AskAiButtons ask={ask} />;
}

function setUp(onAiChat: AiChatHandler) {
  const editor = new BoardEditor();
  editor.load({ version: 1, nodes: [question] }, defaultMeta());
  editor.setSelection(["q"]);
  let tick = 0;
  const render = () => renderInLocale(<Harness editor={editor} tick={tick++} onAiChat={onAiChat} />);
  editor.subscribe(render);
  render();
  const answer = () => editor.getScene().nodes.find((n) => n.props.aiRole === "answer");
  return { editor, answer };
}

const askButton = () => host.querySelector<HTMLButtonElement>(".nookpane-ask-ai-fab")!;

describe("Ask AI", () => {
  it("reveals the streamed answer in batches without undo steps, then writes the final answer as one step", async () => {
    let deliver!: (piece: string) => void;
    let finish!: (text: string) => void;
    const chat = vi.fn<AiChatHandler>(
      (req) =>
        new Promise((resolve) => {
          deliver = req.onDelta;
          finish = (text) => resolve({ text, model: "m1" });
        }),
    );
    const { editor, answer } = setUp(chat);
    expect(askButton().textContent).toBe("AI");
    act(() => askButton().click());
    expect(chat.mock.calls[0][0].user).toContain("## Question\nWhy?");
    expect(answer()!.props.aiMeta).toMatchObject({ revealing: true, summary: "Generating…", model: "…" });
    expect(askButton().textContent).toBe("…");
    const stepsBefore = editor.snapshotUndoState().undo.length;

    act(() => {
      deliver("<<<SUMMARY>>> Because");
      deliver(" reasons <<<BODY>>> Long");
    });
    expect(answer()!.props.text).toBe("");
    await act(async () => void vi.advanceTimersByTime(80 + 20));
    expect(answer()!.props).toMatchObject({ text: " Long", aiMeta: { summary: "Because reasons", revealing: true } });
    expect(editor.snapshotUndoState().undo.length).toBe(stepsBefore);

    await act(async () => finish("<<<SUMMARY>>> Because reasons <<<BODY>>> Long answer"));
    expect(answer()!.props).toMatchObject({ text: "Long answer", aiMeta: { model: "m1", summary: "Because reasons", revealing: false } });
    expect(editor.snapshotUndoState().undo.length).toBe(stepsBefore + 1);
    expect(askButton().textContent).toBe("AI");
  });

  it("shows a failure in the answer note and beside the button", async () => {
    const { answer } = setUp(async () => {
      throw new Error("AI 返回空内容");
    });
    await act(async () => askButton().click());
    expect(answer()!.props).toMatchObject({ text: "Error: AI 返回空内容", aiMeta: { summary: "Generation failed", revealing: false } });
    expect(host.querySelector(".nookpane-ask-ai-fab-error")!.textContent).toBe("Error: AI 返回空内容");
  });
});
