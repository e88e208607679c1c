import { useEffect, useRef, useSyncExternalStore } from "react";
import { isEditableTarget } from "../tools/editableTarget";

/** At most one transient surface (dialog, flyout, menu, panel) is open at a time; opening one closes the other. */
export interface OverlayEntry {
  id: string;
  onClose: () => void;
}

export type OverlayId =
  | "settings"
  | "agents"
  | "about"
  | "left:frames"
  | "left:shapes"
  | "left:sticky"
  | "left:pen"
  | "context-menu"
  | "selection-panel"
  | "topbar-menu";

const entries = new Map<string, OverlayEntry>();
let activeId: string | null = null;
let escapeHolds = 0;
const listeners = new Set<() => void>();

function notify(): void {
  for (const listener of [...listeners]) listener();
}

export function closeOverlay(id: string, runCallback = true): void {
  const entry = entries.get(id);
  if (!entry) return;
  entries.delete(id);
  if (activeId === id) activeId = null;
  notify();
  if (runCallback) entry.onClose();
}

export function openOverlay(id: string, onClose: () => void): () => void {
  if (activeId !== null && activeId !== id) {
    const previous = entries.get(activeId);
    entries.delete(activeId);
    activeId = null;
    previous?.onClose();
  }
  entries.set(id, { id, onClose });
  activeId = id;
  notify();
  return () => closeOverlay(id, false);
}

export function toggleOverlay(id: string, onClose: () => void): void {
  if (activeId === id) closeOverlay(id, true);
  else openOverlay(id, onClose);
}

export function closeActiveOverlay(runCallback = true): boolean {
  if (activeId === null) return false;
  closeOverlay(activeId, runCallback);
  return true;
}

export function closeAllOverlays(runCallback = true): void {
  if (entries.size === 0) return;
  const copied = [...entries.values()];
  entries.clear();
  activeId = null;
  notify();
  if (runCallback) for (const entry of copied) entry.onClose();
}

export function getActiveOverlay(): string | null {
  return activeId;
}

export function subscribeOverlays(listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

export function useActiveOverlay(): string | null {
  return useSyncExternalStore(subscribeOverlays, getActiveOverlay, () => null);
}

export function useOverlayActive(id: string): boolean {
  return useActiveOverlay() === id;
}

/**
 * Registers the surface while `active` is true. Closing itself (the flag turning false) unregisters it without
 * running its own `onClose`; another surface opening runs the latest `onClose`.
 */
export function useOverlayRegistration(id: string, active: boolean, onClose: () => void): void {
  const latest = useRef(onClose);
  latest.current = onClose;
  useEffect(() => {
    if (!active) return;
    const close = openOverlay(id, () => latest.current());
    return close;
  }, [id, active]);
}

/**
 * While held, Escape belongs to whatever holds it (a chord being recorded, a question asked over a dialog), not to
 * the overlay under it. Answers the release, which may be called more than once.
 */
export function holdOverlayEscape(): () => void {
  escapeHolds++;
  let held = true;
  return () => {
    if (!held) return;
    held = false;
    escapeHolds--;
  };
}

/** Escape closes the active overlay unless the key is meant for a text field or an editable element. */
export function handleOverlayEscape(event: KeyboardEvent): boolean {
  if (event.key !== "Escape" || escapeHolds > 0 || getActiveOverlay() === null || isEditableTarget(event.target)) return false;
  event.preventDefault();
  event.stopPropagation();
  closeActiveOverlay();
  return true;
}

/** Test hook: empty the registry without running callbacks and drop every listener. */
export function resetOverlaysForTests(): void {
  entries.clear();
  activeId = null;
  escapeHolds = 0;
  listeners.clear();
}
