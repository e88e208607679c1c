import { useCallback, useRef } from "react";
import type { BoardEditor } from "../../board";
import { getBoardFolder } from "../../board/links";
import { t as translate, type AppLocale } from "../../settings/messages";
import type { DocumentSessionApi } from "../session/useDocumentSession";
import type { SetToast } from "../Toast";
import { openNestedBoard, packSelectionIntoNestedBoard } from "./nesting";

export interface NestingInputs {
  editor: BoardEditor;
  session: Pick<DocumentSessionApi, "ensureLazyAssets" | "syncDocFromEditor">;
  openInTab(path: string): void;
  setStatus(text: string): void;
  setToast: SetToast;
  locale: AppLocale;
}

/** The window's Pack command and nested-board opener, bound to its editor and session. */
export function useNesting(inputs: NestingInputs): { onPackSelection: () => void; onOpenNestedBoard: (paths: string[]) => void } {
  const latest = useRef(inputs);
  latest.current = inputs;
  const t = useCallback((key: string, params?: Record<string, string | number>) => translate(latest.current.locale, key, params), []);
  const onPackSelection = useCallback(() => {
    const { editor, session, setStatus, setToast } = latest.current;
    void packSelectionIntoNestedBoard({
      editor,
      session: { ensureLazyAssets: (ids) => session.ensureLazyAssets(ids), syncDocFromEditor: () => session.syncDocFromEditor() },
      setStatus,
      setToast: (text) => setToast(text),
      t,
    });
  }, [t]);
  const onOpenNestedBoard = useCallback(
    (paths: string[]) =>
      void openNestedBoard(
        { openInTab: (path) => latest.current.openInTab(path), setStatus: (text) => latest.current.setStatus(text), t, boardFolder: getBoardFolder },
        paths,
      ),
    [t],
  );
  return { onPackSelection, onOpenNestedBoard };
}
