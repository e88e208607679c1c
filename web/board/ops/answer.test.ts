import { describe, expect, it } from "vitest";
import { BoardEditor } from "../editor/BoardEditor";
import { defaultMeta } from "../model";
import type { BoardNode } from "../types";
import { toggleAnswerCollapsed } from "./answer";

const node = (id: string, type: string, props: Record<string, unknown>, width = 300, height = 96): BoardNode =>
  ({ id, type, x: 0, y: 0, width, height, rotation: 0, zIndex: 0, props }) as BoardNode;

describe("toggleAnswerCollapsed", () => {
  it("expands to at least 288 × 576 when no height was remembered, and leaves other notes alone", () => {
    const editor = new BoardEditor();
    editor.load({
      version: 1,
      nodes: [
        node("a", "sticky", { aiRole: "answer", aiMeta: { bodyCollapsed: true } }),
        node("t", "text", { aiRole: "answer", aiMeta: {} }),
        node("s", "sticky", {}),
      ],
    }, defaultMeta());
    expect(toggleAnswerCollapsed(editor, "a")).toBe(false);
    expect(editor.getNode("a")).toMatchObject({ width: 576, height: 288, props: { aiMeta: { bodyCollapsed: false } } });
    expect(toggleAnswerCollapsed(editor, "t")).toBe(false);
    expect(toggleAnswerCollapsed(editor, "s")).toBe(false);
    expect(editor.snapshotUndoState().undo).toHaveLength(1);
  });
});
