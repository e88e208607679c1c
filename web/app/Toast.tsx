import { useEffect, useRef, useState } from "react";
import { useDialogPresence, useT } from "../settings/messages";

export const TOAST_DURATION_MS = 3200;
export const VIEW_SLOT_HOLD_MS = 650;
export const HOLD_FADE_MS = 160;

export interface ToastOptions {
  persist?: boolean;
  /** Absent: no bar. A number: a bar filled to that fraction. null: an indeterminate bar. */
  progress?: number | null;
  tone?: "error" | "success";
  action?: { label: string; run: () => void };
}

/** The one current toast held by the application root; every call replaces all of it. */
export interface ToastState {
  message: string | null;
  persist: boolean;
  progress?: number | null;
  tone?: "error" | "success";
  action?: { label: string; run: () => void };
}

export type SetToast = (message: string | null | undefined, options?: ToastOptions) => void;

export const EMPTY_TOAST: ToastState = { message: null, persist: false };

export function toastState(message: string | null | undefined, options?: ToastOptions): ToastState {
  if (!message) return EMPTY_TOAST;
  const state: ToastState = { message, persist: options?.persist === true };
  // The presence of the key, not its value, decides whether a bar shows: null means an indeterminate bar.
  if (options && "progress" in options && options.progress !== undefined) state.progress = options.progress;
  if (options?.tone) state.tone = options.tone;
  if (options?.action) state.action = options.action;
  return state;
}

export interface ToastProps {
  message: string | null | undefined;
  onDismiss: () => void;
  durationMs?: number;
  progress?: number | null;
  tone?: "error" | "success";
  actionLabel?: string;
  onAction?: () => void;
}

export function Toast(props: ToastProps) {
  const { message, onDismiss, durationMs = TOAST_DURATION_MS } = props;
  const open = !!message;
  const { mounted, exiting } = useDialogPresence(open);
  const last = useRef<Omit<ToastProps, "onDismiss" | "durationMs">>({ message: null });
  if (open) {
    last.current = {
      message,
      progress: props.progress,
      tone: props.tone,
      actionLabel: props.actionLabel,
      onAction: props.onAction,
    };
  }

  useEffect(() => {
    if (!message || durationMs <= 0) return;
    const timer = setTimeout(onDismiss, durationMs);
    return () => clearTimeout(timer);
  }, [message, durationMs, onDismiss]);

  if (!mounted) return null;
  const shown = last.current;
  const hasBar = shown.progress !== undefined;
  const fraction = typeof shown.progress === "number" ? Math.min(1, Math.max(0, shown.progress)) : null;
  let className = "nookpane-toast";
  if (shown.tone === "error") className += " is-error";
  if (shown.tone === "success") className += " is-success";
  if (exiting) className += " is-exiting";

  return (
    <div role="status" className={className}>
      <div className="nookpane-toast-row">
        {shown.tone === "success" ? (
          <span className="nookpane-toast-check" aria-hidden="true">
            ✓
          </span>
        ) : null}
        <span className="nookpane-toast-text">{shown.message}</span>
        {shown.actionLabel && shown.onAction ? (
          <button
            type="button"
            className="nookpane-toast-action"
            onPointerDown={(e) => e.stopPropagation()}
            onClick={(e) => {
              e.stopPropagation();
              shown.onAction?.();
            }}
          >
            {shown.actionLabel}
          </button>
        ) : null}
      </div>
      {hasBar ? (
        <div className="nookpane-toast-track" aria-hidden="true">
          {fraction !== null ? (
            <div className="nookpane-toast-fill" style={{ width: `${fraction * 100}%` }} />
          ) : (
            <div className="nookpane-toast-fill is-indeterminate" />
          )}
        </div>
      ) : null}
    </div>
  );
}

export interface ViewSlotHold {
  slot: string;
  startedAt: number;
}

export function ViewSlotHoldIndicator(props: { hold: ViewSlotHold | null | undefined }) {
  const t = useT();
  const { hold } = props;
  const [visible, setVisible] = useState(!!hold);
  const lastHold = useRef<ViewSlotHold | null>(hold ?? null);
  if (hold) lastHold.current = hold;

  useEffect(() => {
    if (hold) {
      setVisible(true);
      return;
    }
    const timer = setTimeout(() => setVisible(false), HOLD_FADE_MS);
    return () => clearTimeout(timer);
  }, [hold]);

  const shown = lastHold.current;
  const on = !!hold || visible;
  return (
    <div
      className={`nookpane-viewslot-hold${on ? " is-on" : ""}`}
      aria-live="polite"
      aria-hidden={hold ? undefined : true}
    >
      <span className="nookpane-viewslot-hold-text">{t("viewSlot.holdHint", { slot: shown?.slot ?? "" })}</span>
      <div className="nookpane-viewslot-hold-track">
        <div
          key={shown?.startedAt ?? 0}
          className="nookpane-viewslot-hold-fill"
          style={{ animationDuration: `${VIEW_SLOT_HOLD_MS}ms`, animationPlayState: hold ? "running" : "paused" }}
        />
      </div>
    </div>
  );
}
