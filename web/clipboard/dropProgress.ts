// The progress toast of a drop that loads pictures from the web, and its Cancel: pressing it stops the host's
// fetches of every load still running and makes each of them drop what arrives afterwards.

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
export function dropImports(ui: () => DropImportUi): { start(): DropImport } {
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
  return {
    start() {
      const run = { token: newDropToken(), cancelled: false };
      running.add(run);
      const progress = (done?: number, total?: number) => {
        if (run.cancelled) return;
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
          running.delete(run);
          const { setToast, setStatus, t } = ui();
          if (run.cancelled) {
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
        },
      };
    },
  };
}
