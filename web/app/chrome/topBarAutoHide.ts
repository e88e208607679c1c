// Top-bar auto-hide: the bar slides in while the pointer is over its strip and hides a second after it leaves,
// unless the application holds the chrome open (switching tabs, building a board).

import { useCallback, useEffect, useRef, useState } from "react";

export const TOPBAR_HIDE_DELAY_MS = 1000;

export interface TopBarAutoHide {
  open: boolean;
  onPointerEnter(): void;
  onPointerLeave(): void;
}

export function useTopBarAutoHide(enabled: boolean, chromeHold: boolean): TopBarAutoHide {
  const [open, setOpen] = useState(true);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const latest = useRef({ enabled, chromeHold });
  latest.current = { enabled, chromeHold };
  const cancel = useCallback(() => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
  }, []);

  useEffect(() => {
    if (!chromeHold) return;
    cancel();
    setOpen(true);
  }, [chromeHold, cancel]);
  useEffect(() => cancel, [cancel]);

  const onPointerEnter = useCallback(() => {
    if (!latest.current.enabled) return;
    cancel();
    setOpen(true);
  }, [cancel]);
  const onPointerLeave = useCallback(() => {
    if (!latest.current.enabled || latest.current.chromeHold) return;
    cancel();
    timer.current = setTimeout(() => {
      timer.current = null;
      setOpen(false);
    }, TOPBAR_HIDE_DELAY_MS);
  }, [cancel]);

  return { open, onPointerEnter, onPointerLeave };
}
