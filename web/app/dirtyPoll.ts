import { useEffect, useRef } from "react";
import type { BoardEditor } from "../board";

export const DIRTY_POLL_MS = 1200;
/**
 * How long the document revision must hold still before the board is compared with its saved state, so that a
 * drag or a burst of edits is compared once, when it ends. A single change is still seen within one interval and
 * this wait.
 */
export const DIRTY_SETTLE_MS = 150;

export interface DirtyPollOptions {
  editor: Pick<BoardEditor, "docRev">;
  isDirty: () => Promise<boolean> | boolean;
  onDirty: (dirty: boolean) => void;
  intervalMs?: number;
  settleMs?: number;
}

/**
 * Calls `done` after `settleMs` with whether the document revision stayed where it was meanwhile. Returns the
 * function that cancels the call.
 */
export function afterRevisionHolds(editor: Pick<BoardEditor, "docRev">, settleMs: number, done: (held: boolean) => void): () => void {
  const rev = editor.docRev;
  const timer = setTimeout(() => done(editor.docRev === rev), settleMs);
  return () => clearTimeout(timer);
}

/**
 * Keeps the dirty mark of the open board current. It keys on the editor's document revision, which counts
 * metadata-only changes (title, background, markers) as well as scene changes, so closing never loses them
 * without a prompt. A change is compared once the revision holds still (see DIRTY_SETTLE_MS). Returns the function
 * that stops the poll; answers that arrive after it are dropped.
 */
export function startDirtyPoll(options: DirtyPollOptions): () => void {
  const { editor, isDirty, onDirty, intervalMs = DIRTY_POLL_MS, settleMs = DIRTY_SETTLE_MS } = options;
  let stopped = false;
  let checkedRev: number | null = null;
  let asking = false;
  let settle: (() => void) | null = null;

  const check = () => {
    if (stopped || asking || settle !== null) return;
    const rev = editor.docRev;
    if (rev === checkedRev) return;
    if (checkedRev === null) return ask(rev);
    // Asked only once the board holds still; a board still changing is looked at again at the next tick.
    settle = afterRevisionHolds(editor, settleMs, (held) => {
      settle = null;
      if (held && !stopped && !asking) ask(editor.docRev);
    });
  };

  const ask = (rev: number) => {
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
    settle?.();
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
