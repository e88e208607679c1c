// The board shell's video insertion: the picker, the pending import question and its answer.

import { useCallback, useRef, useState, type ReactNode } from "react";
import type { BoardEditor } from "../../board";
import { isDesktopShell } from "../../shell/bridge";
import { useT } from "../../settings/messages";
import { VideoImportDialog } from "./VideoImportDialog";
import { importVideoRequest, pickVideoFiles, type VideoImportChoice, type VideoImportRequest } from "./videoImportFlow";

/** `pick` is absent outside the desktop program, where no file can be read by path. */
export function useVideoImport(
  editor: BoardEditor,
  toast: ((text: string) => void) | undefined,
  done: () => void,
): { pick?: () => void; offer: (request: VideoImportRequest) => void; dialog: ReactNode } {
  const t = useT();
  const [pending, setPending] = useState<VideoImportRequest | null>(null);
  const latest = useRef({ t, toast, done });
  latest.current = { t, toast, done };
  const pick = useCallback(() => {
    void pickVideoFiles(editor, latest.current.t("vid.askTitle")).then((request) => request && setPending(request));
  }, [editor]);
  const choose = (choice: VideoImportChoice) => {
    const request = pending;
    setPending(null);
    if (!request) return;
    void importVideoRequest(editor, choice, request).then((result) => {
      if ("errorKey" in result) latest.current.toast?.(latest.current.t(result.errorKey));
      else latest.current.done();
    });
  };
  const dialog = pending ? (
    <VideoImportDialog ask={{ names: pending.items.map((i) => i.name), screen: pending.screen }} onChoose={choose} onCancel={() => setPending(null)} />
  ) : null;
  return { pick: isDesktopShell() ? pick : undefined, offer: setPending, dialog };
}
