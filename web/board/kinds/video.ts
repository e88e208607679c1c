import type { SourceFileFields, VideoProps } from "../types";
import { PICTURE_ADJUST_ABSENT, pixelSize, positive } from "./image";
import { assetsIn, defaultSizeLimits, type KindModule, noTextEdit } from "./kind";
import { sourcePathProps } from "./paths";

export const videoKind: KindModule<"video"> = {
  type: "video",
  idPrefix: "video",
  rotatable: true,
  answerNote: null,
  hasText: false,
  textEdit: noTextEdit,
  kanban: null,
  toolbarSections: { text: null, appearance: { fill: false, border: false, opacity: true, media: true }, content: true, arrange: true, common: true },
  zBand: "node",
  assetIds: assetsIn("assetId", "posterAssetId"),
  absent: { mimeType: "video/mp4", loop: false, muted: false, volume: 1, ...PICTURE_ADJUST_ABSENT },
  sizeLimits: defaultSizeLimits,
};

export interface VideoOptions extends SourceFileFields {
  posterAssetId?: string;
  duration?: number;
}

export function newVideoProps(assetId: string, mimeType: string, opts: VideoOptions = {}): VideoProps {
  const props: VideoProps = { assetId, mimeType, ...pixelSize(opts), ...sourcePathProps(opts) };
  if (opts.posterAssetId) props.posterAssetId = opts.posterAssetId;
  if (positive(opts.duration)) props.duration = opts.duration;
  return props;
}
