// Creating and renaming board files inside the workspace folder: the names they take and the steps that write
// them. The file access comes in as a small interface, so the rules run in tests without a desktop.

import { joinPath, lastPathComponent, parentFolder } from "../../board/boardPaths";

export interface WorkspaceFileAccess {
  exists(path: string): Promise<boolean>;
  writeFile(path: string, bytes: Uint8Array): Promise<void>;
  rename(from: string, to: string): Promise<void>;
  /** The bytes of a new, empty board titled "Untitled". */
  newBoardBytes(): Promise<Uint8Array>;
}

/** "stem.nook", else "stem 2.nook", "stem 3.nook", … : the first name no file in the folder holds. */
export async function freeBoardPath(folder: string, stem: string, exists: (path: string) => Promise<boolean>): Promise<string> {
  let candidate = joinPath(folder, `${stem}.nook`);
  for (let n = 2; await exists(candidate); n++) candidate = joinPath(folder, `${stem} ${n}.nook`);
  return candidate;
}

const BOARD_SUFFIX = /\.nook$/i;
const FORBIDDEN_IN_NAME = /[\\/:*?"<>|]/;

export function fileStem(path: string): string {
  return lastPathComponent(path).replace(BOARD_SUFFIX, "");
}

/** What a rename answer asks for: nothing, a name that no file may hold, or a new stem. */
export type RenameAnswer = { kind: "none" } | { kind: "invalid" } | { kind: "name"; stem: string };

export function readRenameAnswer(answer: string | null, stem: string): RenameAnswer {
  if (answer === null) return { kind: "none" };
  const next = answer.trim().replace(BOARD_SUFFIX, "");
  if (next === "" || next === stem) return { kind: "none" };
  if (FORBIDDEN_IN_NAME.test(next)) return { kind: "invalid" };
  return { kind: "name", stem: next };
}

/** Writes a new empty board into the folder under the first free "Untitled" name; answers its path. */
export async function createWorkspaceBoard(folder: string, files: WorkspaceFileAccess): Promise<string> {
  const target = await freeBoardPath(folder, "Untitled", (p) => files.exists(p));
  await files.writeFile(target, await files.newBoardBytes());
  return target;
}

/** Renames a board file beside itself to the first free name for `stem`; answers the new path. */
export async function renameBoardFile(path: string, stem: string, files: WorkspaceFileAccess): Promise<string> {
  const target = await freeBoardPath(parentFolder(path), stem, (p) => files.exists(p));
  await files.rename(path, target);
  return target;
}
