// A selection copied as a board package file: the file is written to the temporary folder and its path put on
// the desktop clipboard, so a file manager or another board pastes it as a file. The file stays there.

import type { EditorPort } from "../board/editor/port";
import { exportSelectionScene } from "../board/ops/clipboard";
import { browserDownload } from "../board/fileHost";
import { buildPackageZip, createBoardDoc } from "../board/package";
import { isDesktopShell } from "../shell/bridge";
import { command } from "../shell/commands";
import { writeFile } from "../shell/fs";
import { join, tempDir } from "../shell/path";

const two = (n: number) => String(n).padStart(2, "0");

/** Local time as 20250131_094501. */
export function selectionStamp(now = new Date()): string {
  const date = `${now.getFullYear()}${two(now.getMonth() + 1)}${two(now.getDate())}`;
  return `${date}_${two(now.getHours())}${two(now.getMinutes())}${two(now.getSeconds())}`;
}

export async function copySelectionAsPackage(
  editor: EditorPort,
  assets: ReadonlyMap<string, Uint8Array>,
  assetExt: ReadonlyMap<string, string>,
): Promise<{ fileName: string; path: string }> {
  if (editor.getSelection().length === 0) throw new Error("Nothing selected");
  const stamp = selectionStamp();
  const title = "Selection " + stamp;
  const doc = createBoardDoc(title);
  doc.scene = exportSelectionScene(editor);
  if (doc.scene.nodes.length === 0) throw new Error("Nothing selected");
  doc.meta = { title, viewport: { x: 0, y: 0, zoom: 1 } };
  for (const [id, bytes] of assets) {
    doc.assets.set(id, bytes);
    doc.assetExt.set(id, assetExt.get(id) || ".png");
  }
  const bytes = buildPackageZip(doc);
  const fileName = `nook_selection_${stamp}.nook`;
  if (!isDesktopShell()) {
    browserDownload(fileName, bytes);
    return { fileName, path: fileName };
  }
  const path = join(await tempDir(), fileName);
  await writeFile(path, bytes);
  await command("set_clipboard_files", { paths: [path] });
  return { fileName, path };
}
