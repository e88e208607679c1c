import { useEffect, useSyncExternalStore } from "react";
import { useT } from "../settings/messages";

export interface ConfirmOptions {
  title: string;
  body?: string;
  confirmLabel: string;
  cancelLabel?: string;
  danger?: boolean;
}

export interface ConfirmRequest {
  id: number;
  opts: ConfirmOptions;
  resolve: (answer: boolean) => void;
}

let queue: readonly ConfirmRequest[] = [];
let nextId = 1;
const listeners = new Set<() => void>();

function notify(): void {
  for (const listener of [...listeners]) listener();
}

/** Queues a yes-or-no question for the page-wide confirmation dialog; answered oldest first. */
export function requestConfirm(opts: ConfirmOptions): Promise<boolean> {
  return new Promise<boolean>((resolve) => {
    queue = [...queue, { id: nextId++, opts, resolve }];
    notify();
  });
}

export function peekConfirm(): ConfirmRequest | null {
  return queue[0] ?? null;
}

export function settleConfirm(answer: boolean): void {
  const oldest = queue[0];
  if (!oldest) return;
  queue = queue.slice(1);
  notify();
  oldest.resolve(answer);
}

export function subscribeConfirm(listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

/** Test hook: drop pending requests (their promises stay pending) and restart the id counter. */
export function resetConfirmForTests(): void {
  queue = [];
  nextId = 1;
}

export function ConfirmHost() {
  const request = useSyncExternalStore(subscribeConfirm, peekConfirm, () => null);
  const t = useT();
  const requestId = request?.id ?? null;

  useEffect(() => {
    if (requestId === null) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      event.preventDefault();
      // Other window listeners (the keyboard dispatcher, overlay Escape) must not act on this key as well.
      event.stopImmediatePropagation();
      settleConfirm(false);
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [requestId]);

  if (!request) return null;
  const { opts } = request;
  return (
    <div className="nookpane-modal-backdrop" role="presentation">
      <div
        className="nookpane-modal"
        role="dialog"
        aria-modal="true"
        aria-labelledby="nookpane-confirm-title"
        data-confirm-id={request.id}
      >
        <div id="nookpane-confirm-title" className="nookpane-modal-title">
          {opts.title}
        </div>
        {opts.body !== undefined ? <p className="nookpane-modal-body">{opts.body}</p> : null}
        <div className="nookpane-modal-actions">
          <button type="button" className="nookpane-btn" data-confirm-action="cancel" onClick={() => settleConfirm(false)}>
            {opts.cancelLabel ?? t("common.cancel")}
          </button>
          <button
            type="button"
            className={`nookpane-btn ${opts.danger ? "nookpane-btn-danger" : "nookpane-btn-primary"}`}
            data-confirm-action="confirm"
            onClick={() => settleConfirm(true)}
          >
            {opts.confirmLabel}
          </button>
        </div>
      </div>
    </div>
  );
}
