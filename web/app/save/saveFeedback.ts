import type { SetToast } from "../Toast";

export const SAVE_ERROR_MAX_CHARS = 200;

export interface SaveFeedbackDeps {
  setToast: SetToast;
  /** Message texts in the user's language. */
  t: (key: string) => string;
}

/** A save whose progress and outcome the toast reports; true when the board was written. */
export type SaveWithFeedback = (run: () => Promise<boolean>) => Promise<boolean>;

/** The failure as the toast shows it: one line, at most 200 characters. */
export function saveErrorLine(error: string): string {
  return error.replace(/\s+/g, " ").trim().slice(0, SAVE_ERROR_MAX_CHARS);
}

function errorText(error: unknown): string {
  if (error instanceof Error) return error.message;
  return String(error);
}

/**
 * Every explicit save runs through this: a held toast with a Cancel action while it runs, then the outcome.
 * Cancel cannot stop a write already under way; it only changes what is reported, so a write that finished
 * anyway is still reported as saved. One cancel flag serves the window, cleared when a save starts.
 */
export function createSaveWithFeedback(deps: SaveFeedbackDeps): SaveWithFeedback {
  let cancelled = false;
  return async (run) => {
    const { setToast, t } = deps;
    cancelled = false;
    setToast(t("save.saving"), {
      persist: true,
      progress: null,
      action: {
        label: t("common.cancel"),
        run: () => {
          cancelled = true;
          setToast(t("save.cancelling"), { persist: true, progress: null });
        },
      },
    });
    let ok = false;
    let error: string | null = null;
    try {
      ok = (await run()) === true;
    } catch (thrown) {
      error = errorText(thrown);
      console.warn("[nookpane] save failed", thrown);
    }
    if (ok) {
      setToast(t("save.saved"), { tone: "success" });
      return true;
    }
    if (cancelled || (error !== null && /save cancelled/i.test(error))) {
      setToast(t("save.cancelled"));
      return false;
    }
    const line = saveErrorLine(error ?? "");
    setToast(line ? `${t("save.failed")}：${line}` : t("save.failed"), { tone: "error" });
    return false;
  };
}
