import type { NestedBoardProps } from "../types";
import { assetsIn, defaultSizeLimits, type KindModule, noTextEdit } from "./kind";
import { candidatePaths, lastSegment } from "./paths";

export const NESTED_BOARD_SIZE = { width: 300, height: 80 };

export const nestedBoardKind: KindModule<"nestedBoard"> = {
  type: "nestedBoard",
  idPrefix: "board",
  rotatable: true,
  answerNote: null,
  hasText: false,
  textEdit: noTextEdit,
  kanban: null,
  toolbarSections: { text: null, appearance: { fill: false, border: false, opacity: false, media: false }, content: false, arrange: true, common: true },
  zBand: "node",
  assetIds: assetsIn("thumbAssetId"),
  absent: {},
  sizeLimits: defaultSizeLimits,
};

/** The board's file name without a final ".nook" (any case), else the whole path. */
export function nestedBoardName(path: string, name?: string): string {
  if (name) return name;
  const stem = lastSegment(path).replace(/\.nook$/i, "");
  return stem || path;
}

export function newNestedBoardProps(path: string, name?: string, opts: { thumbAssetId?: string } = {}): NestedBoardProps {
  const props: NestedBoardProps = { path, paths: candidatePaths(path), name: nestedBoardName(path, name) };
  if (opts.thumbAssetId) props.thumbAssetId = opts.thumbAssetId;
  return props;
}
