import type { FileLinkProps } from "../types";
import { assetsIn, defaultSizeLimits, type KindModule, noTextEdit } from "./kind";
import { candidatePaths, lastSegment } from "./paths";

export const FILE_LINK_WIDTH = 280;
export const FILE_LINK_HEIGHT = 56;
export const FILE_LINK_HEIGHT_WITH_PATH = 88;

export const fileLinkKind: KindModule<"fileLink"> = {
  type: "fileLink",
  idPrefix: "file",
  rotatable: true,
  answerNote: null,
  hasText: false,
  textEdit: noTextEdit,
  kanban: null,
  toolbarSections: { text: null, appearance: { fill: true, border: false, opacity: true, media: false }, content: true, arrange: true, common: true },
  zBand: "node",
  assetIds: assetsIn("iconAssetId"),
  absent: { showPath: false, display: "compact", bgColor: "#ffffff", bgAlpha: 1 },
  sizeLimits: defaultSizeLimits,
};

export interface FileLinkOptions {
  showPath?: boolean;
  width?: number;
  height?: number;
  paths?: string[];
  iconAssetId?: string;
  display?: "large" | "compact";
}

export function fileLinkName(path: string, name?: string): string {
  if (name) return name;
  return lastSegment(path) || path;
}

export function newFileLinkProps(path: string, name: string | undefined, opts: FileLinkOptions = {}): FileLinkProps {
  const props: FileLinkProps = { path, paths: candidatePaths(path, opts.paths), name: fileLinkName(path, name) };
  if (opts.showPath === true) props.showPath = true;
  if (opts.iconAssetId) props.iconAssetId = opts.iconAssetId;
  if (opts.display === "large" || opts.display === "compact") props.display = opts.display;
  return props;
}
