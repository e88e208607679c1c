// Renaming the open board: a new title, and for a board with a file, the file renamed to match in its own folder.
// The new name never replaces another file, and the board's password travels with it.

import { lastPathComponent, parentFolder, samePath, sanitizeBoardTitle } from "./boardPaths";
import { boardKeyFor, forgetBoardKey, rememberBoardKey } from "./encryption";
import { desktopHost, isDesktop, moveBoardLock, releaseBoardLock, writeBoardPackage } from "./fileHost";
import { loadLazyAssets, type OpenedBoard } from "./files";
import { writeFolderEntries } from "./folderBoard";
import { isLazyDoc, packageEntries, rehashBoard, type BoardDoc } from "./package";

/**
 * The path the board takes under a clean name: a package file becomes name + ".nook" beside it, a folder board
 * the name in the same parent. The folder keeps its own separator ("\" for a Windows-made path).
 */
export function renamedBoardPath(path: string, kind: OpenedBoard["kind"], cleanName: string): string {
  const trimmed = path.replace(/[\\/]+$/, "");
  const cut = Math.max(trimmed.lastIndexOf("/"), trimmed.lastIndexOf("\\"));
  const folder = cut < 0 ? "" : trimmed.slice(0, cut);
  const sep = folder.includes("\\") && !folder.includes("/") ? "\\" : "/";
  const name = kind === "dir" ? cleanName : cleanName + ".nook";
  return cut < 0 ? name : (cut === 0 ? sep : folder + sep) + name;
}

function withTitle(doc: BoardDoc, title: string): BoardDoc {
  const { assetIndex: _index, assetSource: _source, ...plain } = doc;
  return rehashBoard({ ...plain, meta: { ...plain.meta, title } });
}

function renamedOpened(opened: OpenedBoard, path: string, doc: BoardDoc, stat?: { mtime: number | null; size: number } | null): OpenedBoard {
  return {
    ...opened,
    path,
    doc,
    baselineHash: doc.manifest.contentHash,
    baselineUpdatedAt: doc.manifest.updatedAt,
    // The file was just written: its own time and size, so the next save does not take it for another's change.
    ...(stat ? { baselineMtime: stat.mtime ?? undefined, baselineSize: stat.size } : {}),
    readOnly: false,
  };
}

async function statOrNull(path: string) {
  try {
    return await desktopHost().stat(path);
  } catch {
    return null;
  }
}

/** Gives the board the new title and, when it has a file, the file the matching name. */
export async function renameBoard(opened: OpenedBoard, doc: BoardDoc, title: string): Promise<OpenedBoard> {
  const clean = sanitizeBoardTitle(title);
  if (!opened.path || opened.path.startsWith("blob:") || !isDesktop()) {
    const retitled = withTitle(doc, clean);
    return { ...opened, doc: retitled, baselineHash: retitled.manifest.contentHash, baselineUpdatedAt: retitled.manifest.updatedAt };
  }
  const from = opened.path;
  const to = renamedBoardPath(from, opened.kind, clean);
  // The clean name holds no separator, so the board can only land beside itself.
  if (parentFolder(to) !== parentFolder(from)) throw new Error("rename: the board must stay in its folder");
  const same = samePath(from, to);
  const h = desktopHost();

  const taken = () => new Error("目标已存在：" + lastPathComponent(to));
  if (!same && (await h.exists(to))) throw taken();
  if (opened.encrypted && !same) {
    const key = boardKeyFor(from);
    if (key !== null) rememberBoardKey(to, key);
  }
  // Every asset must be in memory before the file it is read from moves.
  if (isLazyDoc(doc)) await loadLazyAssets(doc);
  const renamed = withTitle(doc, clean);

  if (!same) {
    try {
      await h.rename(from, to, { noReplace: true });
    } catch (err) {
      // Another program took the name since the check: its file stays, and nothing is written anew over it.
      if (await h.exists(to).catch(() => true)) {
        if (opened.encrypted) forgetBoardKey(to);
        throw taken();
      }
      if (opened.kind === "dir") {
        if (opened.encrypted) forgetBoardKey(to);
        throw new Error("重命名文件夹失败");
      }
      console.warn("rename: moving the file failed, writing it anew:", err);
      await writeBoardPackage(to, renamed, opened.encrypted);
      try {
        await h.remove(from);
      } catch (removeErr) {
        console.warn("Remove old board after rename failed:", removeErr);
      }
      await releaseBoardLock(from);
      if (opened.encrypted) forgetBoardKey(from);
      return { ...renamedOpened(opened, to, renamed, await statOrNull(to)), kind: "nookpane" };
    }
  }
  if (opened.kind === "dir") await writeFolderEntries(to, packageEntries(renamed, true), { prune: false });
  else await writeBoardPackage(to, renamed, opened.encrypted);
  if (!same) {
    await moveBoardLock(from, to);
    if (opened.encrypted) forgetBoardKey(from);
  }
  return renamedOpened(opened, to, renamed, opened.kind === "dir" ? null : await statOrNull(to));
}
