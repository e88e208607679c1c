// The import choice for videos, PDFs and design files: the video picker that asks it, and what follows the
// answer — each file embedded, referenced in place or linked at the request's point, in one undo step, stopping
// at the first that fails.

import type { BoardEditor } from "../../board";
import { arrangeInGrid } from "../../board/ops/grid";
import { lastSegment } from "../../board/kinds/paths";
import { PdfEmbedError } from "../../canvas/media/pdfFormats";
import { VideoEmbedError } from "../../canvas/media/videoFormats";
import { open as openDialog } from "../../shell/dialog";
import { readFile } from "../../shell/fs";

export type VideoImportChoice = "embed" | "ref" | "link";
export type ImportKind = "video" | "pdf" | "psd";

export interface VideoImportRequest {
  items: { name: string; path: string }[];
  /** Absent means videos. */
  kind?: ImportKind;
  world: { x: number; y: number };
  screen: { x: number; y: number };
}

export const VIDEO_DIALOG_EXTENSIONS = ["mp4", "m4v", "mov", "webm"];

/** The message group whose texts the choice shows for files of this kind. */
export function importMessageGroup(kind: ImportKind | undefined): "vid" | "pdf" | "psd" {
  return kind === "pdf" ? "pdf" : kind === "psd" ? "psd" : "vid";
}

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

/** The message key of a failed import: a refusal by its code, anything else as the kind's failure. */
export function importErrorKey(kind: ImportKind | undefined, error: unknown): string {
  const group = importMessageGroup(kind);
  if (!(error instanceof VideoEmbedError || error instanceof PdfEmbedError)) return `${group}.importFailed`;
  const { code } = error;
  if (code.endsWith("too-large")) return `${group}.tooLarge`;
  if (code.endsWith("board-budget")) return `${group}.boardBudget`;
  return group === "pdf" ? "pdf.unreadable" : group === "vid" ? "vid.unsupportedContainer" : "psd.importFailed";
}

/** The status line after a successful import, in the program's fixed English. */
export function importStatus(kind: ImportKind | undefined, choice: VideoImportChoice, count: number): string {
  if (choice === "link") return `linked ${count}`;
  const what = kind === "pdf" ? "pdf(s)" : kind === "psd" ? "design file(s)" : "video(s)";
  return `${choice === "embed" ? "embedded" : "referenced"} ${count} ${what}`;
}

async function importOne(editor: BoardEditor, kind: ImportKind, choice: VideoImportChoice, item: { name: string; path: string }, at: { x: number; y: number }): Promise<string> {
  const { x, y } = at;
  if (choice === "link" || (kind === "psd" && choice === "ref")) {
    const { addFileLinkWithIcon } = await import("../../canvas/media/fileLinks");
    return addFileLinkWithIcon(editor, item.path, x, y);
  }
  const bytes = await readFile(item.path);
  switch (kind) {
    case "psd": {
      const { embedImageBytes } = await import("../../canvas/media/imageImport");
      return embedImageBytes(editor, bytes, item.name, x, y);
    }
    case "pdf": {
      const { embedPdfBytes, embedPdfRefBytes } = await import("../../canvas/media/pdfImport");
      return choice === "embed" ? embedPdfBytes(editor, bytes, item.name, x, y) : embedPdfRefBytes(editor, bytes, item.name, item.path, x, y);
    }
    case "video": {
      const { embedVideoBytes, embedVideoRefBytes } = await import("../../canvas/media/videoImport");
      return choice === "embed" ? embedVideoBytes(editor, bytes, item.name, x, y) : embedVideoRefBytes(editor, bytes, item.name, item.path, x, y);
    }
  }
}

/**
 * Imports the request's files by the choice; answers the new node ids with the status line, or the message key
 * of the first failure (nothing after it is imported; what came before stays, in the same undo step).
 */
export async function importPendingFiles(
  editor: BoardEditor,
  choice: VideoImportChoice,
  request: VideoImportRequest,
): Promise<{ ids: string[]; status: string } | { errorKey: string }> {
  const kind = request.kind ?? "video";
  const ids: string[] = [];
  let failure: unknown = null;
  await editor.transactAsync(async () => {
    for (const item of request.items) {
      try {
        ids.push(await importOne(editor, kind, choice, item, request.world));
      } catch (error) {
        failure = error;
        return;
      }
    }
    if (ids.length > 1) arrangeInGrid(editor, ids, request.world, "topLeft");
  });
  if (failure !== null || ids.length < request.items.length) {
    if (failure !== null) console.warn(`[nookpane] ${kind} import failed:`, failure);
    return { errorKey: importErrorKey(kind, failure) };
  }
  return { ids, status: importStatus(kind, choice, ids.length) };
}
