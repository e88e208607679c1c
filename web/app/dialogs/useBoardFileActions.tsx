// What the window does when the user renames the open board from its title or sets or removes its password: the
// questions asked first, and what the status line and the toast say afterwards. The work itself is the document
// session's.

import { useCallback, useEffect, useRef, useState } from "react";
import type { ReactNode } from "react";
import type { BoardEditor } from "../../board";
import { boardNameFromPath, lastPathComponent, sanitizeBoardTitle } from "../../board/boardPaths";
import type { OpenedBoard } from "../../board/files";
import { SECURE_BOARD_EVENT } from "../../settings/dialog/GeneralSettingsSection";
import { requestConfirm } from "../confirm";
import type { DocumentSessionApi } from "../session/useDocumentSession";
import { RenameConfirmDialog } from "./BoardFileDialogs";
import type { PasswordPrompt } from "./usePasswordPrompt";

export { SECURE_BOARD_EVENT };

type Translate = (key: string, params?: Record<string, string | number>) => string;

export interface BoardFileActionsInputs {
  editor: BoardEditor;
  session: Pick<DocumentSessionApi, "openedRef" | "setOpened" | "applyRename" | "setBoardPassword" | "removeBoardPassword">;
  setTailTitle(title: string): void;
  setStatus(text: string): void;
  setToast(text: string): void;
  askNewPassword: PasswordPrompt["askNewPassword"];
  t: Translate;
}

interface RenameRequest {
  oldTitle: string;
  newTitle: string;
}

/** The title the rename compares against: the file's name, else the board's own title. */
export function currentBoardTitle(opened: OpenedBoard, editor: BoardEditor): string {
  return boardNameFromPath(opened.path) ?? (editor.getMeta().title || opened.doc.meta.title || "Untitled");
}

export function useBoardFileActions(inputs: BoardFileActionsInputs): {
  renameBoardTitle: (title: string) => void;
  secureBoard: () => void;
  dialog: ReactNode;
} {
  const latest = useRef(inputs);
  latest.current = inputs;
  const [rename, setRename] = useState<RenameRequest | null>(null);

  const renameBoardTitle = useCallback((title: string) => {
    const { editor, session, setTailTitle, setStatus, t } = latest.current;
    const opened = session.openedRef.current;
    if (!opened) return;
    const next = sanitizeBoardTitle(title);
    const old = currentBoardTitle(opened, editor);
    if (next === sanitizeBoardTitle(old)) return;
    if (!opened.path || opened.path.startsWith("blob:")) {
      editor.setMeta({ title: next });
      setTailTitle(next);
      session.setOpened({ ...opened, doc: { ...opened.doc, meta: { ...opened.doc.meta, title: next } } });
      setStatus(t("status.titleUpdated", { title: next }));
      return;
    }
    setRename({ oldTitle: old, newTitle: next });
  }, []);

  const secureBoard = useCallback(() => {
    const { session, setStatus, setToast, askNewPassword, t } = latest.current;
    const opened = session.openedRef.current;
    if (!opened) return;
    if (opened.encrypted) {
      void requestConfirm({
        title: t("settings.security.removePasswordTitle"),
        body: t("settings.security.removePasswordBody"),
        confirmLabel: t("settings.security.removePasswordAction"),
        danger: true,
      }).then(async (confirmed) => {
        if (confirmed && (await latest.current.session.removeBoardPassword())) latest.current.setToast(t("toast.passwordRemoved"));
      });
      return;
    }
    // The key belongs to the file: a board that has none yet is saved first, by the user, under a name.
    if (!opened.path || opened.path.startsWith("blob:")) {
      setStatus(t("status.passwordNeedsFile"));
      return;
    }
    askNewPassword(lastPathComponent(opened.path), async (password) => {
      if (await latest.current.session.setBoardPassword(password)) setToast(t("toast.encryptedSaved"));
    });
  }, []);

  // The settings dialog's security card asks for the same flow through a window event.
  useEffect(() => {
    const onSecure = () => secureBoard();
    window.addEventListener(SECURE_BOARD_EVENT, onSecure);
    return () => window.removeEventListener(SECURE_BOARD_EVENT, onSecure);
  }, [secureBoard]);

  const dialog = rename ? (
    <RenameConfirmDialog
      oldName={rename.oldTitle + ".nook"}
      newName={rename.newTitle + ".nook"}
      onConfirm={() => {
        setRename(null);
        void latest.current.session.applyRename(rename.newTitle);
      }}
      onCancel={() => setRename(null)}
    />
  ) : null;
  return { renameBoardTitle, secureBoard, dialog };
}
