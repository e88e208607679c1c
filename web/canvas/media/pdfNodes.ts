// How a PDF node names its document: the embedded asset, or the files it references.

import { candidatePaths } from "../../board/kinds/paths";
import type { BoardNode } from "../../board/types";
import { assetBytes } from "./assetStore";
import * as cache from "./pdfCache";

export function nodePdfAsset(node: BoardNode): string {
  return typeof node.props.assetId === "string" ? node.props.assetId : "";
}

/** Opens the node's document (from its source paths when it references a file) and answers the cache's entry. */
export function requestNodePdf(node: BoardNode): cache.PdfDocEntry | null {
  const id = nodePdfAsset(node);
  if (!id) return null;
  const paths = candidatePaths(node.props.srcPath, node.props.srcPaths);
  return paths.length ? cache.requestPdfRef(id, paths) : cache.requestPdf(id, assetBytes(id));
}
