// Creating and renaming board files inside the workspace folder: the names they take and the steps that write
// them. The file access comes in as a small interface, so the rules run in tests without a desktop.

import { joinPath, lastPathComponent, parentFolder } from "../../board/boardPaths";
import { claimFreeName } from "../../board/freeName";

export interface WorkspaceFileAccess {
  exists(path: string): Promise<boolean>;
  /** Writes a new file; fails when the name is taken. */
  writeNewFile(path: string, bytes: Uint8Array): Promise<void>;
  /** Fails when the new name is taken. */
  renameNoReplace(from: string, to: string): Promise<void>;
  /** The bytes of a new, empty board titled "Untitled". */
  newBoardBytes(): Promise<Uint8Array>;
}

/**
 * Claims "stem.nook", else "stem 2.nook", "stem 3.nook", … : the first name no file in the folder holds, also when
 * another program takes one between the look and the claim.
 */
function claimBoardName(folder: string, stem: string, files: WorkspaceFileAccess, claim: (path: string) => Promise<void>): Promise<string> {
  return claimFreeName({
    candidate: (n) => joinPath(folder, n === 1 ? `${stem}.nook` : `${stem} ${n}.nook`),
    exists: (path) => files.exists(path),
    claim,
  });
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
  const bytes = await files.newBoardBytes();
  return claimBoardName(folder, "Untitled", files, (path) => files.writeNewFile(path, bytes));
}

/** Renames a board file beside itself to the first free name for `stem`; answers the new path. */
export function renameBoardFile(path: string, stem: string, files: WorkspaceFileAccess): Promise<string> {
  return claimBoardName(parentFolder(path), stem, files, (target) => files.renameNoReplace(path, target));
}
