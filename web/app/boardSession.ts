// The open board of the window: which screen shows, which board file the editor holds and the opening in
// progress. It covers new, open and home; tabs, saving with its dialogs, recovery and workspaces build on it.

import { useCallback, useMemo, useRef, useState } from "react";
import type { BoardEditor } from "../board";
import { boardNameFromPath } from "../board/boardPaths";
import type { OpenedBoard } from "../board/files";
import { loadRecentFiles, rememberRecentFile, removeRecentFile } from "../board/recent";
import type { RecentFile } from "../board/recent";
import { loadBoardFiles } from "./lateParts";
import { createOpeningGuard } from "./opening";

export type Screen = "start" | "board";

export interface Opening {
  path: string;
  label: string;
}

export interface BoardSession {
  screen: Screen;
  opened: OpenedBoard | null;
  opening: Opening | null;
  recent: RecentFile[];
  refreshRecent(): void;
  newBoard(): Promise<void>;
  openPath(path: string): Promise<boolean>;
  openPicker(): Promise<boolean>;
  removeRecent(path: string): void;
  goHome(): void;
  /** Shows whatever the editor holds as a new, unsaved board. */
  showLoaded(): void;
}

export interface SessionDeps {
  editor: BoardEditor;
  setStatus: (text: string | null) => void;
  /** Texts of the session's own status lines, already in the user's language. */
  texts: { opened: (name: string) => string; newBoard: string; openFailed: (reason: string) => string };
  /** Runs before the editor takes another board, so nothing of the outgoing board leaks into it. */
  beforeLeave?: () => void;
}

async function releaseLock(path: string): Promise<void> {
  try {
    await (await loadBoardFiles()).releaseBoardLock(path);
  } catch {
    // A lock that cannot be released is left for the next open to report.
  }
}

const errorText = (err: unknown) => (err instanceof Error ? err.message : String(err));

export function useBoardSession(deps: SessionDeps): BoardSession {
  const { editor } = deps;
  const depsRef = useRef(deps);
  depsRef.current = deps;
  const [screen, setScreen] = useState<Screen>("start");
  const [opened, setOpened] = useState<OpenedBoard | null>(null);
  const openedRef = useRef<OpenedBoard | null>(null);
  const [opening, setOpening] = useState<Opening | null>(null);
  const [recent, setRecent] = useState<RecentFile[]>(loadRecentFiles);
  const guard = useMemo(() => createOpeningGuard(editor), [editor]);

  const refreshRecent = useCallback(() => setRecent(loadRecentFiles()), []);

  const take = useCallback(
    (board: OpenedBoard) => {
      const previous = openedRef.current;
      if (previous?.path && previous.path !== board.path) void releaseLock(previous.path);
      openedRef.current = board;
      setOpened(board);
      editor.load(board.doc.scene, board.doc.meta);
      setScreen("board");
    },
    [editor],
  );

  const newBoard = useCallback(async () => {
    let files;
    try {
      files = await loadBoardFiles();
    } catch (err) {
      depsRef.current.setStatus(depsRef.current.texts.openFailed(errorText(err)));
      return;
    }
    depsRef.current.beforeLeave?.();
    take(files.newUntitledBoard());
    depsRef.current.setStatus(depsRef.current.texts.newBoard);
  }, [take]);

  const openPath = useCallback(
    async (path: string): Promise<boolean> => {
      const { setStatus, texts } = depsRef.current;
      depsRef.current.beforeLeave?.();
      const label = boardNameFromPath(path) ?? path;
      setOpening({ path, label });
      // The board screen shows at once, with the loading chip over an empty canvas while the file is read.
      setScreen("board");
      guard.begin(path);
      try {
        const board = await (await loadBoardFiles()).openBoard(path);
        take(board);
        const name = boardNameFromPath(board.path) || board.doc.meta.title || label;
        rememberRecentFile(board.path, name);
        setStatus(texts.opened(name));
        return true;
      } catch (err) {
        setStatus(texts.openFailed(errorText(err)));
        removeRecentFile(path);
        // Nothing was open before: there is no board to go back to, so the start screen returns.
        if (!openedRef.current) setScreen("start");
        return false;
      } finally {
        guard.end();
        setOpening(null);
        refreshRecent();
      }
    },
    [guard, take, refreshRecent],
  );

  const openPicker = useCallback(async (): Promise<boolean> => {
    let path: string | null = null;
    try {
      path = await (await loadBoardFiles()).pickBoardFile();
    } catch (err) {
      depsRef.current.setStatus(depsRef.current.texts.openFailed(errorText(err)));
      return false;
    }
    return path ? openPath(path) : false;
  }, [openPath]);

  const removeRecent = useCallback(
    (path: string) => {
      removeRecentFile(path);
      refreshRecent();
    },
    [refreshRecent],
  );

  const goHome = useCallback(() => {
    depsRef.current.beforeLeave?.();
    const previous = openedRef.current;
    if (previous?.path) void releaseLock(previous.path);
    openedRef.current = null;
    setOpened(null);
    setScreen("start");
    refreshRecent();
  }, [refreshRecent]);

  const showLoaded = useCallback(() => {
    void loadBoardFiles().then((files) => {
      const board = files.newUntitledBoard();
      openedRef.current = board;
      setOpened(board);
      setScreen("board");
    });
  }, []);

  return { screen, opened, opening, recent, refreshRecent, newBoard, openPath, openPicker, removeRecent, goHome, showLoaded };
}
