// Where export finds a picture's bytes: the window's asset store (which also reads a lazily opened board's
// file on demand), else the open board's document.

import type { BoardDoc } from "../../board/package";
import { assetExt, loadAssetBytes } from "../media/assetStore";
import { mimeFromExt } from "../media/imageFormats";
import type { ImageSource } from "./pictures";

export async function exportAssetSource(assetId: string, doc: BoardDoc | null | undefined): Promise<ImageSource | null> {
  const bytes = (await loadAssetBytes(assetId)) ?? doc?.assets.get(assetId);
  if (!bytes || bytes.length === 0) return null;
  const ext = assetExt(assetId) ?? doc?.assetExt.get(assetId) ?? "";
  return { bytes, ext, mimeType: mimeFromExt(ext) };
}
