// Files that a drop brings: browser File objects read as pictures or copied to disk so a file link can point at
// them, and dropped paths looked up on disk. Failures are console warnings and no result.

import { isEmbeddableImagePath } from "../canvas/media/imageFormats";
import { lastSegment } from "../board/kinds/paths";
import { mkdir, stat, writeFile } from "../shell/fs";
import { join, tempDir } from "../shell/path";
import { type CollectedImage, applySniffedImageName, dibToBmp, generatedDropName, sniffImageKind } from "./dropParse";

export const DROP_STAGING_FOLDER = "nookpane-drop-files";

export interface StagedFile {
  path: string;
  name: string;
}

/** How a File read as a picture is known again among the dropped files: name + ":" + size. */
export const droppedFileKey = (file: File) => `${file.name}:${file.size}`;

export function mayBeImageFile(file: File): boolean {
  const type = file.type ?? "";
  return type.startsWith("image/") || type === "application/octet-stream" || type === "" || isEmbeddableImagePath(file.name);
}

const HAS_EXT = /\.[A-Za-z0-9]+$/;

/** A dropped File as a picture with a name that fits its bytes, or null when it is none. */
export async function readDroppedImageFile(file: File): Promise<CollectedImage | null> {
  try {
    // Design files are asked about as files, never flattened here.
    if (/\.psd$/i.test(file.name)) return null;
    const bytes = new Uint8Array(await file.arrayBuffer());
    if (bytes.length === 0) return null;
    const kind = sniffImageKind(bytes);
    const type = file.type ?? "";
    if (!kind && !type.startsWith("image/") && !isEmbeddableImagePath(file.name)) return null;
    if (kind === "dib") {
      return { bytes: dibToBmp(bytes), name: HAS_EXT.test(file.name) ? file.name.replace(HAS_EXT, ".bmp") : generatedDropName("bmp") };
    }
    const name = file.name ?? "";
    if (!name || name === "image" || !HAS_EXT.test(name)) {
      const ext = kind ?? (type.includes("jpeg") ? "jpg" : type.includes("gif") ? "gif" : "png");
      return { bytes, name: generatedDropName(ext) };
    }
    return { bytes, name: applySniffedImageName(name, kind) };
  } catch (error) {
    console.warn("drop file read failed:", error);
    return null;
  }
}

/** The local path some hosts put on a File, when it looks like one. */
export function fileHostPath(file: File): string | null {
  const held = file as File & { path?: unknown; filepath?: unknown };
  for (const candidate of [held.path, held.filepath]) {
    if (typeof candidate === "string" && candidate && (/[\\/]/.test(candidate) || /^[A-Za-z]:/.test(candidate))) return candidate;
  }
  return null;
}

/** A File's name made safe as one name in a folder. */
export function cleanStagedName(name: string): string {
  // eslint-disable-next-line no-control-regex
  const clean = (name || "dropped.bin").replace(/[<>:"/\\|?*\u0000-\u001f]/g, "_");
  // "." and ".." would name a folder, not a file in it.
  return clean && clean !== "." && clean !== ".." ? clean : "dropped.bin";
}

/** The File on disk: where the host says it is, else a copy in the temporary folder that a file link can keep. */
export async function stageDroppedOsFile(file: File): Promise<StagedFile | null> {
  try {
    const hostPath = fileHostPath(file);
    if (hostPath) return { path: hostPath, name: file.name || lastSegment(hostPath) || "file" };
    const folder = join(await tempDir(), DROP_STAGING_FOLDER);
    await mkdir(folder, { recursive: true }).catch(() => undefined);
    const name = cleanStagedName(file.name);
    const bytes = new Uint8Array(await file.arrayBuffer());
    if (bytes.length === 0) return null;
    const path = join(folder, `${Date.now()}_${Math.random().toString(36).slice(2, 7).padEnd(5, "0")}_${name}`);
    await writeFile(path, bytes);
    return { path, name };
  } catch (error) {
    console.warn("stage dropped file failed:", error);
    return null;
  }
}

/** The first of the paths that is a folder on disk, or null. */
export async function firstDirectory(paths: readonly string[]): Promise<string | null> {
  for (const path of paths) {
    if (!path) continue;
    try {
      if ((await stat(path)).isDirectory) return path;
    } catch {
      // A path that cannot be looked up is no folder to open.
    }
  }
  return null;
}
