// The steps both kinds of drop share once their material is known: what a dropped path becomes on the board,
// where the new nodes go, and how an import ends.

import { isBoardFilePath, isLegacyBoardPath, lastPathComponent } from "../board/boardPaths";
import { isPsdFile } from "../canvas/media/designFiles";
import { isEmbeddableImagePath } from "../canvas/media/imageFormats";
import { isPdfPath } from "../canvas/media/pdfFormats";
import { isVideoPath } from "../canvas/media/videoFormats";
import type { ImportKind, VideoImportRequest } from "../app/video/importChoice";
import type { DropImport } from "./dropProgress";

export type WorldPoint = { x: number; y: number };

/** A drop debounce: a second drop this soon after an accepted one is taken for the same drop reported again. */
export const DROP_DEBOUNCE_MS = 450;

/** The debounce both kinds of drop share, and whether the window shows a board to drop on. */
export interface DropGate {
  showsBoard(): boolean;
  /** False while no board is shown, or within the debounce of the last accepted drop. */
  open(): boolean;
  accept(): void;
  /** Lets the next drop in at once: the last one brought nothing. */
  release(): void;
}

export function dropGate(now: () => number, showsBoard: () => boolean = () => true): DropGate {
  let lastDropAt = -Infinity;
  return {
    showsBoard,
    open: () => showsBoard() && now() - lastDropAt >= DROP_DEBOUNCE_MS,
    accept: () => void (lastDropAt = now()),
    release: () => void (lastDropAt = -Infinity),
  };
}

/** What a drop import does to the board and the disk. */
export interface DropBoard {
  /** Each answers the new node's id. */
  embedImage(bytes: Uint8Array, name: string, at: WorldPoint): Promise<string>;
  addNestedBoard(path: string, at: WorldPoint): Promise<string>;
  addFileLink(path: string, at: WorldPoint): Promise<string>;
  readFile(path: string): Promise<Uint8Array>;
  /** The path of a board under the former extension after its rename; the old path when the rename failed. */
  migrateLegacyBoardPath(path: string): Promise<string>;
  legacyRenameFailed(): void;
  /** The nodes in a grid whose top-left corner is the point, and then the selection. */
  arrange(ids: string[], at: WorldPoint): void;
  offerImport(request: VideoImportRequest): void;
  status(text: string): void;
}

export interface DropCounts {
  embedded: number;
  linked: number;
  nested: number;
}

type Listed = { name: string; path: string };

/** One drop import's results so far. */
export interface DropRun {
  at: WorldPoint;
  /** The nodes made, in order. */
  items: string[];
  counts: DropCounts;
  lists: Record<ImportKind, Listed[]>;
}

export function newDropRun(at: WorldPoint): DropRun {
  return { at, items: [], counts: { embedded: 0, linked: 0, nested: 0 }, lists: { psd: [], pdf: [], video: [] } };
}

/** The status line after a drop: "nested 1, 2 image(s), linked 1", or "Drop handled" when nothing counts. */
export function dropStatus(counts: DropCounts): string {
  const parts: string[] = [];
  if (counts.nested > 0) parts.push(`nested ${counts.nested}`);
  if (counts.embedded > 0) parts.push(`${counts.embedded} image(s)`);
  if (counts.linked > 0) parts.push(`linked ${counts.linked}`);
  return parts.join(", ") || "Drop handled";
}

export async function embedDroppedImage(board: DropBoard, run: DropRun, bytes: Uint8Array, name: string): Promise<void> {
  run.items.push(await board.embedImage(bytes, name, run.at));
  run.counts.embedded++;
}

const nameOf = (path: string) => path.split(/[\\/]/).filter(Boolean).pop() ?? "";

/**
 * A dropped path onto the board: a board nested, a picture embedded, any other file or folder linked. Videos,
 * PDFs and design files wait for the import choice when `withLists`, and are left out otherwise.
 */
export async function classifyDroppedPath(board: DropBoard, run: DropRun, path: string, name?: string, withLists = false): Promise<void> {
  const shown = name || nameOf(path) || "drop.png";
  const either = (test: (p: string) => boolean) => test(shown) || test(path);
  if (either(isLegacyBoardPath)) {
    const renamed = await board.migrateLegacyBoardPath(path);
    if (isLegacyBoardPath(renamed)) {
      board.legacyRenameFailed();
      return;
    }
    return classifyDroppedPath(board, run, renamed, lastPathComponent(renamed) || "board.nook", withLists);
  }
  if (either(isBoardFilePath)) {
    run.items.push(await board.addNestedBoard(path, run.at));
    run.counts.nested++;
  } else if (either(isPsdFile)) {
    if (withLists) run.lists.psd.push({ name: shown, path });
  } else if (either(isEmbeddableImagePath)) {
    await embedDroppedImage(board, run, await board.readFile(path), shown);
  } else if (either(isVideoPath)) {
    if (withLists) run.lists.video.push({ name: shown, path });
  } else if (either(isPdfPath)) {
    if (withLists) run.lists.pdf.push({ name: shown, path });
  } else {
    run.items.push(await board.addFileLink(path, run.at));
    run.counts.linked++;
  }
}

/**
 * The end of an import: the nodes placed and selected, the import choice asked for one kind of waiting files
 * (design files, else PDFs, else videos), and the last word shown. False when the drop brought nothing, which
 * the caller reports.
 */
export function endDropImport(board: DropBoard, run: DropRun, load: DropImport, screen: WorldPoint): boolean {
  const { items, counts, at } = run;
  if (load.cancelled()) {
    // Nodes made before Cancel stay; the last word is that the import was cancelled.
    load.finish(counts.embedded);
    if (items.length) board.arrange(items, at);
    return true;
  }
  const kind = (["psd", "pdf", "video"] as const).find((k) => run.lists[k].length > 0);
  if (kind) {
    load.finish(counts.embedded);
    board.offerImport({ items: run.lists[kind], kind, world: at, screen });
    if (items.length) {
      board.arrange(items, at);
      board.status(dropStatus(counts));
    }
    return true;
  }
  if (!items.length) return false;
  board.arrange(items, at);
  board.status(dropStatus(counts));
  load.finish(counts.embedded);
  return true;
}
