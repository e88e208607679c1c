// Which file a nested-board card opens. Its paths come from a board file, so they are data: each is resolved
// against the open board's folder and must name a board on this machine before anything opens it.

import { desktopHost, type BoardFileHost } from "./fileHost";
import { isBoardFilePath, joinPath } from "./boardPaths";
import { resolvePath } from "./links";
import { MANIFEST_ENTRY } from "./package";

export interface NestedTarget {
  path: string;
  kind: "file" | "folder";
}

/**
 * The absolute path a stored path names, with what it must be (a board file, else a folder board), or null when
 * it cannot name a local board: blank, control characters, relative without a saved board, or a Windows drive or
 * network path.
 */
export function nestedBoardTarget(stored: string, boardFolder: string | null): NestedTarget | null {
  // eslint-disable-next-line no-control-regex
  if (!stored.trim() || /[\u0000-\u001f\u007f]/.test(stored)) return null;
  const path = resolvePath(stored, boardFolder);
  if (!path || !path.startsWith("/") || path.startsWith("//")) return null;
  return { path, kind: isBoardFilePath(path) ? "file" : "folder" };
}

async function holdsBoard(host: BoardFileHost, target: NestedTarget): Promise<boolean> {
  try {
    const info = await host.stat(target.path);
    if (target.kind === "file") return info.isFile;
    return info.isDirectory && (await host.exists(joinPath(target.path, MANIFEST_ENTRY)));
  } catch {
    return false;
  }
}

/** The first of the card's paths that names an existing board, in order; null when none does. */
export async function findNestedBoard(paths: readonly string[], boardFolder: string | null, host: BoardFileHost = desktopHost()): Promise<string | null> {
  const seen = new Set<string>();
  for (const stored of paths) {
    const target = nestedBoardTarget(stored, boardFolder);
    if (!target || seen.has(target.path)) continue;
    seen.add(target.path);
    if (await holdsBoard(host, target)) return target.path;
  }
  return null;
}
