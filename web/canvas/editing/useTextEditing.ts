// The board screen's hook onto its one in-place edit.

import { useEffect, useMemo, useSyncExternalStore } from "react";
import type { BoardEditor } from "../../board";
import { createTextEditing, type TextEditing, type TextEditState } from "./textEditing";

export type TextEditingHook = TextEditState & Omit<TextEditing, "getState" | "subscribe" | "attach">;

export function useTextEditing(editor: BoardEditor): TextEditingHook {
  // Creating one has no effects: it starts listening only once attached.
  const c = useMemo(() => createTextEditing(editor), [editor]);
  useEffect(() => c.attach(), [c]);
  const state = useSyncExternalStore(c.subscribe, c.getState);
  return {
    ...state,
    setEditDraft: c.setEditDraft,
    setEditHtml: c.setEditHtml,
    editRichRef: c.editRichRef,
    beginEdit: c.beginEdit,
    commitEdit: c.commitEdit,
    cancelEdit: c.cancelEdit,
    pushEditingText: c.pushEditingText,
    fitEditingText: c.fitEditingText,
    handleApplyRichStyle: c.handleApplyRichStyle,
    handleToggleRichBool: c.handleToggleRichBool,
    handleApplyRichLink: c.handleApplyRichLink,
    captureRichSelection: c.captureRichSelection,
    handleInsertText: c.handleInsertText,
  };
}
