// Reads a board file that is not open, only to draw it (thumbnails, batch export). A large board is read
// through the host's index and only the pictures the drawing asks for are fetched, so a board of gigabytes
// never has to fit in the page; smaller ones are unpacked off the page's thread.

import { boardZipAsset, boardZipIndex, desktopHost, readFileHead, readLocalFileOrNull } from "../../board/fileHost";
import { CONTAINER_MAGIC, EncryptedBoardError } from "../../board/encryption";
import { startsWithContainerMagic } from "../../board/workspace";
import { LAZY_OPEN_THRESHOLD, unzipInWorker } from "../../board/files";
import type { BoardMeta, BoardNode, Scene } from "../../board/types";
import type { ImageSource } from "../../canvas/export/pictures";
import { mimeFromExt } from "../../canvas/media/imageFormats";

export interface BoardToDraw {
  scene: Scene;
  meta: BoardMeta;
  imageSource(assetId: string): Promise<ImageSource | null>;
}

/** Thrown when the file's bytes cannot be read at all. */
export class UnreadableBoardError extends Error {
  constructor(readonly path: string) {
    super("无法读取文件");
    this.name = "UnreadableBoardError";
  }
}

/** The scene's nodes that are records; anything else in a foreign file is left out of the drawing. */
export function drawableNodes(scene: Scene | null | undefined): BoardNode[] {
  const nodes: unknown = scene?.nodes;
  return Array.isArray(nodes) ? nodes.filter((n): n is BoardNode => !!n && typeof n === "object" && typeof (n as BoardNode).type === "string") : [];
}

const source = (bytes: Uint8Array | null | undefined, ext: string): ImageSource | null =>
  bytes && bytes.length > 0 ? { bytes, ext, mimeType: mimeFromExt(ext) } : null;

async function sizeOf(path: string): Promise<number> {
  try {
    return (await desktopHost().stat(path)).size;
  } catch {
    return 0;
  }
}

/**
 * The board's scene, metadata and pictures. An encrypted board throws `EncryptedBoardError` without being read;
 * a file that cannot be read throws `UnreadableBoardError`; a damaged package throws the reader's error.
 */
export async function readBoardToDraw(path: string): Promise<BoardToDraw> {
  if (startsWithContainerMagic(await readFileHead(path, CONTAINER_MAGIC.length))) throw new EncryptedBoardError();
  if ((await sizeOf(path)) >= LAZY_OPEN_THRESHOLD) {
    const index = await boardZipIndex(path);
    const byId = new Map<string, { name: string; ext: string }>();
    for (const a of index.assets) if (!byId.has(a.id)) byId.set(a.id, a);
    return {
      scene: JSON.parse(index.scene) as Scene,
      meta: JSON.parse(index.meta) as BoardMeta,
      imageSource: async (id) => {
        const asset = byId.get(id);
        if (!asset) return null;
        return source(await boardZipAsset(path, asset.name).catch(() => null), asset.ext);
      },
    };
  }
  const bytes = await readLocalFileOrNull(path);
  if (!bytes) throw new UnreadableBoardError(path);
  if (startsWithContainerMagic(bytes)) throw new EncryptedBoardError();
  const doc = await unzipInWorker(bytes);
  return {
    scene: doc.scene,
    meta: doc.meta,
    imageSource: async (id) => source(doc.assets.get(id), doc.assetExt.get(id) ?? ""),
  };
}
