// Drops from other programs, as the host reports them after the drag source let go: the largest picture the
// dropped web addresses lead to, else the pictures and files themselves, else pictures loaded from the addresses.

import type { Viewport } from "../board";
import { screenToWorld } from "../canvas/viewport";
import type { NativeDropPayload } from "../shell/commands";
import { isPsdFile } from "../canvas/media/designFiles";
import { isEmbeddableImagePath } from "../canvas/media/imageFormats";
import { type CollectedImage, isLikelyImageUrl, normalizeDropUrl } from "./dropParse";
import type { DropImport, DropImports } from "./dropProgress";
import type { DropFetchOptions } from "./dropWebImages";
import {
  type DropBoard,
  type DropGate,
  type DropRun,
  type WorldPoint,
  classifyDroppedPath,
  embedDroppedImage,
  endDropImport,
  newDropRun,
} from "./dropImport";

export type { NativeDropPayload };

/** The web loaders a native drop uses; the real ones fetch through the host. */
export interface DropWeb {
  imageUrlsFromPage(pageUrl: string, options: DropFetchOptions & { referer?: string }): Promise<string[]>;
  fetchSharperPinBoardImage(
    urls: string[],
    currentSize: number,
    referer: string,
    options: DropFetchOptions & { preferGif?: boolean; currentIsGif?: boolean },
  ): Promise<CollectedImage | null>;
  loadDroppedUrlAsImage(url: string, referer?: string, options?: DropFetchOptions): Promise<CollectedImage | null>;
  pinBoardReferer(urls: string[]): string | null;
  readonly pinBoardRefererUrl: string;
}

export interface NativeDropDeps {
  gate: DropGate;
  imports: DropImports;
  board: DropBoard;
  web(): Promise<DropWeb>;
  /** A file's size in bytes; throws when it cannot be looked up. */
  fileSize(path: string): Promise<number>;
  /** The board point under a window point in device pixels, and that point in CSS pixels of the page. */
  toWorld(x: number, y: number): WorldPoint;
  toScreen(x: number, y: number): WorldPoint;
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

const strings = (list: unknown): string[] => (Array.isArray(list) ? list.filter((p): p is string => typeof p === "string" && p !== "") : []);
const keyOf = (path: string) => (path.split(/[\\/]/).pop() ?? "").toLowerCase();
const endsGif = (text: string) => /\.gif(\?|$)/i.test(text);
const originOf = (address: string): string | undefined => {
  try {
    return `${new URL(address).origin}/`;
  } catch {
    return undefined;
  }
};

/**
 * The largest variant of a pin-board picture the drop names, embedded, when it beats the largest dropped picture
 * file; a page address first stands for the picture the page names. "cancelled" when Cancel came meanwhile.
 */
async function embedFullSize(
  deps: NativeDropDeps,
  run: DropRun,
  load: DropImport,
  drop: { paths: string[]; imagePaths: string[]; urls: string[] },
): Promise<boolean | "cancelled"> {
  const files = [...drop.imagePaths, ...drop.paths];
  const sizes = await Promise.all(files.filter(isEmbeddableImagePath).map((p) => deps.fileSize(p).catch(() => 0)));
  const largest = Math.max(0, ...sizes);
  let addresses = drop.urls.map(normalizeDropUrl).filter(Boolean);
  const web = await deps.web();
  const options = { shouldAbort: load.cancelled, token: load.token };
  if (addresses.length && !addresses.some(isLikelyImageUrl)) {
    const found = await web.imageUrlsFromPage(addresses[0], { ...options, referer: originOf(addresses[0]) });
    if (load.cancelled()) return "cancelled";
    if (found.length) addresses = found;
  }
  const currentIsGif = files.some(endsGif);
  const preferGif = currentIsGif || addresses.some(endsGif);
  const image = await web.fetchSharperPinBoardImage(addresses, largest, web.pinBoardRefererUrl, { ...options, preferGif, currentIsGif });
  if (load.cancelled()) return "cancelled";
  if (!image) return false;
  await embedDroppedImage(deps.board, run, image.bytes, image.name);
  return true;
}

export function createNativeDropHandler(deps: NativeDropDeps): (drop: NativeDropPayload) => Promise<void> {
  return async (payload) => {
    if (!deps.gate.open()) return;
    const drop = { paths: strings(payload.paths), imagePaths: strings(payload.imagePaths), urls: strings(payload.urls) };
    if (drop.paths.length + drop.imagePaths.length + drop.urls.length === 0) {
      deps.imports.unsupported();
      return;
    }
    deps.gate.accept();
    const x = Number(payload.x) || 0;
    const y = Number(payload.y) || 0;
    const load = deps.imports.start();
    try {
      const run = newDropRun(deps.toWorld(x, y));
      const { board } = deps;
      let fullSize: boolean | "cancelled" = false;
      try {
        fullSize = await embedFullSize(deps, run, load, drop);
      } catch (error) {
        console.warn("pin-board full-size fetch failed:", error);
      }
      if (fullSize === "cancelled") {
        endDropImport(board, run, load, deps.toScreen(x, y));
        return;
      }

      if (!fullSize) {
        // The host's copy of a picture and the dropped file of the same name are one picture.
        const handled = new Set<string>();
        for (const path of [...drop.imagePaths, ...drop.paths.filter(isEmbeddableImagePath)]) {
          if (load.cancelled()) break;
          if (!isEmbeddableImagePath(path) && !isPsdFile(path)) continue;
          const key = keyOf(path);
          if (key && handled.has(key)) continue;
          handled.add(key);
          try {
            await classifyDroppedPath(board, run, path);
          } catch (error) {
            console.warn("OLE image embed failed:", error);
          }
        }
      }
      for (const path of drop.paths.filter((p) => !isEmbeddableImagePath(p) || isPsdFile(p))) {
        if (load.cancelled()) break;
        try {
          await classifyDroppedPath(board, run, path, undefined, true);
        } catch (error) {
          console.warn("OLE path embed failed:", error);
        }
      }

      if (run.counts.embedded === 0 && !load.cancelled() && drop.urls.length) {
        const web = await deps.web();
        const referer = web.pinBoardReferer(drop.urls) ?? originOf(drop.urls.find((u) => /^https?:\/\//i.test(u)) ?? "");
        for (const url of drop.urls) {
          if (load.cancelled()) break;
          try {
            const image = await web.loadDroppedUrlAsImage(url, referer, { shouldAbort: load.cancelled, token: load.token });
            // A picture that arrives after Cancel is not placed.
            if (image && !load.cancelled()) await embedDroppedImage(board, run, image.bytes, image.name);
          } catch (error) {
            console.warn("OLE url embed failed:", error);
          }
        }
      }

      if (!endDropImport(board, run, load, deps.toScreen(x, y))) {
        // A drop that gave nothing does not hold back the next try.
        deps.gate.release();
        load.finish(0, true);
      }
    } catch (error) {
      console.warn("OLE drop handling failed:", error);
      load.finish(0, true);
    }
  };
}
