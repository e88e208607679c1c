import { useEffect, useRef, useState } from "react";
import type { FormEvent, KeyboardEvent as ReactKeyboardEvent } from "react";
import { useDialogPresence, useT } from "../../settings/messages";

export const MIN_PASSWORD_LENGTH = 8;
const FOCUS_DELAY_MS = 30;

export type PasswordMode = "set" | "unlock";

export interface PasswordDialogProps {
  open: boolean;
  mode: PasswordMode;
  boardName: string;
  error?: string | null;
  busy?: boolean;
  onSubmit: (password: string, confirmation: string) => void;
  onCancel: () => void;
}

/** Lit segments of the strength bar: by length in UTF-16 code units, 0 below 8 up to 3 from 16. */
export function passwordStrength(password: string): number {
  const n = password.length;
  if (n < MIN_PASSWORD_LENGTH) return 0;
  if (n < 12) return 1;
  if (n < 16) return 2;
  return 3;
}

/** The message key of what is wrong with the entry, or null when it may be submitted. */
export function passwordProblem(mode: PasswordMode, password: string, confirmation: string): string | null {
  if (!password) return "pro.password.empty";
  if (mode === "set" && password.length < MIN_PASSWORD_LENGTH) return "pro.password.tooShort";
  if (mode === "set" && confirmation !== password) return "pro.password.mismatch";
  return null;
}

export function PasswordDialog(props: PasswordDialogProps) {
  const t = useT();
  const { mounted, exiting } = useDialogPresence(props.open);
  const [password, setPassword] = useState("");
  const [confirmation, setConfirmation] = useState("");
  const [shown, setShown] = useState(false);
  const [localError, setLocalError] = useState<string | null>(null);
  const first = useRef<HTMLInputElement | null>(null);

  useEffect(() => {
    if (!props.open) return;
    setPassword("");
    setConfirmation("");
    setShown(false);
    setLocalError(null);
    const timer = setTimeout(() => first.current?.focus(), FOCUS_DELAY_MS);
    return () => clearTimeout(timer);
  }, [props.open, props.mode]);

  if (!mounted) return null;
  const setMode = props.mode === "set";

  const submit = (event?: FormEvent) => {
    event?.preventDefault();
    const problem = passwordProblem(props.mode, password, confirmation);
    if (problem) {
      setLocalError(t(problem));
      return;
    }
    setLocalError(null);
    props.onSubmit(password, confirmation);
  };
  const onFieldKey = (event: ReactKeyboardEvent) => {
    if (event.key === "Escape") {
      event.preventDefault();
      props.onCancel();
    }
  };
  const strength = passwordStrength(password);
  const error = localError ?? props.error ?? null;

  return (
    <div
      className={`nookpane-password-overlay${exiting ? " is-exiting" : ""}`}
      onPointerDown={(event) => {
        if (event.target === event.currentTarget && !props.busy) props.onCancel();
      }}
    >
      <form
        className="nookpane-password-dialog"
        role="dialog"
        aria-modal="true"
        aria-labelledby="nookpane-password-title"
        data-password-dialog={props.mode}
        onSubmit={submit}
      >
        <div className="nookpane-password-head">
          <span className="nookpane-password-lock" aria-hidden="true">
            🔒
          </span>
          <div id="nookpane-password-title" className="nookpane-modal-title">
            {t(setMode ? "pro.password.titleSet" : "pro.password.titleUnlock")}
          </div>
          <div className="nookpane-password-board">{props.boardName}</div>
        </div>
        <p className="nookpane-modal-body">{t(setMode ? "pro.password.descSet" : "pro.password.descUnlock")}</p>
        <label className="nookpane-password-field">
          <span>{t("pro.password.placeholder")}</span>
          <input
            ref={first}
            type={shown ? "text" : "password"}
            value={password}
            autoComplete="off"
            spellCheck={false}
            onChange={(event) => setPassword(event.target.value)}
            onKeyDown={onFieldKey}
          />
          <button type="button" className="nookpane-btn" onClick={() => setShown((s) => !s)}>
            {t(shown ? "pro.password.hide" : "pro.password.show")}
          </button>
        </label>
        {setMode ? (
          <>
            <label className="nookpane-password-field">
              <span>{t("pro.password.confirm")}</span>
              <input
                type={shown ? "text" : "password"}
                value={confirmation}
                autoComplete="off"
                spellCheck={false}
                onChange={(event) => setConfirmation(event.target.value)}
                onKeyDown={onFieldKey}
              />
            </label>
            <div className="nookpane-password-strength" aria-label={t("pro.password.strength")}>
              {[0, 1, 2].map((i) => (
                <span key={i} className={`nookpane-password-segment${i < strength ? " is-lit" : ""}`} />
              ))}
            </div>
          </>
        ) : null}
        {error ? (
          <div className="nookpane-password-error" role="alert">
            {error}
          </div>
        ) : null}
        <div className="nookpane-modal-actions">
          <button type="button" className="nookpane-btn" disabled={props.busy} onClick={props.onCancel}>
            {t("pro.password.cancel")}
          </button>
          <button type="submit" className="nookpane-btn nookpane-btn-primary" disabled={props.busy}>
            {t(setMode ? "pro.password.submitSet" : "pro.password.submitUnlock")}
          </button>
        </div>
      </form>
    </div>
  );
}
