// Opening a file link's file with the desktop's program for it. The paths come from a board file: each is
// resolved against the open board's folder and must exist before it is handed to the opener.

import { lastPathComponent } from "../../board/boardPaths";
import { getBoardFolder, resolveCandidates } from "../../board/links";

type Translate = (key: string, params?: Record<string, string | number>) => string;

export interface LocalFileDeps {
  exists(path: string): Promise<boolean>;
  open(path: string): Promise<void>;
  setStatus(text: string): void;
  t: Translate;
  boardFolder?(): string | null;
}

/**
 * Opens the first of the given paths that exists and opens; a path that is missing or fails to open makes way for
 * the next. The status line says which file opened, or names the first given path when none did.
 */
export async function openFirstLocalPath(deps: LocalFileDeps, given: string | readonly string[]): Promise<boolean> {
  const paths = typeof given === "string" ? [given] : [...given];
  for (const candidate of resolveCandidates(paths, deps.boardFolder ? deps.boardFolder() : getBoardFolder())) {
    try {
      if (!(await deps.exists(candidate))) continue;
      await deps.open(candidate);
    } catch {
      continue;
    }
    deps.setStatus(deps.t("status.opened", { name: lastPathComponent(candidate) }));
    return true;
  }
  deps.setStatus(deps.t("status.fileNotFound", { path: paths[0] ?? "" }));
  return false;
}
