// Escape closes a modal dialog before anything beneath it sees the key (the canvas's shortcuts, the overlays).

import { useEffect } from "react";

/** While `active`, Escape pressed anywhere in the window runs `onClose` and goes no further. */
export function useEscapeToClose(active: boolean, onClose: () => void): void {
  useEffect(() => {
    if (!active) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      e.preventDefault();
      e.stopPropagation();
      onClose();
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [active, onClose]);
}
