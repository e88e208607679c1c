// The parts of the window that the home screen does not show are scripts of their own, so the first paint waits for
// none of them: the canvas (PixiJS, each kind's display, Markdown) and the board files (packages, encryption,
// history). They start loading right after the first paint and are in place long before anyone opens a board;
// whatever needs one earlier waits for it here. A new heavy part joins this module as one more `latePart`, and
// code that needs it imports it from here, never directly, or it would be back in the first paint's script.
import { createElement, useEffect, useSyncExternalStore } from "react";
import type { BoardFileHooks } from "../board/fileHost";
import type { BoardCanvasProps } from "../canvas/BoardCanvas";
import { createShellFileHost } from "../shell/boardFileHost";
import { isDesktopShell } from "../shell/bridge";
import type { BoardShellProps } from "./BoardShell";
import { exposeLateParts, latePartsOnDemand } from "./testSeam";

interface LatePart<T> {
  label: string;
  /** Starts loading on the first call; every call answers the same module. A failed load is tried again. */
  load(): Promise<T>;
  /** The module once it has arrived, else null. */
  current(): T | null;
  subscribe(onLoaded: () => void): () => void;
}

function latePart<T>(label: string, importer: () => Promise<T>): LatePart<T> {
  let loaded: T | null = null;
  let pending: Promise<T> | null = null;
  const listeners = new Set<() => void>();
  return {
    label,
    load() {
      pending ??= importer().then(
        (module) => {
          loaded = module;
          for (const listener of [...listeners]) listener();
          return module;
        },
        (error: unknown) => {
          pending = null;
          throw error;
        },
      );
      return pending;
    },
    current: () => loaded,
    subscribe(onLoaded) {
      listeners.add(onLoaded);
      return () => listeners.delete(onLoaded);
    },
  };
}

function useLatePart<T>(part: LatePart<T>): T | null {
  const module = useSyncExternalStore(part.subscribe, part.current, part.current);
  useEffect(() => {
    if (!module) part.load().catch((error: unknown) => reportLoadFailure(part, error));
  }, [part, module]);
  return module;
}

function reportLoadFailure(part: LatePart<unknown>, error: unknown): void {
  console.error(`[nookpane] loading the ${part.label} failed`, error);
}

/** Whether the canvas's application is made and warmed, ready for the first board. */
let canvasPrepared = false;
const canvas = latePart("canvas", async () => {
  const [module, images, videos, pdfs] = await Promise.all([
    import("../canvas/BoardCanvas"),
    import("../canvas/media/imageMedia"),
    import("../canvas/media/videoMedia"),
    import("../canvas/media/pdfMedia"),
  ]);
  // Pictures decode through the page's own decoders; inside the desktop program, formats it cannot read go
  // through the host first, and referenced videos and PDFs are read through its file access.
  images.installImageMedia(isDesktopShell());
  videos.installVideoMedia(isDesktopShell());
  pdfs.installPdfMedia(isDesktopShell());
  // The first board then opens on a canvas that is ready.
  void module.prepareCanvasApp().then(() => void (canvasPrepared = true));
  return module;
});
// Inside the desktop program board files go through the shell's file access, installed as the part arrives.
const boardFiles = latePart("board files", async () => {
  const [files, host] = await Promise.all([import("../board/files"), import("../board/fileHost")]);
  if (isDesktopShell()) host.configureBoardFiles({ host: createShellFileHost() });
  return files;
});
const boardShell = latePart("board shell", () => import("./BoardShell"));
const LATE_PARTS: readonly LatePart<unknown>[] = [canvas, boardFiles, boardShell];

export type BoardFiles = typeof import("../board/files");

/** Opening, saving and reading board files. */
export function loadBoardFiles(): Promise<BoardFiles> {
  return boardFiles.load();
}

/** Settles once the board files have loaded, without asking for them sooner. */
export function boardFilesLoaded(): Promise<BoardFiles> {
  const now = boardFiles.current();
  if (now) return Promise.resolve(now);
  return new Promise((resolve) => {
    const stop = boardFiles.subscribe(() => {
      const loaded = boardFiles.current();
      if (!loaded) return;
      stop();
      resolve(loaded);
    });
  });
}

/**
 * Installs the steps that board files call back into the window as soon as that part is there, without asking
 * for it sooner; answers the function that stops waiting for it.
 */
export function installBoardFileHooks(hooks: BoardFileHooks): () => void {
  const install = () => void import("../board/fileHost").then((host) => host.configureBoardFiles({ hooks }));
  if (boardFiles.current()) {
    install();
    return () => undefined;
  }
  return boardFiles.subscribe(install);
}

/**
 * The board canvas, with the canvas's own props. It draws nothing until the canvas's script has arrived (the host
 * element's background shows meanwhile) and then renders the canvas itself, in the same commit when the script
 * is already there.
 */
export function BoardCanvas(props: BoardCanvasProps) {
  const module = useLatePart(canvas);
  return module ? createElement(module.BoardCanvas, props) : null;
}

/** The board screen around the canvas; nothing shows until its script has arrived, which a board's open waits for. */
export function BoardShell(props: BoardShellProps) {
  const module = useLatePart(boardShell);
  return module ? createElement(module.BoardShell, props) : null;
}

/**
 * Loads every late part, one after the other so that each arrives as soon as it can; failures are logged. App
 * calls it once the first paint is done.
 */
export async function loadLateParts(): Promise<void> {
  exposeLateParts(() => [
    ...LATE_PARTS.filter((part) => part.current() !== null).map((part) => part.label),
    ...(canvasPrepared ? ["canvas application"] : []),
  ]);
  if (latePartsOnDemand()) return;
  for (const part of LATE_PARTS) {
    try {
      await part.load();
    } catch (error) {
      reportLoadFailure(part, error);
    }
  }
}

/**
 * Runs `task` once the frame after the current one has begun, which is after the page's next paint, then leaves
 * that frame first. Called from the first commit's effect, that is right after the first paint.
 */
export function afterNextPaint(task: () => void): () => void {
  if (typeof requestAnimationFrame !== "function") {
    const timer = setTimeout(task, 0);
    return () => clearTimeout(timer);
  }
  let timer: ReturnType<typeof setTimeout> | undefined;
  let frame = requestAnimationFrame(() => {
    frame = requestAnimationFrame(() => {
      timer = setTimeout(task, 0);
    });
  });
  return () => {
    cancelAnimationFrame(frame);
    if (timer !== undefined) clearTimeout(timer);
  };
}
