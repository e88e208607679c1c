import type { VideoProps } from "../types";
import { PICTURE_ADJUST_ABSENT, pixelSize } from "./image";
import { defaultSizeLimits, type KindModule } from "./kind";
import { candidatePaths } from "./paths";

export const videoKind: KindModule<"video"> = {
  type: "video",
  idPrefix: "video",
  rotatable: true,
  absent: { mimeType: "video/mp4", loop: false, muted: false, volume: 1, ...PICTURE_ADJUST_ABSENT },
  sizeLimits: defaultSizeLimits,
};

export interface VideoOptions {
  srcPath?: string;
  srcPaths?: string[];
  posterAssetId?: string;
  pixelWidth?: number;
  pixelHeight?: number;
  duration?: number;
}

export function newVideoProps(assetId: string, mimeType: string, opts: VideoOptions = {}): VideoProps {
  const props: VideoProps = { assetId, mimeType, ...pixelSize(opts) };
  if (opts.srcPath) props.srcPath = opts.srcPath;
  const paths = candidatePaths(opts.srcPath, opts.srcPaths);
  if (paths.length) props.srcPaths = paths;
  if (opts.posterAssetId) props.posterAssetId = opts.posterAssetId;
  if (typeof opts.duration === "number" && Number.isFinite(opts.duration) && opts.duration > 0) props.duration = opts.duration;
  return props;
}
