import { useEffect, useRef } from "react";
import type { BoardEditor } from "../board";

export const DIRTY_POLL_MS = 1200;

export interface DirtyPollOptions {
  editor: Pick<BoardEditor, "docRev">;
  isDirty: () => Promise<boolean> | boolean;
  onDirty: (dirty: boolean) => void;
  intervalMs?: number;
}

/**
 * Keeps the dirty mark of the open board current. It keys on the editor's document revision, which counts
 * metadata-only changes (title, background, markers) as well as scene changes, so closing never loses them
 * without a prompt. Returns the function that stops the poll; answers that arrive after it are dropped.
 */
export function startDirtyPoll(options: DirtyPollOptions): () => void {
  const { editor, isDirty, onDirty, intervalMs = DIRTY_POLL_MS } = options;
  let stopped = false;
  let checkedRev: number | null = null;
  let asking = false;

  const check = () => {
    if (stopped || asking) return;
    const rev = editor.docRev;
    if (rev === checkedRev) return;
    asking = true;
    Promise.resolve()
      .then(isDirty)
      .then(
        (dirty) => {
          asking = false;
          if (stopped) return;
          checkedRev = rev;
          onDirty(dirty);
        },
        () => {
          // A failed question is asked again at the next tick.
          asking = false;
        },
      );
  };

  check();
  const timer = setInterval(check, intervalMs);
  return () => {
    stopped = true;
    clearInterval(timer);
  };
}

/** Polls while `active` (the board screen shows an open board); otherwise the dirty mark is false. */
export function useDirtyPoll(active: boolean, options: DirtyPollOptions): void {
  const latest = useRef(options);
  latest.current = options;
  const { editor } = options;
  useEffect(() => {
    if (!active) {
      latest.current.onDirty(false);
      return;
    }
    return startDirtyPoll({
      editor,
      isDirty: () => latest.current.isDirty(),
      onDirty: (dirty) => latest.current.onDirty(dirty),
      intervalMs: latest.current.intervalMs,
    });
  }, [active, editor]);
}
