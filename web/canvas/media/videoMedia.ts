// Plugs the video cache into the renderer's media seam: nodes name their asset and source paths, the cache
// plays the element, and the canvas draws it through a texture that follows the element's frames.

import { Texture, VideoSource } from "pixi.js";
import type { BoardNode } from "../../board/types";
import { readFile } from "../../shell/fs";
import { candidatePaths } from "../../board/kinds/paths";
import { assetBytes } from "./assetStore";
import { type VideoView, media, setMediaProvider } from "./hooks";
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

function videoView(node: BoardNode): VideoView | null {
  const e = requestNodeVideo(node);
  if (!e) return null;
  return { state: e.status, texture: e.texture as Texture | undefined, code: e.code };
}

/** Toggles the node's video; answers whether it plays now. */
export function toggleNodeVideo(node: BoardNode): boolean {
  const id = nodeVideoAsset(node);
  if (!id) return false;
  requestNodeVideo(node);
  return cache.toggleVideo(id, nodePlayOptions(node));
}

function makeTexture(element: HTMLVideoElement): Texture {
  // The cache decides when to play; the source only follows the element's frames.
  const source = new VideoSource({ resource: element, autoPlay: false, autoLoad: true });
  return new Texture({ source });
}

let installed = false;

/** A referenced file's bytes through the shell's file access (its scope decides what is readable), or null. */
async function readSourceFile(path: string): Promise<Uint8Array | null> {
  try {
    return await readFile(path);
  } catch {
    return null;
  }
}

/** Installs the video cache; `withShell` lets referenced videos read their files. */
export function installVideoMedia(withShell: boolean): void {
  cache.setVideoPathReader(withShell ? readSourceFile : null);
  cache.setVideoEnv({
    createElement: () => document.createElement("video"),
    createUrl: (blob) => URL.createObjectURL(blob),
    revokeUrl: (url) => URL.revokeObjectURL(url),
    makeTexture,
    nextFrame: (fn) => void requestAnimationFrame(fn),
  });
  setMediaProvider({
    ...media(),
    videoStatus: (node) => cache.videoStatus(nodeVideoAsset(node)),
    requestVideo: videoView,
    applyVideoProps: (node) => cache.applyVideoProps(nodeVideoAsset(node), nodePlayOptions(node)),
    pauseVideo: (node) => cache.pauseVideo(nodeVideoAsset(node)),
    toggleVideo: toggleNodeVideo,
    videoPlaying: (node) => cache.isVideoPlaying(nodeVideoAsset(node)),
    dropVideo: cache.dropVideo,
    dropAllVideos: cache.dropAllVideos,
  });
  if (installed) return;
  installed = true;
  document.addEventListener("visibilitychange", () => {
    if (document.visibilityState === "hidden") cache.pauseAllVideos();
  });
}
