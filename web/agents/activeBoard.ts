/**
 * The active-board file: tells programs outside the application which board a window has open. Written into
 * the temporary folder and into ~/.nookpane after every open and save of a board with a path; never deleted.
 */

import { exists, mkdir, readTextFile, writeTextFile } from "../shell/fs";
import { homeDir, join, tempDir } from "../shell/path";

export const ACTIVE_BOARD_FILE = "nookpane-agent-active.json";

export interface ActiveBoardRecord {
  path: string;
  title: string;
  updatedAt: string;
  instanceId: string;
}

export interface ActiveBoardFiles {
  tempDir(): Promise<string>;
  homeDir(): Promise<string>;
  exists(path: string): Promise<boolean>;
  mkdir(path: string, options: { recursive: boolean }): Promise<void>;
  readTextFile(path: string): Promise<string>;
  writeTextFile(path: string, text: string): Promise<void>;
}

const shellFiles: ActiveBoardFiles = { tempDir, homeDir, exists, mkdir, readTextFile, writeTextFile };

/** Two independent attempts; a failure of either is a console warning, never an error. */
export async function writeActiveBoard(record: ActiveBoardRecord, files: ActiveBoardFiles = shellFiles): Promise<void> {
  const text = JSON.stringify({ path: record.path, title: record.title, updatedAt: record.updatedAt, instanceId: record.instanceId }, null, 2);
  try {
    await files.writeTextFile(join(await files.tempDir(), ACTIVE_BOARD_FILE), text);
  } catch (err) {
    console.warn("writeActiveBoard failed:", err);
  }
  try {
    const home = await files.homeDir();
    const own = join(home, ".nookpane");
    const former = join(home, ".vemlo");
    await files.mkdir(own, { recursive: true }).catch(() => {});
    await files.mkdir(former, { recursive: true }).catch(() => {});
    const target = join(own, ACTIVE_BOARD_FILE);
    const old = join(former, ACTIVE_BOARD_FILE);
    if (!(await files.exists(target)) && (await files.exists(old))) await files.writeTextFile(target, await files.readTextFile(old));
    await files.writeTextFile(target, text);
  } catch (err) {
    console.warn("writeActiveBoard home failed:", err);
  }
}

export async function publishActiveBoard(
  board: { path: string; title: string; instanceId: string },
  files: ActiveBoardFiles = shellFiles,
  now: () => Date = () => new Date(),
): Promise<void> {
  if (!board.path) return;
  await writeActiveBoard({ path: board.path, title: board.title, updatedAt: now().toISOString(), instanceId: board.instanceId }, files);
}
