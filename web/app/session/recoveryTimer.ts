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
 * Takes a recovery snapshot every interval. A snapshot hashes and writes the whole board, seconds on a board of
 * 100,000 nodes, so one that falls due while the board keeps changing (a drag) or the view keeps moving (a pan,
 * whose frames would stall for those seconds) waits for the next interval; it never waits twice in a row, so work
 * done without pause is still saved. Returns the function that stops it.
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
