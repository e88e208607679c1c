// What the board screen's export is handed by the window: folder access and picture bytes. The modules behind
// them load with the board files, so the first paint does not wait for any of them.

import type { BoardDoc } from "../../board/package";
import type { ImageSource } from "../../canvas/export/pictures";
import type { ExportIo } from "../../canvas/export/runExport";

const fileHost = () => import("../../board/fileHost");

export interface ExportAccess {
  exportIo: ExportIo;
  onPickExportDir(): Promise<string | null>;
  getExportAssetSource(assetId: string): Promise<ImageSource | null>;
}

export function exportAccess(getDoc: () => BoardDoc | null | undefined): ExportAccess {
  return {
    exportIo: {
      listDir: async (dir) => (await fileHost()).exportFileAccess.listDir(dir),
      writeFile: async (path, bytes) => (await fileHost()).exportFileAccess.writeFile(path, bytes),
    },
    onPickExportDir: async () => (await fileHost()).pickExportDir(),
    getExportAssetSource: async (assetId) => (await import("../../canvas/export/assets")).exportAssetSource(assetId, getDoc()),
  };
}
