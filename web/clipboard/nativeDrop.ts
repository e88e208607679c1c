// Drops from other programs, as the host reports them after the drag source let go: where on the board they land
// and which import each dropped thing goes to.

import type { Viewport } from "../board";
import { screenToWorld } from "../canvas/viewport";
import type { NativeDropPayload } from "../shell/commands";
import type { ImportKind } from "../app/video/importChoice";
import { isPsdFile } from "../canvas/media/designFiles";
import { isEmbeddableImagePath } from "../canvas/media/imageFormats";
import { isPdfPath } from "../canvas/media/pdfFormats";
import { isVideoPath } from "../canvas/media/videoFormats";
import type { CollectedImage } from "./dropParse";
import type { DropImport } from "./dropProgress";

export type { NativeDropPayload };

export type WorldPoint = { x: number; y: number };

/** A second drop this soon after the last is taken for the same drop reported again, and ignored. */
export const DROP_DEBOUNCE_MS = 450;

export interface SortedDrop {
  /** Boards, pictures and other files, placed at once. */
  place: string[];
  /** The one kind the import choice is asked about, with its files; the other kinds' files are not imported. */
  choice: { kind: ImportKind; paths: string[] } | null;
}

/**
 * Which dropped files are placed at once and which wait for the import choice. A PSD file is asked about
 * before it could count as a picture; the choice covers design files if any came, else PDFs, else videos.
 */
export function sortDroppedPaths(paths: readonly string[]): SortedDrop {
  const place: string[] = [];
  const lists: Record<ImportKind, string[]> = { psd: [], pdf: [], video: [] };
  for (const path of paths) {
    if (isPsdFile(path)) lists.psd.push(path);
    else if (isEmbeddableImagePath(path)) place.push(path);
    else if (isVideoPath(path)) lists.video.push(path);
    else if (isPdfPath(path)) lists.pdf.push(path);
    else place.push(path);
  }
  const kind = (["psd", "pdf", "video"] as const).find((k) => lists[k].length > 0);
  return { place, choice: kind ? { kind, paths: lists[kind] } : null };
}

export interface NativeDropDeps {
  now(): number;
  /** Places local files (boards, images, other files) at the point; answers how many images were embedded. */
  placePaths(paths: string[], at: WorldPoint): Promise<number>;
  /** Asks how dropped videos, PDFs or design files are to be imported. */
  offerImport(kind: ImportKind, paths: string[], at: WorldPoint): void;
  /** Shows the progress of loading from the web, with its Cancel. */
  startImport(): DropImport;
  /** Loads one of the dropped addresses (`all`) as a picture; nothing when it is none or the import was cancelled. */
  loadUrl(url: string, all: string[], options: { shouldAbort(): boolean; token: string }): Promise<CollectedImage | null>;
  /** Embeds a loaded picture at the point and selects it. */
  placeImage(image: CollectedImage, at: WorldPoint): Promise<void>;
  toWorld(x: number, y: number): WorldPoint;
  unsupported(): void;
}

/** The board point under a drop point given in device pixels of the window. */
export function nativeDropToWorld(
  x: number,
  y: number,
  pixelRatio: number,
  canvasHost: { left: number; top: number },
  viewport: Viewport,
): WorldPoint {
  const ratio = pixelRatio > 0 ? pixelRatio : 1;
  return screenToWorld(x / ratio - canvasHost.left, y / ratio - canvasHost.top, viewport);
}

const fileKey = (path: string) => (path.split(/[\\/]/).filter(Boolean).pop() ?? path).toLowerCase();

export function createNativeDropHandler(deps: NativeDropDeps): (drop: NativeDropPayload) => Promise<void> {
  let lastDropAt = -Infinity;
  return async (drop) => {
    const paths = Array.isArray(drop.paths) ? drop.paths.filter((p) => typeof p === "string" && p) : [];
    const imagePaths = Array.isArray(drop.imagePaths) ? drop.imagePaths.filter((p) => typeof p === "string" && p) : [];
    const urls = Array.isArray(drop.urls) ? drop.urls.filter((u) => typeof u === "string" && u) : [];
    if (paths.length + imagePaths.length + urls.length === 0) {
      deps.unsupported();
      return;
    }
    const now = deps.now();
    if (now - lastDropAt < DROP_DEBOUNCE_MS) return;
    lastDropAt = now;
    const at = deps.toWorld(Number(drop.x) || 0, Number(drop.y) || 0);

    // A file the source also sent as image data is placed once, from the file.
    const seen = new Set(paths.map(fileKey));
    const files = [...imagePaths.filter((p) => !seen.has(fileKey(p))), ...paths];
    const { place, choice } = sortDroppedPaths(files);
    let embedded = 0;
    if (place.length) embedded = await deps.placePaths(place, at);
    if (choice) deps.offerImport(choice.kind, choice.paths, at);
    if (embedded > 0 || place.length > 0 || choice) return;
    const load = deps.startImport();
    try {
      for (const [i, url] of urls.entries()) {
        if (load.cancelled()) break;
        load.progress(i, urls.length);
        const image = await deps.loadUrl(url, urls, { shouldAbort: load.cancelled, token: load.token });
        // A picture that arrives after Cancel is not placed.
        if (!image || load.cancelled()) continue;
        await deps.placeImage(image, at);
        embedded = 1;
        break;
      }
    } catch (error) {
      console.warn("drop url embed failed:", error);
    }
    const failed = embedded === 0 && !load.cancelled();
    // A drop that gave nothing does not hold back the next try.
    if (failed) lastDropAt = -Infinity;
    load.finish(embedded, failed);
  };
}
