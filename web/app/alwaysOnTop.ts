import { useCallback, useRef, useState } from "react";
import { isDesktopShell } from "../shell/bridge";
import { setAlwaysOnTop } from "../shell/window";

export interface AlwaysOnTopDeps {
  inShell: () => boolean;
  request: (value: boolean) => Promise<void>;
  /** Shows a message key on the status line, or a plain text for an error. */
  setStatus: (text: string) => void;
  t: (key: string) => string;
}

/**
 * The window's pin state. It starts off and is never read back from the window; a refused request leaves it as it
 * was and puts the error on the status line.
 */
export async function toggleAlwaysOnTopWith(current: boolean, deps: AlwaysOnTopDeps): Promise<boolean> {
  const next = !current;
  if (deps.inShell()) {
    try {
      await deps.request(next);
    } catch (error) {
      deps.setStatus(error instanceof Error ? error.message : String(error));
      return current;
    }
  }
  deps.setStatus(deps.t(next ? "status.pinned" : "status.unpinned"));
  return next;
}

export function useAlwaysOnTop(setStatus: (text: string) => void, t: (key: string) => string) {
  const [alwaysOnTop, setPinned] = useState(false);
  const current = useRef(false);
  const toggleAlwaysOnTop = useCallback(async () => {
    const next = await toggleAlwaysOnTopWith(current.current, { inShell: isDesktopShell, request: setAlwaysOnTop, setStatus, t });
    current.current = next;
    setPinned(next);
  }, [setStatus, t]);
  return { alwaysOnTop, toggleAlwaysOnTop };
}
