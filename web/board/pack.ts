// Moving a selection out of the board into a board file of its own (the nested board that then stands for it),
// and the selection document that copying a selection as a package writes too.

import type { EditorPort } from "./editor/port";
import { exportSelectionScene, translateSceneToOrigin } from "./ops/clipboard";
import { nodeAssetIds } from "./kinds/registry";
import { browserDownload, desktopHost, isDesktop, writeFileNoReplace } from "./fileHost";
import { buildPackageZip, createBoardDoc, type BoardDoc } from "./package";
import { joinPath, lastPathComponent, parentFolder } from "./boardPaths";
import { claimFreeName } from "./freeName";

export interface PackResult {
  fileName: string;
  path: string;
  title: string;
}

const two = (n: number) => String(n).padStart(2, "0");

/** Local time as 20250131_094501. */
export function selectionStamp(now = new Date()): string {
  const date = `${now.getFullYear()}${two(now.getMonth() + 1)}${two(now.getDate())}`;
  return `${date}_${two(now.getHours())}${two(now.getMinutes())}${two(now.getSeconds())}`;
}

/**
 * The selected nodes with their attached connectors as a board of its own, with the assets they use. Without a
 * selection it fails with "Nothing selected".
 */
export function selectionDocument(
  editor: EditorPort,
  assets: ReadonlyMap<string, Uint8Array>,
  assetExt: ReadonlyMap<string, string>,
  options: { title: string; moveToOrigin?: boolean },
): BoardDoc {
  const scene = editor.getSelection().length ? exportSelectionScene(editor) : null;
  if (!scene || scene.nodes.length === 0) throw new Error("Nothing selected");
  const doc = createBoardDoc(options.title);
  doc.scene = options.moveToOrigin ? translateSceneToOrigin(scene, 48) : scene;
  doc.meta = { title: options.title, viewport: { x: 0, y: 0, zoom: 1 } };
  for (const id of new Set(scene.nodes.flatMap((n) => nodeAssetIds(n)))) {
    const bytes = assets.get(id);
    if (!bytes) continue;
    doc.assets.set(id, bytes);
    doc.assetExt.set(id, assetExt.get(id) || ".png");
  }
  return doc;
}

/** Where packs of the board at `boardPath` go: "<stem>.boards" beside it, or "nook-packs" in the temporary folder. */
export function packFolder(boardPath: string | null, tempFolder: string): string {
  if (!boardPath) return joinPath(tempFolder, "nook-packs");
  const stem = lastPathComponent(boardPath.replace(/[\\/]+$/, "")).replace(/\.(nookpane|nook)$/i, "") || "board";
  return joinPath(parentFolder(boardPath), stem + ".boards");
}

/** The title made safe for a file name, at most 48 characters, then the stamp. */
export function packFileName(title: string, stamp: string): string {
  // eslint-disable-next-line no-control-regex
  const safe = Array.from(title.replace(/[<>:"/\\|?*\u0000-\u001f]/g, "_")).slice(0, 48).join("");
  return `${safe || "Pack"}_${stamp}.nook`;
}

/**
 * Writes the pack under a name in `folder` no file holds yet: a second pack of the same title within one second,
 * or another program's file, must not be replaced.
 */
function writeUnderFreeName(folder: string, fileName: string, bytes: Uint8Array): Promise<string> {
  const host = desktopHost();
  const stem = fileName.slice(0, -".nook".length);
  return claimFreeName({
    candidate: (n) => joinPath(folder, n === 1 ? fileName : `${stem}-${n}.nook`),
    exists: (path) => host.exists(path),
    claim: (path) => writeFileNoReplace(path, bytes),
  });
}

/** Writes the selection as a board file of its own; the selection itself is left as it is. */
export async function packSelection(
  editor: EditorPort,
  assets: ReadonlyMap<string, Uint8Array>,
  assetExt: ReadonlyMap<string, string>,
  boardPath: string | null,
  name: string,
  now = new Date(),
): Promise<PackResult> {
  const stamp = selectionStamp(now);
  const title = name.trim() || "Pack " + stamp;
  const bytes = buildPackageZip(selectionDocument(editor, assets, assetExt, { title, moveToOrigin: true }));
  const fileName = packFileName(title, stamp);
  if (!isDesktop()) {
    browserDownload(fileName, bytes);
    return { fileName, path: fileName, title };
  }
  const host = desktopHost();
  const folder = packFolder(boardPath, await host.tempDir());
  if (!(await host.exists(folder))) await host.mkdir(folder, true);
  const path = await writeUnderFreeName(folder, fileName, bytes);
  return { fileName: lastPathComponent(path), path, title };
}
