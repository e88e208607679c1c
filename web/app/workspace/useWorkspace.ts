// The workspace folder of the window as React state: the folder remembered across runs, the board files found
// below it (scanned again whenever something in it changes), and the operations that pick, open and forget it.
// Outside the desktop program there is no file access and the workspace stays empty.

import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import type { WorkspaceEntry, WorkspaceFs } from "../../board/workspace";
import { pathUnderFolder, scanWorkspace, trimFolderPath } from "../../board/workspace";
import type { FileStat } from "../../board/fileHost";
import { addRecentWorkspace, updateRecentWorkspacePreview } from "../../board/recent";
import { migrateStorageKey, pageStorage } from "../../settings/appSettings";
import { isDesktopShell } from "../../shell/bridge";
import { createShellFileHost } from "../../shell/boardFileHost";
import { watch } from "../../shell/fs";
import { loadBoardFiles } from "../lateParts";

export type { WorkspaceEntry } from "../../board/workspace";

export const WORKSPACE_DIR_KEY = "nookpane.workspace.dir.v1";
/** Quiet time after the last change in the folder before it is scanned again. */
export const WORKSPACE_RESCAN_DELAY_MS = 300;
const WATCH_BATCH_MS = 50;

export interface WorkspaceState {
  /** The workspace folder; empty when none. */
  dir: string;
  entries: WorkspaceEntry[];
  loading: boolean;
  error: string | null;
}

export interface Workspace extends WorkspaceState {
  /** The folder dialog; the picked folder becomes the workspace. Answers it, or null. */
  pick(): Promise<string | null>;
  /** Forgets the thumbnails and scans again. */
  refresh(): void;
  /** True when the path is a folder and became the workspace (remembered across runs). */
  openDir(folder: string): Promise<boolean>;
  /** Forgets the workspace folder. */
  clear(): void;
  /** The entry's thumbnail as an object address, or null. */
  thumb(entry: WorkspaceEntry): Promise<string | null>;
}

/** What the workspace needs of the desktop program; tests hand in their own. */
export interface WorkspaceHost {
  fs: WorkspaceFs & { stat(path: string): Promise<FileStat> };
  pickFolder(): Promise<string | null>;
  /** Watches the folder and everything below it; answers the function that stops. */
  watchFolder(folder: string, onChange: () => void): Promise<() => void>;
  thumbnail(entry: WorkspaceEntry): Promise<string | null>;
  clearThumbnails(): void;
}

type Thumbnails = typeof import("./thumbnails");
let thumbnails: Promise<Thumbnails> | null = null;
let thumbnailsLoaded: Thumbnails | null = null;
// Thumbnails draw with the export renderer, which the first paint does without; they read through the board
// files' file access, which is installed when that part has loaded.
function loadThumbnails(): Promise<Thumbnails> {
  thumbnails ??= Promise.all([import("./thumbnails"), loadBoardFiles()]).then(([m]) => (thumbnailsLoaded = m));
  return thumbnails;
}

/** The thumbnail of a board file as an object address; null outside the desktop program or on any failure. */
export function boardFileThumbnail(path: string): Promise<string | null> {
  if (!isDesktopShell()) return Promise.resolve(null);
  return loadThumbnails()
    .then((m) => m.boardFileThumbnail(path))
    .catch(() => null);
}

function shellWorkspaceHost(): WorkspaceHost {
  const fs = createShellFileHost();
  return {
    fs,
    pickFolder: () => fs.openDialog({ directory: true }),
    // The host gathers the changes of a short while into one report; the quiet time is kept here.
    watchFolder: (folder, onChange) =>
      watch(folder, () => onChange(), { recursive: true, delayMs: WATCH_BATCH_MS }).then(
        (stop) => () => void stop().catch(() => undefined),
      ),
    thumbnail: (entry) => loadThumbnails().then((m) => m.workspaceThumbnail(entry)).catch(() => null),
    clearThumbnails: () => thumbnailsLoaded?.clearWorkspaceThumbs(),
  };
}

