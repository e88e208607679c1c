// The document session as the Node session benchmarks run it: a board's files stood in for by records in memory
// (nothing read or written), no screens, no texts, no other windows.

import type { BoardEditor } from "../../web/board";
import * as files from "../../web/board/files";
import { createDocumentSession, type SessionFiles } from "../../web/app/session/documentSession";
import { RecoveryPacker } from "../../web/board/recoveryPacker";

/** What a benchmark's files answer beyond the stand-ins every benchmark shares. */
export type BenchFiles = Pick<SessionFiles, "openBoard" | "saveBoard"> & Partial<SessionFiles>;

/**
 * Files that open and save as `own` says, keep assets in memory, and take recovery snapshots with `writeSnapshot`
 * (packed in the page, as the benchmarks run without workers).
 */
export function benchFiles(own: BenchFiles, writeSnapshot: () => Promise<boolean> = async () => true): SessionFiles {
  const store = { bytes: new Map<string, Uint8Array>(), ext: new Map<string, string>() };
  return {
    newUntitledBoard: files.newUntitledBoard,
    pickBoardFile: async () => null,
    releaseBoardLock: async () => undefined,
    readDiskContentHash: async () => undefined,
    exportLooseFolder: async () => false,
    viewHash: files.viewIndependentHash,
    isLazy: files.isLazyDoc,
    loadLazyAsset: async () => null,
    exists: async () => true,
    assetEntries: () => store,
    hydrateAssets: () => undefined,
    setAssetLoader: () => undefined,
    storeAsset: () => undefined,
    dropTextures: () => undefined,
    setBoardFolder: () => undefined,
    addRelativeCandidatesInEditor: () => undefined,
    recovery: {
      write: writeSnapshot,
      read: async () => null,
      remove: async () => undefined,
      removeEntry: async () => undefined,
      stem: (slot) => slot,
      blocks: new RecoveryPacker(() => null),
    },
    ...own,
  };
}

/** A session over `editor` with the given files. */
export function benchSession(editor: BoardEditor, sessionFiles: () => SessionFiles) {
  return createDocumentSession({
    editor,
    files: async () => sessionFiles(),
    nav: { setScreen: () => undefined, screen: () => "board", applyNavEntry: () => undefined, clearNav: () => undefined },
    setStatus: () => undefined,
    t: (key) => key,
    remember: () => undefined,
    forget: () => undefined,
    refreshRecent: () => undefined,
    sync: { post: () => undefined, subscribe: () => () => undefined },
    instanceId: "bench",
  });
}
