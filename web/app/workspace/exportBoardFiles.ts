// Exports every frame of several board files at once, each board read from its file without opening it. One
// board or frame that fails is recorded and the batch goes on; the toast tells how many files were written and
// how many things failed.

import { boardNameFromPath, lastPathComponent } from "../../board/boardPaths";
import { pickExportDir, exportFileAccess } from "../../board/fileHost";
import { pathUnderFolder } from "../../board/workspace";
import { runExport, type ExportFailure, type ExportIo } from "../../canvas/export/runExport";
import type { MessageParams } from "../../settings/messages";
import type { SetToast } from "../Toast";
import { readBoardToDraw } from "./boardReader";

export interface BatchExportOptions {
  format: "png" | "pdf";
  scale: number;
}

export interface BatchExportDeps {
  setToast: SetToast;
  t(key: string, params?: MessageParams): string;
  /** When given, only boards below this folder are read; others count as failures. */
  within?: string;
  pickDir?(): Promise<string | null>;
  io?: ExportIo;
  readBoard?: typeof readBoardToDraw;
  run?: typeof runExport;
}

export interface BatchExportResult {
  dir: string;
  files: string[];
  failures: ExportFailure[];
}

const messageOf = (err: unknown) => (err instanceof Error ? err.message : String(err));

/** Null when there was nothing to export or no folder was chosen. */
export async function exportBoardFiles(
  paths: readonly string[],
  options: BatchExportOptions,
  deps: BatchExportDeps,
): Promise<BatchExportResult | null> {
  if (paths.length === 0) return null;
  const dir = await (deps.pickDir ?? pickExportDir)();
  if (!dir) return null;
  const io = deps.io ?? exportFileAccess;
  const readBoard = deps.readBoard ?? readBoardToDraw;
  const run = deps.run ?? runExport;
  deps.setToast(deps.t("workspace.exportRunning", { count: paths.length }), { persist: true, progress: null });

  const result: BatchExportResult = { dir, files: [], failures: [] };
  for (const path of paths) {
    const fileName = lastPathComponent(path) || path;
    try {
      if (deps.within !== undefined && !pathUnderFolder(path, deps.within)) throw new Error("not in the workspace folder");
      const board = await readBoard(path);
      const exported = await run({
        scene: board.scene,
        selection: [],
        scope: "all-frames",
        format: options.format,
        scale: options.scale,
        boardName: boardNameFromPath(path) || (typeof board.meta?.title === "string" && board.meta.title.trim()) || "Board",
        dir,
        io,
        getImageSource: board.imageSource,
      });
      result.files.push(...exported.files);
      result.failures.push(...exported.failures);
    } catch (err) {
      result.failures.push({ name: fileName, reason: messageOf(err) });
    }
  }

  if (result.failures.length > 0) {
    console.warn("[nookpane] batch export failures:", result.failures);
    deps.setToast(deps.t("workspace.exportDoneFailed", { count: result.files.length, failed: result.failures.length }), { tone: "error" });
  } else {
    deps.setToast(deps.t("workspace.exportDone", { count: result.files.length }), { tone: "success" });
  }
  return result;
}
