// The history bar as the window runs it: shown from the menu over the open board, previews through the
// window's history preview, and every change to the stored versions through the document session.

import { useCallback, useEffect, useRef, useState, useSyncExternalStore } from "react";
import type { ReactNode } from "react";
import { requestConfirm } from "../confirm";
import { getActiveOverlay } from "../overlays";
import { isEditableTarget } from "../../tools/editableTarget";
import type { DocumentSessionApi } from "../session/useDocumentSession";
import { formatCleanupBytes, historyBarData, type HistoryPreview } from "../shell/historyPreview";
import { HistoryBar } from "./HistoryBar";

type HistorySession = Pick<
  DocumentSessionApi,
  "opened" | "historyBasedOn" | "setHistoryEnabled" | "getHistorySnapshot" | "setHistoryBasedOn" | "deleteHistorySnapshot" | "cleanupHistoryAssets"
>;

export interface HistoryBarInputs {
  session: HistorySession;
  historyPreview: HistoryPreview;
  /** The bar shows only over a board. */
  boardShown: boolean;
  setToast(text: string): void;
  t(key: string, params?: Record<string, string | number>): string;
}

export function useHistoryBar(inputs: HistoryBarInputs): { toggle: () => void; bar: ReactNode } {
  const latest = useRef(inputs);
  latest.current = inputs;
  const { session, historyPreview, boardShown } = inputs;
  const [open, setOpen] = useState(false);
  const { previewSeq } = useSyncExternalStore(historyPreview.subscribe, historyPreview.getState);
  const shown = open && boardShown && session.opened !== null;

  const close = useCallback(() => {
    latest.current.historyPreview.latest();
    setOpen(false);
  }, []);
  const toggle = useCallback(() => (open ? close() : setOpen(true)), [open, close]);
  // Escape closes the bar once no version is on show: the board shell takes Escape back to the latest first, and
  // an open menu or flyout takes it before the bar. The bar is no transient overlay: work on the board keeps it.
  useEffect(() => {
    if (!shown) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || event.defaultPrevented || latest.current.historyPreview.previewing) return;
      if (getActiveOverlay() !== null || isEditableTarget(event.target)) return;
      close();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [shown, close]);

  const data = historyBarData(session.opened?.doc.history);
  const bar = (
    <HistoryBar
      open={shown}
      enabled={!!session.opened?.doc.meta.historyEnabled}
      snapshots={data.snapshots}
      previewSeq={previewSeq}
      baseSeq={session.historyBasedOn}
      usage={data.usage}
      assets={data.assets}
      onClose={close}
      onEnable={() => void latest.current.session.setHistoryEnabled(true)}
      onPreview={(seq) => latest.current.historyPreview.preview(seq, latest.current.session.getHistorySnapshot(seq))}
      onLatest={() => latest.current.historyPreview.latest()}
      onEditFrom={(seq) => {
        latest.current.historyPreview.editFrom();
        latest.current.session.setHistoryBasedOn(seq);
      }}
      onDelete={(seq) => {
        const { t } = latest.current;
        void requestConfirm({
          title: t("history.delete"),
          body: t("history.deleteConfirm", { seq }),
          confirmLabel: t("dialog.delete"),
          danger: true,
        }).then(async (confirmed) => {
          if (!confirmed) return;
          await latest.current.session.deleteHistorySnapshot(seq);
          latest.current.historyPreview.deleted(seq);
        });
      }}
      onCleanup={() => {
        void latest.current.session.cleanupHistoryAssets().then((freed) => {
          latest.current.setToast(latest.current.t("history.cleanupDone", { bytes: formatCleanupBytes(freed) }));
        });
      }}
    />
  );
  return { toggle, bar };
}
