// The board shell's import choice: the video picker and drops ask it, it holds the pending question, and it
// carries out the answer.

import { useCallback, useRef, useState, type ReactNode } from "react";
import type { BoardEditor } from "../../board";
import { isDesktopShell } from "../../shell/bridge";
import { useT } from "../../settings/messages";
import { VideoImportDialog } from "./VideoImportDialog";
import { importPendingFiles, pickVideoFiles, type VideoImportChoice, type VideoImportRequest } from "./importChoice";

/** `pick` is absent outside the desktop program, where no file can be read by path. */
export function useImportChoice(
  editor: BoardEditor,
  toast: ((text: string) => void) | undefined,
  status: ((text: string) => void) | undefined,
  done: () => void,
): { pick?: () => void; offer: (request: VideoImportRequest) => void; dialog: ReactNode } {
  const t = useT();
  const [pending, setPending] = useState<VideoImportRequest | null>(null);
  const latest = useRef({ t, toast, status, done });
  latest.current = { t, toast, status, done };
  const pick = useCallback(() => {
    void pickVideoFiles(editor, latest.current.t("vid.askTitle")).then((request) => request && setPending(request));
  }, [editor]);
  const choose = (choice: VideoImportChoice) => {
    const request = pending;
    setPending(null);
    if (!request) return;
    void importPendingFiles(editor, choice, request).then((result) => {
      if ("errorKey" in result) return latest.current.toast?.(latest.current.t(result.errorKey));
      latest.current.status?.(result.status);
      latest.current.done();
    });
  };
  const dialog = pending ? (
    <VideoImportDialog ask={{ names: pending.items.map((i) => i.name), screen: pending.screen, kind: pending.kind }} onChoose={choose} onCancel={() => setPending(null)} />
  ) : null;
  return { pick: isDesktopShell() ? pick : undefined, offer: setPending, dialog };
}
