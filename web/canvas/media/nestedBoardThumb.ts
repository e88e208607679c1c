// The small picture a nested-board card shows of the board file it stands for: the whole board drawn offscreen
// and fitted into a square of the canvas colour, stored as an asset of the board that holds the card.

import type { EditorPort } from "../../board/editor/port";
import { normalizeBackground } from "../../board/model";
import { addNestedBoard } from "../../board/ops/create";
import { drawableNodes, readBoardToDraw } from "../../app/workspace/boardReader";
import { getChromePalette } from "../colors";
import { newCanvas, renderNodesToPng } from "../export/render";
import { storeAssetBytes } from "./assetStore";
import { newAssetId } from "./imageImport";

export const NESTED_THUMB_SIDE = 96;

/** Where a picture of that size sits when fitted into the square: whole pixels, centred, at least 1 wide. */
export function fitIntoSquare(width: number, height: number, side = NESTED_THUMB_SIDE): { x: number; y: number; w: number; h: number } {
  const scale = Math.min(side / width, side / height);
  const w = Math.max(1, Math.round(width * scale));
  const h = Math.max(1, Math.round(height * scale));
  return { x: Math.floor((side - w) / 2), y: Math.floor((side - h) / 2), w, h };
}

function toPng(canvas: HTMLCanvasElement): Promise<Blob | null> {
  return new Promise((resolve) => canvas.toBlob((blob) => resolve(blob), "image/png"));
}

async function fitted(png: Blob, width: number, height: number): Promise<Blob> {
  const canvas = newCanvas(NESTED_THUMB_SIDE, NESTED_THUMB_SIDE);
  const ctx = canvas?.getContext("2d");
  if (!canvas || !ctx) return png;
  const picture = await createImageBitmap(png);
  try {
    ctx.fillStyle = getChromePalette().canvas;
    ctx.fillRect(0, 0, NESTED_THUMB_SIDE, NESTED_THUMB_SIDE);
    ctx.imageSmoothingEnabled = true;
    ctx.imageSmoothingQuality = "high";
    const at = fitIntoSquare(width, height);
    ctx.drawImage(picture, at.x, at.y, at.w, at.h);
  } finally {
    picture.close();
  }
  return (await toPng(canvas)) ?? png;
}

/** The id of a new thumbnail asset of the board file, or null when it cannot be read or holds nothing. */
export async function nestedBoardThumbnail(path: string): Promise<string | null> {
  try {
    const board = await readBoardToDraw(path);
    const nodes = drawableNodes(board.scene);
    if (!nodes.length) return null;
    const rendered = await renderNodesToPng(nodes, 1, {
      includeBackground: true,
      background: normalizeBackground(board.meta?.background),
      maxEdge: 160,
      peers: nodes,
      getImageSource: async (id) => {
        const found = await board.imageSource(id);
        return found ? { ...found, ext: found.ext || ".png" } : null;
      },
    });
    const png = await fitted(rendered.blob, rendered.width, rendered.height);
    const id = newAssetId("thumb");
    storeAssetBytes(id, new Uint8Array(await png.arrayBuffer()), ".png");
    return id;
  } catch (error) {
    console.warn("nested board thumb failed:", error);
    return null;
  }
}

/** A nested-board card of the file with its top-left at (x, y), with a thumbnail when one can be made. */
export async function addNestedBoardWithThumb(editor: EditorPort, path: string, x: number, y: number): Promise<string> {
  const thumbAssetId = await nestedBoardThumbnail(path);
  return addNestedBoard(editor, x, y, path, undefined, thumbAssetId ? { thumbAssetId } : {});
}
