// The source-path list of videos, PDFs, file links and nested boards: the first path that exists is opened,
// so the order is what the user arranges here.

import type { EditorPort } from "../../board/editor/port";
import { getBoardFolder, isAbsolutePath, nodePaths, primaryPath, relativePath } from "../../board/links";
import type { BoardNode } from "../../board/types";
import { kindDisplay } from "../../canvas/kindDisplay";
import { media } from "../../canvas/media/hooks";
import { writeProps } from "./writes";

export { nodePaths };

/** Blank entries and repeats dropped; the first occurrence stays where it is. */
export function cleanPaths(list: readonly string[]): string[] {
  const out: string[] = [];
  for (const p of list) if (p.trim() !== "" && !out.includes(p)) out.push(p);
  return out;
}

export function promotePath(list: readonly string[], index: number): string[] {
  if (index <= 0 || index >= list.length) return [...list];
  return [list[index], ...list.slice(0, index), ...list.slice(index + 1)];
}

export function removePath(list: readonly string[], index: number): string[] {
  return list.length <= 1 ? [...list] : list.filter((_, i) => i !== index);
}

/** A path already listed moves to the front; a new one goes to the end. */
export function addPath(list: readonly string[], path: string): string[] {
  const i = list.indexOf(path);
  return i >= 0 ? promotePath(list, i) : [...list, path];
}

function keysOf(node: BoardNode): { list: string; one: string } | null {
  if (node.type === "video" || node.type === "pdf") return { list: "srcPaths", one: "srcPath" };
  if (node.type === "fileLink" || node.type === "nestedBoard") return { list: "paths", one: "path" };
  return null;
}

/** Writes the list and the single preferred path; an empty list writes nothing. */
export function writePaths(editor: EditorPort, node: BoardNode, list: readonly string[]): void {
  const keys = keysOf(node);
  const clean = cleanPaths(list);
  if (!keys || !clean.length) return;
  const preferred = primaryPath(clean);
  writeProps(editor, [node.id], preferred ? { [keys.list]: clean, [keys.one]: preferred } : { [keys.list]: clean });
  // What was loaded came from the old paths; the next draw reads the new ones.
  const held = kindDisplay(node.type).heldMedia(node);
  held?.drop(media(), held.assetId);
}

/** Why every path is stored absolute, when it is: the board is unsaved, or a path lies outside its folder. */
export function absoluteHint(list: readonly string[]): "sel.sourcePathNeedSave" | "sel.sourcePathCrossDrive" | null {
  if (!list.length || !list.every((p) => isAbsolutePath(p))) return null;
  const folder = getBoardFolder();
  if (folder && list.some((p) => relativePath(folder, p) === null)) return "sel.sourcePathCrossDrive";
  return "sel.sourcePathNeedSave";
}
