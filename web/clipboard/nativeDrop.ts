// Drops from other programs, as the host reports them after the drag source let go: where on the board they land
// and which import each dropped thing goes to.

import type { Viewport } from "../board";
import { screenToWorld } from "../canvas/viewport";
import type { NativeDropPayload } from "../shell/commands";
import { VIDEO_DIALOG_EXTENSIONS } from "../app/video/videoImportFlow";

export type { NativeDropPayload };

export type WorldPoint = { x: number; y: number };

/** A second drop this soon after the last is taken for the same drop reported again, and ignored. */
export const DROP_DEBOUNCE_MS = 450;

const isVideo = (path: string) => VIDEO_DIALOG_EXTENSIONS.some((ext) => path.toLowerCase().endsWith("." + ext));

export interface NativeDropDeps {
  now(): number;
  /** Places local files (boards, images, other files) at the point; answers how many images were embedded. */
  placePaths(paths: string[], at: WorldPoint): Promise<number>;
  /** Asks how dropped videos are to be imported. */
  offerVideos(paths: string[], at: WorldPoint): void;
  /** Loads an address as an image and places it; answers whether it did. */
  placeUrl(url: string, at: WorldPoint): Promise<boolean>;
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
    const videos = files.filter(isVideo);
    const others = files.filter((p) => !isVideo(p));
    let embedded = 0;
    if (others.length) embedded = await deps.placePaths(others, at);
    if (videos.length) deps.offerVideos(videos, at);
    if (embedded > 0 || others.length > 0 || videos.length > 0) return;
    for (const url of urls) {
      if (await deps.placeUrl(url, at)) return;
    }
    deps.unsupported();
  };
}
