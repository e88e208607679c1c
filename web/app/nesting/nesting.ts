// Packing the selection into a board file of its own that a nested-board card then stands for, and opening
// such a card's board. The modules that write packages and draw thumbnails load when first used.

import type { BoardEditor } from "../../board";
import type { OpenedBoard } from "../../board/files";
import type { BoardFileHost } from "../../board/fileHost";

type Translate = (key: string, params?: Record<string, string | number>) => string;

export interface PackDeps {
  editor: BoardEditor;
  session: {
    ensureLazyAssets(ids?: Iterable<string>): Promise<void>;
    syncDocFromEditor(): OpenedBoard | null;
  };
  setStatus(text: string): void;
  setToast(text: string): void;
  t: Translate;
  /** The thumbnail of the written file; the real one draws it offscreen. */
  thumbnail?(path: string): Promise<string | null>;
}

const errorText = (error: unknown) => (error instanceof Error ? error.message : String(error));

/** Moves the selection into a new board file and puts one nested-board card in its place, as one undo step. */
export async function packSelectionIntoNestedBoard(deps: PackDeps): Promise<void> {
  const { editor, session, setStatus, t } = deps;
  const count = editor.getSelection().length;
  if (count === 0) {
    setStatus(t("status.nothingSelected"));
    return;
  }
  try {
    const [{ packSelection }, { replaceSelectionWithNestedBoard, selectionAssetIds }] = await Promise.all([
      import("../../board/pack"),
      import("../../board/ops/clipboard"),
    ]);
    await session.ensureLazyAssets(selectionAssetIds(editor));
    const opened = session.syncDocFromEditor();
    if (!opened) return;
    const boardPath = opened.path && !opened.path.startsWith("blob:") ? opened.path : null;
    const packed = await packSelection(editor, opened.doc.assets, opened.doc.assetExt, boardPath, "Pack " + count);
    const thumbnail = deps.thumbnail ?? (async (path: string) => (await import("../../canvas/media/nestedBoardThumb")).nestedBoardThumbnail(path));
    const thumbAssetId = await thumbnail(packed.path);
    const id = replaceSelectionWithNestedBoard(editor, packed.path, packed.title, thumbAssetId ? { thumbAssetId } : {});
    if (id === null) {
      setStatus(t("status.packFailed"));
      return;
    }
    deps.setToast(t(boardPath ? "status.packedNested" : "status.packedTemp", { title: packed.title }));
    setStatus(t("status.packedPath", { path: packed.path }));
  } catch (error) {
    setStatus(errorText(error));
  }
}

export interface OpenNestedDeps {
  /** Opens the board file found, entering it (new tab when a board is shown). */
  openInTab(path: string): void;
  setStatus(text: string): void;
  t: Translate;
  /** The open board's folder; stored relative paths resolve against it. */
  boardFolder(): string | null;
  host?: BoardFileHost;
}

/** Opens the first of a nested-board card's paths that names a board here; says so when none does. */
export async function openNestedBoard(deps: OpenNestedDeps, given: string | readonly string[]): Promise<void> {
  const paths = typeof given === "string" ? [given] : [...given];
  const { findNestedBoard } = await import("../../board/nestedBoardPaths");
  const found = await findNestedBoard(paths, deps.boardFolder(), deps.host).catch(() => null);
  if (found) deps.openInTab(found);
  else deps.setStatus(deps.t("status.fileNotFound", { path: paths[0] ?? "" }));
}
