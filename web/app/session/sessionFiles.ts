// The session's file services, gathered from the parts that load after the first paint: board files, the asset
// store, the texture cache and the board's base folder for relative links.

import type { BoardEditor } from "../../board";
import { renameRecentFile } from "../../board/recent";
import { loadBoardFiles } from "../lateParts";
import type { SessionFiles } from "./documentSession";

type BoardFiles = typeof import("../../board/files");

/** What the session takes straight from the board files. */
export function boardFileServices(files: BoardFiles) {
  return {
    openBoard: files.openBoard,
    saveBoard: files.saveBoard,
    newUntitledBoard: files.newUntitledBoard,
    pickBoardFile: files.pickBoardFile,
    releaseBoardLock: files.releaseBoardLock,
    readDiskContentHash: files.readDiskContentHash,
    exportLooseFolder: files.exportLooseFolder,
    viewHash: files.viewIndependentHash,
    isLazy: files.isLazyDoc,
    loadLazyAsset: files.loadLazyAsset,
    unlockBoard: files.unlockBoard,
    renameBoard: files.renameBoard,
    createBoardKey: files.createBoardKey,
    forgetBoardKey: files.forgetBoardKey,
    historyWithout: files.docWithoutHistorySnapshot,
    cleanupHistory: files.docWithCleanHistory,
    historyScene: (doc, seq) => files.historySnapshotScene(doc.history, seq),
  } satisfies Partial<SessionFiles>;
}

export async function loadSessionFiles(): Promise<SessionFiles> {
  const [files, host, store, textures, links, recovery] = await Promise.all([
    loadBoardFiles(),
    import("../../board/fileHost"),
    import("../../canvas/media/assetStore"),
    import("../../canvas/media/textureCache"),
    import("../../board/links"),
    import("../../board/recovery"),
  ]);
  return {
    ...boardFileServices(files),
    exists: async (path) => {
      if (!host.isDesktop() || path.startsWith("blob:")) return null;
      try {
        return await host.desktopHost().exists(path);
      } catch {
        return null;
      }
    },
    assetEntries: store.assetStoreEntries,
    hydrateAssets: (doc) => {
      store.resetAssetLoader();
      store.hydrateAssetsFromDoc(doc);
    },
    setAssetLoader: store.setAssetLoader,
    storeAsset: store.storeAssetBytes,
    dropTextures: textures.dropImageTextures,
    setBoardFolder: links.setBoardFolder,
    addRelativeCandidatesInEditor: (editor: BoardEditor, folder) => links.addRelativeCandidatesInEditor(editor, folder),
    recovery: recovery.recoveryStore,
    renameRecentFile,
  };
}
