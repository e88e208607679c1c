// Copy, cut and paste as the board screen runs them: the board's own clipboard together with the desktop's.

import type { BoardEditor } from "../board";
import { copySelection, loneTextBoxClipboardText, pasteClipboard, pasteClipboardAt, selectionIncludesImage, selectionPlainText } from "../board/ops/clipboard";
import { deleteSelection } from "../board/ops/selection";
import { runPaste, type PastePosition } from "../app/shell/input";
import type { ClipboardActions } from "./clipboardActions";

/** The selection onto the board's clipboard and, as a picture or as text, onto the desktop's. */
export function copySelectionAdaptive(editor: BoardEditor, clipboard: ClipboardActions | undefined): void {
  if (editor.getSelection().length === 0) return;
  copySelection(editor);
  if (!clipboard) return;
  if (selectionIncludesImage(editor)) {
    void clipboard.handleCopyAsImage(1, false);
    return;
  }
  void clipboard.handleCopyPlainText(loneTextBoxClipboardText(editor) ?? selectionPlainText(editor) ?? "");
}

export function cutSelectionAdaptive(editor: BoardEditor, clipboard: ClipboardActions | undefined): void {
  if (editor.getSelection().length === 0) return;
  copySelectionAdaptive(editor, clipboard);
  deleteSelection(editor);
}

/** Files, a picture or outside text from the desktop first; then the board's own clipboard; then plain text. */
export function pasteAdaptive(editor: BoardEditor, clipboard: ClipboardActions | undefined, at: PastePosition) {
  return runPaste(
    at,
    clipboard
      ? { osFiles: clipboard.handlePasteOsFiles, osImage: clipboard.handlePasteOsImage, externalText: clipboard.handlePasteExternalText }
      : {},
    (p) => (p ? pasteClipboardAt(editor, p.x, p.y) : pasteClipboard(editor)),
    clipboard?.handlePastePlainText,
  );
}
