// Which screen the window shows and the trail of nested boards from the outermost one to the board on screen.

import { useCallback, useMemo, useRef, useState } from "react";
import { samePath } from "../../board/boardPaths";

export type Screen = "start" | "board";

export interface NavEntry {
  path: string;
  title: string;
}

/** "push" enters a nested board, "replace-tail" renames the current one, "crumb" goes back to a trail entry. */
export type NavMode = "push" | "replace-tail" | "crumb" | "reset";

export interface Breadcrumb {
  id: string;
  label: string;
}

export interface BoardNavigation {
  screen: Screen;
  setScreen(screen: Screen): void;
  screenRef: { readonly current: Screen };
  navStack: NavEntry[];
  applyNavEntry(entry: NavEntry, mode: NavMode): void;
  clearNav(): void;
  setTailTitle(title: string): void;
  breadcrumbs: Breadcrumb[] | null;
}

/** The trail after `entry` arrives in `mode`. */
export function nextNavStack(stack: readonly NavEntry[], entry: NavEntry, mode: NavMode): NavEntry[] {
  switch (mode) {
    case "push":
      return stack.some((e) => samePath(e.path, entry.path)) ? [...stack] : [...stack, entry];
    case "replace-tail":
      return stack.length ? [...stack.slice(0, -1), entry] : [entry];
    case "crumb": {
      const at = stack.findIndex((e) => samePath(e.path, entry.path));
      return at < 0 ? [entry] : [...stack.slice(0, at), entry];
    }
    default:
      return [entry];
  }
}

export function useBoardNavigation(): BoardNavigation {
  const [screen, setScreenState] = useState<Screen>("start");
  const screenRef = useRef<Screen>("start");
  const [navStack, setNavStack] = useState<NavEntry[]>([]);

  const setScreen = useCallback((next: Screen) => {
    screenRef.current = next;
    setScreenState(next);
  }, []);
  const applyNavEntry = useCallback((entry: NavEntry, mode: NavMode) => {
    setNavStack((stack) => nextNavStack(stack, entry, mode));
  }, []);
  const clearNav = useCallback(() => setNavStack([]), []);
  const setTailTitle = useCallback((title: string) => {
    setNavStack((stack) => (stack.length ? [...stack.slice(0, -1), { ...stack[stack.length - 1], title }] : stack));
  }, []);
  const breadcrumbs = useMemo(
    () => (navStack.length ? navStack.map((e) => ({ id: e.path, label: e.title })) : null),
    [navStack],
  );
  return { screen, setScreen, screenRef, navStack, applyNavEntry, clearNav, setTailTitle, breadcrumbs };
}
