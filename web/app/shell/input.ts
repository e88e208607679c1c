// What the board shell does with tools, paste sources, web addresses and view commands, as plain functions so
// the rules can be read and tested apart from React.

import type { BoardEditor, Viewport } from "../../board";
import { selectionWorldBounds } from "../../board/ops/selection";
import { fitViewport, nearestInDirection, zoomAt, type Direction } from "../../canvas/viewport";

/** The room left around the selection when the view is fitted to it. */
export const FOCUS_MARGIN = 64;

/** Pans and zooms so the selection fills the view less the margin; nothing without a selection. */
export function focusSelection(editor: BoardEditor, view: { w: number; h: number }): void {
  const bounds = selectionWorldBounds(editor);
  if (bounds) editor.setViewport(fitViewport(bounds, view.w, view.h, FOCUS_MARGIN));
}

/** Keeps the zoom and puts a board point in the middle of the view. */
function centreOnPoint(editor: BoardEditor, x: number, y: number, view: { w: number; h: number }): void {
  const { zoom } = editor.getMeta().viewport;
  editor.setViewport({ x: view.w / 2 - x * zoom, y: view.h / 2 - y * zoom, zoom });
}

/** Keeps the zoom and puts the node's centre in the middle of the view; nothing for a node that is gone. */
export function centreOnNode(editor: BoardEditor, id: string, view: { w: number; h: number }): void {
  const node = editor.getNode(id);
  if (node) centreOnPoint(editor, node.x + node.width / 2, node.y + node.height / 2, view);
}

/** The outline's jump: the selection's centre in the middle of the view at the same zoom; nothing without one. */
export function centreOnSelection(editor: BoardEditor, view: { w: number; h: number }): void {
  const b = selectionWorldBounds(editor);
  if (b) centreOnPoint(editor, (b.minX + b.maxX) / 2, (b.minY + b.maxY) / 2, view);
}

/** Selects the neighbour of the first selected node in a direction, alone, and centres the view on it. */
export function arrowSwitch(editor: BoardEditor, direction: Direction, view: { w: number; h: number }): void {
  const first = editor.getSelection()[0];
  const current = first ? editor.getNode(first) : undefined;
  if (!current) return;
  const next = nearestInDirection(editor.getScene().nodes, current, direction);
  if (!next) return;
  editor.setSelection([next.id]);
  centreOnNode(editor, next.id, view);
}

/** Tools that stay after use; every other tool places one thing and hands back to "select". */
const LASTING_TOOLS = new Set(["pen", "highlighter", "eraser", "precisionEraser"]);

export function isInkTool(tool: string): tool is "pen" | "highlighter" {
  return tool === "pen" || tool === "highlighter";
}

export function toolAfterUse(tool: string): string {
  return LASTING_TOOLS.has(tool) ? tool : "select";
}

export type PastePosition = { x: number; y: number } | null;
export type PasteSource = ((at: PastePosition) => Promise<boolean> | boolean) | undefined;

/**
 * Tries the outside sources in order (files, image, outside text); the first that takes the paste ends it, and
 * one that throws counts as declining. Then the internal clipboard, and plain text when that pasted nothing.
 */
export async function runPaste(
  at: PastePosition,
  sources: { osFiles?: PasteSource; osImage?: PasteSource; externalText?: PasteSource },
  pasteInternal: (at: PastePosition) => readonly string[],
  plainText?: PasteSource,
): Promise<"os" | "internal" | "text" | "none"> {
  for (const source of [sources.osFiles, sources.osImage, sources.externalText]) {
    if (!source) continue;
    try {
      if ((await source(at)) === true) return "os";
    } catch {
      // A source that fails has not pasted; the next one gets its turn.
    }
  }
  if (pasteInternal(at).length > 0) return "internal";
  if (plainText) {
    try {
      if ((await plainText(at)) === true) return "text";
    } catch {
      return "none";
    }
  }
  return "none";
}

/**
 * The address of a remote web card: trimmed, "https://" put in front when no web scheme is there. Null when
 * the result is not a web address with a host.
 */
export function normalizeWebAddress(text: string): string | null {
  const trimmed = text.trim();
  if (!trimmed) return null;
  const withScheme = /^https?:\/\//i.test(trimmed) ? trimmed : `https://${trimmed}`;
  // A blank anywhere cannot be part of an address; URL() would quietly encode it in the path.
  if (/\s/.test(withScheme)) return null;
  try {
    const url = new URL(withScheme);
    if ((url.protocol !== "http:" && url.protocol !== "https:") || !url.hostname) return null;
    return withScheme;
  } catch {
    return null;
  }
}

/** One wheel step of zoom over a web card, about the point under the cursor. */
export function wheelZoomAt(v: Viewport, sx: number, sy: number, deltaY: number): Viewport {
  return zoomAt(v, sx, sy, v.zoom * (deltaY < 0 ? 1.1 : 1 / 1.1));
}
