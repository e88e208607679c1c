// The document session as a React hook: the session object (documentSession.ts) made once per window, its state
// as React state, and the listeners it needs while a board is open: board-sync messages from other instances, the
// folder watch of the open board, the recovery timer and the lock release when the page goes away.

import { useEffect, useMemo, useRef, useSyncExternalStore } from "react";
import { parentFolder } from "../../board/boardPaths";
import type { OpenedBoard } from "../../board/files";
import { isDesktopShell } from "../../shell/bridge";
import { watch } from "../../shell/fs";
import {
  WATCH_DELAY_MS,
  createDocumentSession,
  type DocumentSession,
  type DocumentSessionDeps,
} from "./documentSession";
import type { BoardNavigation } from "./navigation";
import { startRecoveryTimer } from "./recoveryTimer";

/** The session's dependencies as the window holds them: its navigation, and a folder watch of its choosing. */
export interface DocumentSessionInputs extends Omit<DocumentSessionDeps, "nav" | "now"> {
  nav: BoardNavigation;
  /** Watches a folder for changes; answers the function that stops. Inside the desktop program by default. */
  watchFolder?(folder: string, recursive: boolean, onEvent: (paths: string[]) => void): Promise<() => void>;
}

export type DocumentSessionApi = Omit<DocumentSession, "getState" | "subscribe" | "dispose" | "recoveryTick"> & {
  opened: OpenedBoard | null;
  openedRef: { readonly current: OpenedBoard | null };
  diskChanged: boolean;
  historyBasedOn: number | null;
  /** The path being opened, while an open runs. */
  opening: string | null;
};

function shellWatchFolder(folder: string, recursive: boolean, onEvent: (paths: string[]) => void): Promise<() => void> {
  return watch(folder, (event) => onEvent(event.paths), { delayMs: WATCH_DELAY_MS, recursive }).then(
    (unwatch) => () => void unwatch().catch(() => undefined),
  );
}

export function useDocumentSession(inputs: DocumentSessionInputs): DocumentSessionApi {
  const latest = useRef(inputs);
  latest.current = inputs;

  const session = useMemo(
    () =>
      createDocumentSession({
        editor: inputs.editor,
        files: () => latest.current.files(),
        nav: {
          setScreen: (screen) => latest.current.nav.setScreen(screen),
          screen: () => latest.current.nav.screenRef.current,
          applyNavEntry: (entry, mode) => latest.current.nav.applyNavEntry(entry, mode),
          clearNav: () => latest.current.nav.clearNav(),
        },
        setStatus: (text) => latest.current.setStatus(text),
        t: (key, params) => latest.current.t(key, params),
        remember: (path, title) => latest.current.remember(path, title),
        forget: (path) => latest.current.forget(path),
        refreshRecent: () => latest.current.refreshRecent(),
        requestPassword: (request) => latest.current.requestPassword?.(request) ?? Promise.resolve(null),
        onOpening: (path) => latest.current.onOpening?.(path),
        beforeLeave: () => latest.current.beforeLeave?.(),
        sync: { post: (message) => latest.current.sync.post(message), subscribe: (h) => latest.current.sync.subscribe(h) },
        instanceId: inputs.instanceId,
      }),
    // One session for the life of the window's editor.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [inputs.editor],
  );

  const state = useSyncExternalStore(session.subscribe, session.getState, session.getState);
  const openedRef = useRef<OpenedBoard | null>(state.opened);
  openedRef.current = session.getState().opened;

  // Messages of other instances about the board on screen.
  const { sync } = inputs;
  useEffect(() => sync.subscribe((message) => session.onBoardSync(message)), [sync, session]);

  // The open board's folder: a folder board recursively, a file board's parent folder alone.
  const watchedPath = state.opened?.path ?? "";
  const watchedKind = state.opened?.kind;
  useEffect(() => {
    if (!watchedPath || watchedPath.startsWith("blob:")) return;
    const watchFolder = latest.current.watchFolder ?? (isDesktopShell() ? shellWatchFolder : null);
    if (!watchFolder) return;
    const folder = watchedKind === "dir" ? watchedPath : parentFolder(watchedPath);
    if (!folder) return;
    let stop: (() => void) | null = null;
    let live = true;
    watchFolder(folder, watchedKind === "dir", (paths) => session.onWatchEvent(paths)).then(
      (unwatch) => {
        if (live) stop = unwatch;
        else unwatch();
      },
      (err: unknown) => console.warn("fs watch failed:", err),
    );
    return () => {
      live = false;
      stop?.();
    };
  }, [watchedPath, watchedKind, session]);

  // Recovery snapshots: on a timer, when the window loses focus and when the page is hidden.
  const hasBoard = state.opened !== null;
  useEffect(() => {
    if (!hasBoard) return;
    const tick = () => void session.recoveryTick();
    const stopTimer = startRecoveryTimer({ editor: inputs.editor, snapshot: tick });
    const onVisibility = () => {
      if (document.visibilityState === "hidden") tick();
    };
    window.addEventListener("blur", tick);
    document.addEventListener("visibilitychange", onVisibility);
    return () => {
      stopTimer();
      window.removeEventListener("blur", tick);
      document.removeEventListener("visibilitychange", onVisibility);
    };
  }, [hasBoard, watchedPath, session, inputs.editor]);

  useEffect(() => {
    const onPageHide = () => session.dispose();
    window.addEventListener("pagehide", onPageHide);
    return () => window.removeEventListener("pagehide", onPageHide);
  }, [session]);

  const { getState: _g, subscribe: _s, dispose: _d, recoveryTick: _r, ...operations } = session;
  return {
    ...operations,
    opened: state.opened,
    openedRef,
    diskChanged: state.diskChanged,
    historyBasedOn: state.historyBasedOn,
    opening: state.opening,
  };
}
