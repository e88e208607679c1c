// A selection copied as a board package file: the file is written to the temporary folder and its path put on
// the desktop clipboard, so a file manager or another board pastes it as a file. The file stays there.

import type { EditorPort } from "../board/editor/port";
import { browserDownload } from "../board/fileHost";
import { buildPackageZip } from "../board/package";
import { selectionDocument, selectionStamp } from "../board/pack";
import { isDesktopShell } from "../shell/bridge";
import { command } from "../shell/commands";
import { writeFile } from "../shell/fs";
import { join, tempDir } from "../shell/path";

export async function copySelectionAsPackage(
  editor: EditorPort,
  assets: ReadonlyMap<string, Uint8Array>,
  assetExt: ReadonlyMap<string, string>,
): Promise<{ fileName: string; path: string }> {
  const stamp = selectionStamp();
  const doc = selectionDocument(editor, assets, assetExt, { title: "Selection " + stamp });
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
