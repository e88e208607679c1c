import type { BoardEditor } from "../board";
import { deleteSelection } from "../board/ops/selection";
import type { ActionTable } from "./registry";

/** The commands the editor performs by itself: undo, redo, select all, delete. */
export function editorActions(editor: BoardEditor): ActionTable {
  return {
    "edit.undo": { run: () => editor.undo(), enabled: () => editor.canUndo },
    "edit.redo": { run: () => editor.redo(), enabled: () => editor.canRedo },
    "selection.selectAll": { run: () => editor.selectAll(), enabled: () => editor.getScene().nodes.length > 0 },
    "edit.delete": { run: () => deleteSelection(editor), enabled: () => editor.getSelection().length > 0 },
  };
}
