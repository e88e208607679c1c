// Plugs the video cache into the renderer's media seam: nodes name their asset and source paths, the cache
// plays the element, and the canvas draws it through a texture that follows the element's frames.

import { Texture, VideoSource } from "pixi.js";
import type { BoardNode } from "../../board/types";
import { type VideoView, media, setMediaProvider } from "./hooks";
import { readSourceFile } from "./sourceFiles";
import * as cache from "./videoCache";
import { nodePlayOptions, nodeVideoAsset, requestNodeVideo, toggleNodeVideo } from "./videoNodes";

function videoView(node: BoardNode): VideoView | null {
  const e = requestNodeVideo(node);
  if (!e) return null;
  return { state: e.status, texture: e.texture as Texture | undefined, code: e.code };
}

function makeTexture(element: HTMLVideoElement): Texture {
  // The cache decides when to play; the source only follows the element's frames.
  const source = new VideoSource({ resource: element, autoPlay: false, autoLoad: true });
  return new Texture({ source });
}

let installed = false;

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
