// How a video node names its video: the asset, the files it references, the type and how it plays.

import { candidatePaths } from "../../board/kinds/paths";
import type { BoardNode } from "../../board/types";
import { assetBytes } from "./assetStore";
import * as cache from "./videoCache";
import { VIDEO_EXT_MIME } from "./videoFormats";

const KNOWN_TYPES = new Set(Object.values(VIDEO_EXT_MIME));

/** The MIME type a node claims, taken only when it is one of ours: a board file's text types no object address. */
export function nodeVideoMime(node: BoardNode): string {
  const t = node.props.mimeType;
  return typeof t === "string" && KNOWN_TYPES.has(t) ? t : "video/mp4";
}

export function nodeVideoAsset(node: BoardNode): string {
  return typeof node.props.assetId === "string" ? node.props.assetId : "";
}

/** The node's play options from its props. */
export function nodePlayOptions(node: BoardNode): cache.PlayOptions {
  const p = node.props;
  return { muted: p.muted === true, volume: typeof p.volume === "number" ? p.volume : 1, loop: p.loop === true };
}

/** Loads the node's video (from its source paths when it references a file) and answers the cache's entry. */
export function requestNodeVideo(node: BoardNode): cache.VideoEntry | null {
  const id = nodeVideoAsset(node);
  if (!id) return null;
  const paths = candidatePaths(node.props.srcPath, node.props.srcPaths);
  return paths.length ? cache.requestVideoRef(id, paths, nodeVideoMime(node)) : cache.requestVideo(id, assetBytes(id), nodeVideoMime(node));
}

/** Toggles the node's video; answers whether it plays now. */
export function toggleNodeVideo(node: BoardNode): boolean {
  const id = nodeVideoAsset(node);
  if (!id) return false;
  requestNodeVideo(node);
  return cache.toggleVideo(id, nodePlayOptions(node));
}
