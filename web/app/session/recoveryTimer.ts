import type { BoardEditor } from "../../board";
import { DIRTY_SETTLE_MS, afterRevisionHolds } from "../dirtyPoll";
import { RECOVERY_INTERVAL_MS } from "./documentSession";

export interface RecoveryTimerOptions {
  editor: Pick<BoardEditor, "docRev" | "viewportRev">;
  /** Takes the recovery snapshot. */
  snapshot: () => void;
  intervalMs?: number;
  settleMs?: number;
}

/**
 * Takes a recovery snapshot every interval. On a large board a snapshot still costs its frames a few milliseconds
 * each while it walks the scene (seconds of them for the first one of 100,000 nodes) and a core in its worker, so
 * one that falls due while the board keeps changing (a drag) or the view keeps moving (a pan) waits for the next
 * interval; it never waits twice in a row, so work done without pause is still saved. Returns the function that
 * stops it.
 */
export function startRecoveryTimer(options: RecoveryTimerOptions): () => void {
  const { editor, snapshot, intervalMs = RECOVERY_INTERVAL_MS, settleMs = DIRTY_SETTLE_MS } = options;
  let waitedOnce = false;
  let settle: (() => void) | null = null;
  // Either count moving moves the sum.
  const motion = { get docRev() { return editor.docRev + editor.viewportRev; } };
  const timer = setInterval(() => {
    if (settle) return;
    settle = afterRevisionHolds(motion, settleMs, (held) => {
      settle = null;
      if (held || waitedOnce) {
        waitedOnce = false;
        snapshot();
      } else waitedOnce = true;
    });
  }, intervalMs);
  return () => {
    clearInterval(timer);
    settle?.();
  };
}
