// Asking the update feed whether a newer version exists, when the user asks for it. Only one check runs at a
// time; a check asked for meanwhile is dropped.

import { useCallback, useRef, useState } from "react";
import { invoke } from "../../shell/bridge";

export const UPDATE_CHECK_TIMEOUT_MS = 15_000;

/** What the updater reports for a newer version; nothing when the running one is the newest. */
export interface UpdateOffer {
  version: string;
  currentVersion?: string;
  body?: string;
}

export type CheckForUpdate = (timeoutMs: number) => Promise<UpdateOffer | null>;

export const shellCheckForUpdate: CheckForUpdate = (timeoutMs) =>
  invoke<UpdateOffer | null>("plugin:updater|check", { timeout: timeoutMs });

function withTimeout<T>(promise: Promise<T>, ms: number): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error("update check timed out")), ms);
    promise.then(
      (value) => {
        clearTimeout(timer);
        resolve(value);
      },
      (error: unknown) => {
        clearTimeout(timer);
        reject(error);
      },
    );
  });
}

export interface UpdateCheck {
  latestVersion: string | null;
  checking: boolean;
  checkNow: () => void;
}

export function useUpdateCheck(options: {
  currentVersion: string;
  /** Shows a message key as a toast, with the error tone when asked. */
  toast: (messageKey: string, tone?: "error") => void;
  check?: CheckForUpdate;
}): UpdateCheck {
  const [latestVersion, setLatestVersion] = useState<string | null>(null);
  const [checking, setChecking] = useState(false);
  const running = useRef(false);
  const latest = useRef(options);
  latest.current = options;

  const checkNow = useCallback(() => {
    if (running.current) return;
    running.current = true;
    setChecking(true);
    const { check = shellCheckForUpdate } = latest.current;
    withTimeout(check(UPDATE_CHECK_TIMEOUT_MS), UPDATE_CHECK_TIMEOUT_MS)
      .then(
        (offer) => {
          if (offer && typeof offer.version === "string" && offer.version) {
            setLatestVersion(offer.version);
          } else {
            setLatestVersion(latest.current.currentVersion);
            latest.current.toast("update.latest");
          }
        },
        (error: unknown) => {
          console.warn("update check failed:", error);
          latest.current.toast("update.checkFailed", "error");
        },
      )
      .finally(() => {
        running.current = false;
        setChecking(false);
      });
  }, []);

  return { latestVersion, checking, checkNow };
}