function readStoredDir(): string {
  const store = pageStorage();
  if (!store) return "";
  try {
    migrateStorageKey(WORKSPACE_DIR_KEY, store);
    return (store.getItem(WORKSPACE_DIR_KEY) ?? "").trim();
  } catch {
    return "";
  }
}

function storeDir(dir: string | null): void {
  try {
    const store = pageStorage();
    if (dir === null) store?.removeItem(WORKSPACE_DIR_KEY);
    else store?.setItem(WORKSPACE_DIR_KEY, dir);
  } catch {
    // The folder is then simply not remembered for the next run.
  }
}

const messageOf = (err: unknown) => (err instanceof Error ? err.message : String(err));

export function useWorkspace(enabled = true, hostOverride?: WorkspaceHost | null): Workspace {
  const host = useMemo<WorkspaceHost | null>(
    () => (!enabled ? null : hostOverride !== undefined ? hostOverride : isDesktopShell() ? shellWorkspaceHost() : null),
    [enabled, hostOverride],
  );
  const [dir, setDir] = useState(() => (host ? readStoredDir() : ""));
  const [entries, setEntries] = useState<WorkspaceEntry[]>([]);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [scanRound, setScanRound] = useState(0);
  const dirRef = useRef(dir);
  dirRef.current = dir;

  const rescan = useCallback(() => setScanRound((n) => n + 1), []);

  useEffect(() => {
    if (!host || !dir) return;
    let current = true;
    setLoading(true);
    scanWorkspace(host.fs, dir).then(
      (found) => {
        if (!current) return;
        setEntries(found);
        setError(null);
        setLoading(false);
        updateRecentWorkspacePreview(dir, { ...(found[0] ? { previewPath: found[0].path } : {}), count: found.length });
      },
      (err) => {
        if (!current) return;
        setEntries([]);
        setError(messageOf(err));
        setLoading(false);
      },
    );
    return () => {
      current = false;
    };
  }, [host, dir, scanRound]);

  useEffect(() => {
    if (!host || !dir) return;
    let stop: (() => void) | null = null;
    let live = true;
    let timer: ReturnType<typeof setTimeout> | undefined;
    // Every change starts the quiet time again, so a burst of changes is one scan after its last.
    host
      .watchFolder(dir, () => {
        if (!live) return;
        clearTimeout(timer);
        timer = setTimeout(() => {
          host.clearThumbnails();
          rescan();
        }, WORKSPACE_RESCAN_DELAY_MS);
      })
      .then(
        (unwatch) => (live ? (stop = unwatch) : unwatch()),
        () => undefined,
      );
    return () => {
      live = false;
      clearTimeout(timer);
      stop?.();
    };
  }, [host, dir, rescan]);

  const openDir = useCallback(
    async (folder: string): Promise<boolean> => {
      const path = trimFolderPath(folder.trim());
      if (!host || !path) return false;
      try {
        if (!(await host.fs.stat(path)).isDirectory) return false;
      } catch (err) {
        setError(messageOf(err));
        return false;
      }
      host.clearThumbnails();
      storeDir(path);
      setError(null);
      const same = dirRef.current === path;
      setDir(path);
      addRecentWorkspace(path);
      if (same) rescan();
      return true;
    },
    [host, rescan],
  );

  const pick = useCallback(async (): Promise<string | null> => {
    if (!host) return null;
    const folder = await host.pickFolder().catch(() => null);
    if (!folder) return null;
    return (await openDir(folder)) ? trimFolderPath(folder.trim()) : null;
  }, [host, openDir]);

  const refresh = useCallback(() => {
    host?.clearThumbnails();
    rescan();
  }, [host, rescan]);

  const clear = useCallback(() => {
    host?.clearThumbnails();
    storeDir(null);
    setDir("");
    setEntries([]);
    setError(null);
    setLoading(false);
  }, [host]);

  const thumb = useCallback(
    (entry: WorkspaceEntry): Promise<string | null> => {
      // Entries are the scan's, but a path that left the folder is never read.
      if (!host || !dirRef.current || !pathUnderFolder(entry.path, dirRef.current)) return Promise.resolve(null);
      return host.thumbnail(entry);
    },
    [host],
  );

  return { dir, entries, loading, error, pick, refresh, openDir, clear, thumb };
}
