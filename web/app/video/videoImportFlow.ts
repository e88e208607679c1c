// The video picker and what follows the import choice: each chosen file embedded, referenced or linked at the
// middle of the view, in one undo step, stopping at the first that fails.

import type { BoardEditor } from "../../board";
import { addFileLink } from "../../board/ops/create";
import { moveNodes } from "../../board/ops/selection";
import { VideoEmbedError } from "../../canvas/media/videoFormats";
import { embedVideoBytes, embedVideoRefBytes } from "../../canvas/media/videoImport";
import { lastSegment } from "../../board/kinds/paths";
import { open as openDialog } from "../../shell/dialog";
import { readFile } from "../../shell/fs";

export type VideoImportChoice = "embed" | "ref" | "link";

export interface VideoImportRequest {
  items: { name: string; path: string }[];
  world: { x: number; y: number };
  screen: { x: number; y: number };
}

export const VIDEO_DIALOG_EXTENSIONS = ["mp4", "m4v", "mov", "webm"];

/** The middle of the canvas host (the window when it is missing), on the screen and on the board. */
export function canvasCentre(editor: BoardEditor): { world: { x: number; y: number }; screen: { x: number; y: number } } {
  const host = document.querySelector(".nookpane-canvas-host")?.getBoundingClientRect();
  const screen = host ? { x: host.left + host.width / 2, y: host.top + host.height / 2 } : { x: window.innerWidth / 2, y: window.innerHeight / 2 };
  const local = host ? { x: screen.x - host.left, y: screen.y - host.top } : screen;
  const v = editor.getMeta().viewport;
  return { screen, world: { x: (local.x - v.x) / v.zoom, y: (local.y - v.y) / v.zoom } };
}

/** Asks for video files; answers the import request, or null when nothing was chosen. */
export async function pickVideoFiles(editor: BoardEditor, title: string): Promise<VideoImportRequest | null> {
  try {
    const chosen = await openDialog({ multiple: true, title, filters: [{ name: "Video", extensions: VIDEO_DIALOG_EXTENSIONS }] });
    if (!chosen || chosen.length === 0) return null;
    return { items: chosen.map((path) => ({ name: lastSegment(path), path })), ...canvasCentre(editor) };
  } catch (error) {
    console.error("video picker failed:", error);
    return null;
  }
}

/** The message key of a failed import. */
export function videoImportErrorKey(error: unknown): string {
  if (!(error instanceof VideoEmbedError)) return "vid.importFailed";
  if (error.code.endsWith("too-large")) return "vid.tooLarge";
  if (error.code.endsWith("board-budget")) return "vid.boardBudget";
  return "vid.unsupportedContainer";
}

const GRID_GAP = 16;

/** Lays nodes out in ⌈√n⌉ columns with their top-left corner at `at`. */
function layoutGrid(editor: BoardEditor, ids: string[], at: { x: number; y: number }): void {
  const cols = Math.ceil(Math.sqrt(ids.length));
  const nodes = ids.map((id) => editor.getNode(id)).filter((n) => n !== undefined);
  let y = at.y;
  for (let row = 0; row * cols < nodes.length; row++) {
    const line = nodes.slice(row * cols, row * cols + cols);
    let x = at.x;
    for (const n of line) {
      moveNodes(editor, [n.id], x - n.x, y - n.y);
      x += n.width + GRID_GAP;
    }
    y += Math.max(...line.map((n) => n.height)) + GRID_GAP;
  }
}

/**
 * Imports the request's files by the choice; answers the new node ids, or the message key of the first failure
 * (nothing after it is imported).
 */
export async function importVideoRequest(
  editor: BoardEditor,
  choice: VideoImportChoice,
  request: VideoImportRequest,
): Promise<{ ids: string[] } | { errorKey: string }> {
  const { x, y } = request.world;
  const ids: string[] = [];
  let failure: unknown = null;
  await editor.transactAsync(async () => {
    for (const item of request.items) {
      try {
        if (choice === "link") {
          const id = addFileLink(editor, x, y, item.path, item.name);
          const n = editor.getNode(id);
          if (n) moveNodes(editor, [id], -n.width / 2, -n.height / 2);
          ids.push(id);
        } else {
          const bytes = await readFile(item.path);
          ids.push(
            choice === "embed" ? await embedVideoBytes(editor, bytes, item.name, x, y) : await embedVideoRefBytes(editor, bytes, item.name, item.path, x, y),
          );
        }
      } catch (error) {
        failure = error;
        return;
      }
    }
    if (ids.length > 1) layoutGrid(editor, ids, request.world);
  });
  if (failure !== null || ids.length < request.items.length) {
    if (failure !== null) console.warn("[nookpane] video import failed:", failure);
    return { errorKey: videoImportErrorKey(failure) };
  }
  return { ids };
}
