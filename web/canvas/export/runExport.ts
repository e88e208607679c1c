// The export driver: each task rendered in turn into the chosen folder, as PNG files or as pages of one PDF.
// One task's failure is recorded and the others go on; cancelling keeps what was written.

import type { Scene } from "../../board/types";
import { clampExportScale, EXPORT_BOUNDS_PAD } from "./budget";
import { buildImagePdf, type PdfPage } from "./pdf";
import { cleanFileName, joinExportPath, pngBaseName, uniqueFileName } from "./names";
import type { ImageSourceFn } from "./pictures";
import { worldBounds } from "../../board/geometry";
import { renderNodesToPng, type RenderResult } from "./render";
import { exportTasks, type ExportScope } from "./tasks";

export interface ExportIo {
  listDir(dir: string): Promise<string[]>;
  writeFile(path: string, bytes: Uint8Array): Promise<void>;
}

export interface ExportRequest {
  scene: Scene;
  selection: readonly string[];
  scope: ExportScope;
  format: "png" | "pdf";
  scale: number;
  boardName: string;
  dir: string;
  io: ExportIo;
  getImageSource?: ImageSourceFn;
  getVideoElement?: (assetId: string) => HTMLVideoElement | null | undefined;
  onProgress?(done: number, total: number, label: string): void;
  shouldCancel?(): boolean;
  /** The renderer; tests hand in their own. */
  render?: typeof renderNodesToPng;
}

export interface ExportFailure {
  name: string;
  reason: string;
}

export interface ExportResult {
  files: string[];
  sizes: Record<string, number>;
  failures: ExportFailure[];
  cancelled: boolean;
  total: number;
  appliedScale?: number;
}

const errorText = (e: unknown) => (e instanceof Error ? e.message : String(e));

async function blobBytes(result: RenderResult): Promise<Uint8Array> {
  return new Uint8Array(await result.blob.arrayBuffer());
}

export async function runExport(req: ExportRequest): Promise<ExportResult> {
  const { tasks } = exportTasks(req.scene, req.selection, req.scope);
  const result: ExportResult = { files: [], sizes: {}, failures: [], cancelled: false, total: tasks.length };
  if (tasks.length === 0) return result;
  const render = req.render ?? renderNodesToPng;
  const taken = new Set<string>();
  try {
    for (const name of await req.io.listDir(req.dir)) taken.add(name.toLowerCase());
  } catch {
    // An unreadable folder takes no names; writing will tell whether it can be used.
  }
  const byId = new Map(req.scene.nodes.map((n) => [n.id, n]));
  const pages: PdfPage[] = [];
  const write = async (name: string, bytes: Uint8Array) => {
    await req.io.writeFile(joinExportPath(req.dir, name), bytes);
    result.files.push(name);
    result.sizes[name] = bytes.length;
  };

  for (let i = 0; i < tasks.length; i++) {
    if (req.shouldCancel?.()) {
      result.cancelled = true;
      return result;
    }
    const task = tasks[i];
    req.onProgress?.(i, tasks.length, task.name);
    try {
      const nodes = task.nodeIds.map((id) => byId.get(id)).filter((n) => n !== undefined);
      if (nodes.length === 0) throw new Error("空的 Frame");
      const b = worldBounds(nodes)!;
      const clamp = clampExportScale(b.maxX - b.minX + EXPORT_BOUNDS_PAD, b.maxY - b.minY + EXPORT_BOUNDS_PAD, req.scale);
      if (clamp.clamped) result.appliedScale = clamp.scale;
      const pdf = req.format === "pdf";
      const rendered = await render(nodes, clamp.scale, {
        includeBackground: true,
        peers: nodes,
        requireImageBytes: true,
        getImageSource: req.getImageSource,
        getVideoElement: req.getVideoElement,
        imageType: pdf ? "image/jpeg" : "image/png",
        quality: 0.92,
      });
      const bytes = await blobBytes(rendered);
      if (pdf) pages.push({ data: bytes, width: rendered.width, height: rendered.height });
      else await write(uniqueFileName(pngBaseName(req.boardName, task.name, i + 1), ".png", taken), bytes);
    } catch (error) {
      result.failures.push({ name: task.name, reason: errorText(error) });
    }
  }

  if (req.format === "pdf" && pages.length > 0) {
    if (req.shouldCancel?.()) {
      result.cancelled = true;
      return result;
    }
    await write(uniqueFileName(cleanFileName(req.boardName) || "Board", ".pdf", taken), buildImagePdf(pages));
  }
  req.onProgress?.(tasks.length, tasks.length, "");
  return result;
}
