// The progress toast of a drop import, and its Cancel: pressing it stops the host's fetches of every import still
// running and makes each of them stop before its next step and drop what arrives afterwards.

import type { ToastOptions } from "../app/Toast";
import type { Translate } from "./clipboardActions";

export interface DropImport {
  /** Carried by every host fetch of this import, so that Cancel can stop them. */
  readonly token: string;
  cancelled(): boolean;
  /** The persistent toast with Cancel; a bar filled to done / total, or a running bar without them. */
  progress(done?: number, total?: number): void;
  /** The import's last word: cancelled, unsupported (`failed`), the pictures pasted, or no toast at all. */
  finish(embedded: number, failed?: boolean): void;
}

export interface DropImports {
  start(): DropImport;
  /** The word for a drop that brought nothing this program takes, when no import was started for it. */
  unsupported(): void;
}

export interface DropImportUi {
  setToast(text: string | null, options?: ToastOptions): void;
  setStatus(text: string): void;
  t: Translate;
  cancelFetch(token: string): Promise<void>;
}

export function newDropToken(): string {
  if (typeof crypto !== "undefined" && typeof crypto.randomUUID === "function") return crypto.randomUUID();
  return `imp-${Date.now()}-${Math.random().toString(36).slice(2)}`;
}

/** Starts drop imports that share one Cancel. `ui` is read at each use, so a changed locale or toast is taken. */
export function dropImports(ui: () => DropImportUi): DropImports {
  const running = new Set<{ token: string; cancelled: boolean }>();
  const cancel = () => {
    const { setToast, setStatus, t, cancelFetch } = ui();
    // Each import has its own token: a load that overlaps another is stopped as well, not left running.
    for (const run of running) {
      run.cancelled = true;
      void cancelFetch(run.token).catch(() => {});
    }
    setStatus(t("clipboard.importCancelled"));
    setToast(t("clipboard.importCancelled"));
  };
  const report = (cancelled: boolean, embedded: number, failed: boolean) => {
    const { setToast, setStatus, t } = ui();
    if (cancelled) {
      setStatus(t("clipboard.importCancelled"));
      setToast(t("clipboard.importCancelled"));
    } else if (failed) {
      setStatus(t("clipboard.dropUnsupported"));
      setToast(t("clipboard.dropUnsupported"), { tone: "error" });
    } else if (embedded > 0) {
      setToast(t("clipboard.pasted", { count: embedded }));
    } else {
      setToast(null);
    }
  };
  return {
    unsupported: () => report(false, 0, true),
    start() {
      const run = { token: newDropToken(), cancelled: false };
      running.add(run);
      const progress = (done?: number, total?: number) => {
        if (run.cancelled || !running.has(run)) return;
        const { setToast, t } = ui();
        const fraction = done !== undefined && total !== undefined && total > 0 ? Math.min(1, done / total) : null;
        setToast(t("clipboard.pasting"), { persist: true, progress: fraction, action: { label: t("common.cancel"), run: cancel } });
      };
      progress();
      return {
        token: run.token,
        cancelled: () => run.cancelled,
        progress,
        finish(embedded, failed = false) {
          // Only the first word counts: a failure after the end must not replace what the user was told.
          if (!running.delete(run)) return;
          report(run.cancelled, embedded, failed);
        },
      };
    },
  };
}
