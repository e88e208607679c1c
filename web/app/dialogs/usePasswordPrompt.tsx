import { useCallback, useEffect, useRef, useState } from "react";
import type { ReactNode } from "react";
import type { PasswordRequest } from "../session/documentSession";
import { PasswordDialog } from "./PasswordDialog";

type Pending =
  | { mode: "unlock"; request: PasswordRequest; resolve: (password: string | null) => void }
  | { mode: "set"; fileLabel: string; run: (password: string) => Promise<void> };

export interface PasswordPrompt {
  /** The unlock question of an encrypted board: the password, or null when cancelled. */
  requestPassword: (request: PasswordRequest) => Promise<string | null>;
  /** Asks for a new password; `run` does the work with it, and the dialog stays busy until it is done. */
  askNewPassword: (fileLabel: string, run: (password: string) => Promise<void>) => void;
  dialog: ReactNode;
}

/**
 * The window's one password dialog. A new question replaces an old one; an unlock question is always answered,
 * with nothing when it is cancelled or replaced. A second submit while the first one's work runs is ignored.
 */
export function usePasswordPrompt(): PasswordPrompt {
  const [pending, setPending] = useState<Pending | null>(null);
  const [busy, setBusy] = useState(false);
  const pendingRef = useRef<Pending | null>(null);
  const runningRef = useRef(false);
  // The dialog keeps its mode while it fades out.
  const shownMode = useRef<"set" | "unlock">("unlock");
  if (pending) shownMode.current = pending.mode;

  const replace = useCallback((next: Pending | null) => {
    const previous = pendingRef.current;
    pendingRef.current = next;
    setPending(next);
    if (previous?.mode === "unlock") previous.resolve(null);
  }, []);

  const requestPassword = useCallback(
    (request: PasswordRequest) =>
      new Promise<string | null>((resolve) => replace({ mode: "unlock", request, resolve })),
    [replace],
  );

  const askNewPassword = useCallback(
    (fileLabel: string, run: (password: string) => Promise<void>) => replace({ mode: "set", fileLabel, run }),
    [replace],
  );

  const submit = useCallback(async (password: string) => {
    const current = pendingRef.current;
    if (!current || runningRef.current) return;
    if (current.mode === "unlock") {
      pendingRef.current = null;
      setPending(null);
      current.resolve(password);
      return;
    }
    runningRef.current = true;
    setBusy(true);
    try {
      await current.run(password);
    } finally {
      runningRef.current = false;
      setBusy(false);
      if (pendingRef.current === current) {
        pendingRef.current = null;
        setPending(null);
      }
    }
  }, []);

  const cancel = useCallback(() => {
    if (runningRef.current) return;
    replace(null);
  }, [replace]);

  // A question still open when the window's root goes away is answered, so the open it holds can end.
  useEffect(() => () => {
    const current = pendingRef.current;
    if (current?.mode === "unlock") current.resolve(null);
  }, []);

  const dialog = (
    <PasswordDialog
      open={pending !== null}
      mode={shownMode.current}
      boardName={pending ? (pending.mode === "unlock" ? pending.request.fileLabel : pending.fileLabel) : ""}
      error={pending?.mode === "unlock" ? pending.request.error : null}
      busy={busy}
      onSubmit={(password) => void submit(password)}
      onCancel={cancel}
    />
  );
  return { requestPassword, askNewPassword, dialog };
}
