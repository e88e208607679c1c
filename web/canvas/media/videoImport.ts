// Video import: checked bytes become a video node, embedded (the bytes join the board's assets) or referenced
// (the board keeps the path and a poster, the file stays where it is).

import { type BoardEditor, addVideo } from "../../board";
import { assetBytes, storeAssetBytes } from "./assetStore";
import { newAssetId } from "./imageImport";
import { checkVideoImport } from "./videoFormats";
import { probeVideoAndCapturePoster } from "./videoProbe";

/**
 * Embedded video bytes of the board: each asset counted once however many nodes show it. Assets of a lazily
 * opened board that have not been read yet are not in the store and so not counted.
 */
export function boardVideoBytes(editor: BoardEditor): number {
  const ids = new Set<string>();
  for (const n of editor.getScene().nodes) if (n.type === "video" && typeof n.props.assetId === "string") ids.add(n.props.assetId);
  let total = 0;
  for (const id of ids) total += assetBytes(id)?.length ?? 0;
  return total;
}

/** A node's size for a video: fitted into `maxSide`, never enlarged, at least 120 × 80. */
export function videoNodeSize(width: number, height: number, maxSide: number): { width: number; height: number } {
  const scale = Math.min(1, maxSide / Math.max(width, height, 1));
  return { width: Math.max(120, Math.round(width * scale)), height: Math.max(80, Math.round(height * scale)) };
}

async function addVideoNode(
  editor: BoardEditor,
  bytes: Uint8Array,
  fileName: string,
  srcPath: string | null,
  x: number,
  y: number,
  maxSide: number,
): Promise<string> {
  const { ext, mimeType } = checkVideoImport(bytes, fileName, srcPath === null, boardVideoBytes(editor));
  const probe = await probeVideoAndCapturePoster(bytes, mimeType);
  const assetId = newAssetId("vid");
  if (srcPath === null) storeAssetBytes(assetId, bytes, ext);
  let posterAssetId: string | undefined;
  if (probe.poster) {
    posterAssetId = newAssetId("img");
    storeAssetBytes(posterAssetId, probe.poster, ".png");
  }
  const { width, height } = videoNodeSize(probe.width, probe.height, maxSide);
  return addVideo(editor, x - width / 2, y - height / 2, assetId, mimeType, width, height, {
    pixelWidth: probe.width,
    pixelHeight: probe.height,
    posterAssetId,
    duration: probe.duration,
    ...(srcPath !== null ? { srcPath } : {}),
  });
}

/** Adds an embedded video node centred at (x, y); answers its id. */
export function embedVideoBytes(editor: BoardEditor, bytes: Uint8Array, fileName: string, x: number, y: number, maxSide = 640): Promise<string> {
  return addVideoNode(editor, bytes, fileName, null, x, y, maxSide);
}

/** Adds a node that plays the file at `srcPath`; the bytes are only probed. */
export function embedVideoRefBytes(
  editor: BoardEditor,
  bytes: Uint8Array,
  fileName: string,
  srcPath: string,
  x: number,
  y: number,
  maxSide = 640,
): Promise<string> {
  return addVideoNode(editor, bytes, fileName, srcPath, x, y, maxSide);
}
