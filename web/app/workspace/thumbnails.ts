// Thumbnails of board files: made once per file version (path, modification time and size), kept as PNG files
// in the profile so a later start reads a small picture instead of unpacking the board, and handed to the
// page as object addresses. Every failure answers null; nothing here rejects.

import { desktopHost, isDesktop, writeFileReplacing } from "../../board/fileHost";
import { sha256Hex } from "../../board/hash";
import { worldBounds } from "../../board/geometry";
import { workspaceEntryFor, type WorkspaceEntry } from "../../board/workspace";
import { lastPathComponent } from "../../board/boardPaths";
import type { renderNodesToPng } from "../../canvas/export/render";
import { appDataDir } from "../../shell/path";
import { drawableNodes, readBoardToDraw } from "./boardReader";

export const THUMB_FOLDER = "workspace-thumbs";
export const THUMB_MAX_EDGE = 960;

export interface ThumbnailDeps {
  /** The profile folder under which the thumbnail folder lives. */
  appDataDir(): Promise<string>;
  render: typeof renderNodesToPng;
  readBoard: typeof readBoardToDraw;
  toUrl(png: Uint8Array): string;
}

const defaultDeps: ThumbnailDeps = {
  appDataDir,
  // The renderer brings the canvas's drawing code, which a thumbnail read back from the profile never needs.
  render: async (...args) => (await import("../../canvas/export/render")).renderNodesToPng(...args),
  readBoard: readBoardToDraw,
  toUrl: (png) => URL.createObjectURL(new Blob([png as BlobPart], { type: "image/png" })),
};

let deps = defaultDeps;

/** Tests put their own renderer and folder in place; null puts the page's back. */
export function setThumbnailDeps(next: Partial<ThumbnailDeps> | null): void {
  deps = next ? { ...defaultDeps, ...next } : defaultDeps;
  thumbFolder = null;
}

export function thumbnailKey(entry: Pick<WorkspaceEntry, "path" | "modifiedMs" | "size">): string {
  return `v3|${entry.path}|${entry.modifiedMs}|${entry.size}`;
}

/** The drawing scale that brings the board's longest side to the thumbnail's edge, within 0.05 to 2. */
export function thumbnailScale(width: number, height: number): number {
  return Math.min(2, Math.max(0.05, THUMB_MAX_EDGE / Math.max(1, width, height)));
}

const thumbs = new Map<string, Promise<string | null>>();
const made = new Map<string, string>();

/**
 * Forgets pending and failed thumbnails so they are tried again. A finished one stays: its key already holds
 * the file's version, and handing out a fresh object address for the same picture on every rescan would only
 * pile up addresses that rows still show.
 */
export function clearWorkspaceThumbs(): void {
  thumbs.clear();
  for (const [key, url] of made) thumbs.set(key, Promise.resolve(url));
}

// The folder is looked up and made once per page; a failure is tried again by the next thumbnail.
let thumbFolder: Promise<string> | null = null;
function thumbnailFolder(): Promise<string> {
  thumbFolder ??= (async () => {
    const folder = (await deps.appDataDir()).replace(/[\\/]+$/, "") + "/" + THUMB_FOLDER;
    const host = desktopHost();
    if (!(await host.exists(folder))) await host.mkdir(folder, true);
    return folder;
  })();
  thumbFolder.catch(() => (thumbFolder = null));
  return thumbFolder;
}

async function cacheFile(key: string): Promise<string | null> {
  try {
    return `${await thumbnailFolder()}/${sha256Hex(key)}.png`;
  } catch {
    return null;
  }
}

async function readCached(file: string): Promise<Uint8Array | null> {
  try {
    const bytes = await desktopHost().readFile(file);
    return bytes.length > 0 ? bytes : null;
  } catch {
    return null;
  }
}

// Boards are unpacked and drawn one at a time: a folder of large boards scrolled into view at once would
// otherwise hold all of them in memory together.
let drawing: Promise<unknown> = Promise.resolve();
function oneAtATime<T>(job: () => Promise<T>): Promise<T> {
  const turn = drawing.then(job, job);
  drawing = turn.catch(() => undefined);
  return turn;
}

async function makeThumbnail(entry: WorkspaceEntry, key: string): Promise<string | null> {
  const file = await cacheFile(key);
  const cached = file ? await readCached(file) : null;
  if (cached) return deps.toUrl(cached);
  const png = await oneAtATime(() => drawThumbnail(entry));
  if (!png) return null;
  if (file) await writeFileReplacing(file, png).catch(() => undefined);
  return deps.toUrl(png);
}

async function drawThumbnail(entry: WorkspaceEntry): Promise<Uint8Array | null> {
  const board = await deps.readBoard(entry.path);
  const nodes = drawableNodes(board.scene);
  const bounds = worldBounds(nodes);
  if (!bounds) return null;
  const scale = thumbnailScale(bounds.maxX - bounds.minX, bounds.maxY - bounds.minY);
  const rendered = await deps.render(nodes, scale, {
    includeBackground: true,
    background: board.meta?.background,
    padWorld: 0,
    maxEdge: THUMB_MAX_EDGE,
    getImageSource: board.imageSource,
  });
  return new Uint8Array(await rendered.blob.arrayBuffer());
}

/** The entry's thumbnail as an object address, or null (encrypted, empty, unreadable, outside the desktop). */
export function workspaceThumbnail(entry: WorkspaceEntry): Promise<string | null> {
  if (entry.locked || !isDesktop()) return Promise.resolve(null);
  const key = thumbnailKey(entry);
  const known = thumbs.get(key);
  if (known) return known;
  const pending = makeThumbnail(entry, key).then(
    (url) => {
      if (url) made.set(key, url);
      return url;
    },
    () => null,
  );
  thumbs.set(key, pending);
  return pending;
}

/** The thumbnail of one board file, by its path. */
export async function boardFileThumbnail(path: string): Promise<string | null> {
  try {
    if (!path || path.startsWith("blob:") || !isDesktop()) return null;
    const entry = await workspaceEntryFor(desktopHost(), path, lastPathComponent(path));
    return await workspaceThumbnail(entry);
  } catch {
    return null;
  }
}
