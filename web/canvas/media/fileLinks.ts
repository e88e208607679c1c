// Cards for files the board does not take in: a file link whose icon is the best picture the system can give —
// a video's first frame, a design file's own preview (which makes the card large), else the desktop's icon for
// the file. A picture that cannot be had is logged and the card goes without; it never stops an import.

import type { EditorPort } from "../../board/editor/port";
import { FILE_LINK_HEIGHT, FILE_LINK_WIDTH } from "../../board/kinds/fileLink";
import { addFileLink } from "../../board/ops/create";
import { isDesktopShell } from "../../shell/bridge";
import { command, type DesignThumbnail } from "../../shell/commands";
import { toLocalFileAddress } from "../../shell/fileAddress";
import { readFile } from "../../shell/fs";
import { storeAssetBytes } from "./assetStore";
import { isDesignFile } from "./designFiles";
import { binaryReply, newAssetId } from "./imageImport";
import { isVideoPath } from "./videoFormats";
import { capturePosterFromUrl } from "./videoProbe";

const DESIGN_PREVIEW_EDGE = 1024;

export interface DesignPreview {
  iconAssetId: string;
  kind: DesignThumbnail["kind"];
  width: number;
  height: number;
}

function storeIcon(prefix: "icon" | "img", bytes: Uint8Array): string {
  const id = newAssetId(prefix);
  storeAssetBytes(id, bytes, ".png");
  return id;
}

/** The host's preview of a design file as a new icon asset, or null when it has none. */
export async function designThumbnail(path: string): Promise<DesignPreview | null> {
  try {
    const reply = await command("design_thumbnail", { path, maxEdge: DESIGN_PREVIEW_EDGE });
    if (!reply) return null;
    const bytes = await readFile(reply.png_path);
    if (bytes.length === 0) return null;
    return { iconAssetId: storeIcon("icon", bytes), kind: reply.kind, width: reply.width, height: reply.height };
  } catch (error) {
    console.warn("design_thumbnail failed:", error);
    return null;
  }
}

/** A frame of the video file as a new picture asset; empty outside the desktop program or on any failure. */
export async function videoPosterIcon(path: string): Promise<{ iconAssetId?: string }> {
  if (!isDesktopShell()) return {};
  try {
    const poster = await capturePosterFromUrl(toLocalFileAddress(path));
    if (!poster || poster.length === 0) throw new Error("no frame could be taken");
    return { iconAssetId: storeIcon("img", poster) };
  } catch (error) {
    console.warn("video poster capture failed:", error);
    return {};
  }
}

async function systemFileIcon(path: string): Promise<string | undefined> {
  try {
    const bytes = binaryReply(await command("get_file_icon", { path }));
    return bytes.length > 0 ? storeIcon("icon", bytes) : undefined;
  } catch (error) {
    console.warn("get_file_icon failed:", error);
    return undefined;
  }
}

const DEFAULT_PREVIEW_ASPECT = 1.6;

/** A large card is as wide as a small one and as high as the preview needs, within 140–360. */
export function largeFileLinkSize(aspect?: number): { width: number; height: number } {
  const a = aspect !== undefined && Number.isFinite(aspect) && aspect > 0 ? aspect : DEFAULT_PREVIEW_ASPECT;
  return { width: FILE_LINK_WIDTH, height: Math.min(360, Math.max(140, Math.round(FILE_LINK_WIDTH / a) + 40)) };
}

/** Adds a file link with its top-left at (x, y) and the best icon to be had; answers its id. */
export async function addFileLinkWithIcon(editor: EditorPort, path: string, x: number, y: number, given: { iconAssetId?: string } = {}): Promise<string> {
  let iconAssetId = given.iconAssetId;
  let large = iconAssetId !== undefined && isDesignFile(path);
  let aspect: number | undefined;
  if (!iconAssetId && isDesktopShell()) {
    if (isVideoPath(path)) iconAssetId = (await videoPosterIcon(path)).iconAssetId;
    if (!iconAssetId && isDesignFile(path)) {
      const preview = await designThumbnail(path);
      if (preview) {
        iconAssetId = preview.iconAssetId;
        large = true;
        if (preview.width > 0 && preview.height > 0) aspect = preview.width / preview.height;
      }
    }
    if (!iconAssetId) iconAssetId = await systemFileIcon(path);
  }
  const size = large ? largeFileLinkSize(aspect) : { width: FILE_LINK_WIDTH, height: FILE_LINK_HEIGHT };
  return addFileLink(editor, x, y, path, undefined, {
    iconAssetId,
    showPath: false,
    ...size,
    ...(large ? { display: "large" as const } : {}),
  });
}
