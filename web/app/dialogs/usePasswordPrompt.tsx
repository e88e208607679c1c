import { useCallback, useEffect, useRef, useState } from "react";
import type { ReactNode } from "react";
import type { PasswordRequest } from "../session/documentSession";
import { PasswordDialog } from "./PasswordDialog";

interface Pending {
  request: PasswordRequest;
  resolve: (password: string | null) => void;
}

/**
 * The unlock question of an encrypted board: the session asks, the dialog answers with the password or with
 * nothing when cancelled. A request made while one is shown answers the earlier one with nothing.
 */
export function usePasswordPrompt(): { requestPassword: (request: PasswordRequest) => Promise<string | null>; dialog: ReactNode } {
  const [pending, setPending] = useState<Pending | null>(null);
  const pendingRef = useRef<Pending | null>(null);

  const settle = useCallback((password: string | null) => {
    const current = pendingRef.current;
    pendingRef.current = null;
    setPending(null);
    current?.resolve(password);
  }, []);

  const requestPassword = useCallback(
    (request: PasswordRequest) =>
      new Promise<string | null>((resolve) => {
        pendingRef.current?.resolve(null);
        pendingRef.current = { request, resolve };
        setPending(pendingRef.current);
      }),
    [],
  );

  // A question still open when the window's root goes away is answered, so the open it holds can end.
  useEffect(() => () => pendingRef.current?.resolve(null), []);

  const dialog = (
    <PasswordDialog
      open={pending !== null}
      mode="unlock"
      boardName={pending?.request.fileLabel ?? ""}
      error={pending?.request.error ?? null}
      onSubmit={(password) => settle(password)}
      onCancel={() => settle(null)}
    />
  );
  return { requestPassword, dialog };
}
