// Drops the page receives itself (drags that start in the page, or everything in a plain browser): the pictures
// among the dropped files and addresses embedded, the other files copied to disk and placed like dropped paths.

import { isPsdFile } from "../canvas/media/designFiles";
import { type StagedFile, droppedFileKey } from "./dropFiles";
import type { DropImports } from "./dropProgress";
import { type DropBoard, type DropGate, type WorldPoint, classifyDroppedPath, embedDroppedImage, endDropImport, newDropRun } from "./dropImport";
import type { CollectedDrop } from "./dropTransfer";

/**
 * A DataTransfer as it was during its drop event. The web view empties the real one once the event has been
 * dispatched, and reading the dropped files and loading addresses takes longer than that.
 */
export interface DroppedTransfer {
  types: string[];
  files: File[];
  /** The Files of the items whose kind is "file". */
  itemFiles: File[];
  itemCount: number;
  getData(type: string): string;
}

const DATA_TYPES = ["text/html", "text/cfhtml", "text/uri-list", "DownloadURL", "downloadurl", "text/x-moz-url", "text/x-moz-url-data", "text/plain"];

export function snapshotTransfer(dt: DataTransfer): DroppedTransfer {
  const read = (type: string) => {
    try {
      return dt.getData(type) ?? "";
    } catch {
      return "";
    }
  };
  const data = new Map(DATA_TYPES.map((type) => [type, read(type)]));
  const items = Array.from(dt.items ?? []);
  return {
    types: Array.from(dt.types ?? []),
    files: Array.from(dt.files ?? []),
    itemFiles: items.filter((i) => i.kind === "file").map((i) => i.getAsFile()).filter((f): f is File => !!f),
    itemCount: items.length,
    getData: (type) => data.get(type) ?? read(type),
  };
}

export const asTransfer = (dt: DataTransfer | DroppedTransfer): DroppedTransfer => ("itemFiles" in dt ? dt : snapshotTransfer(dt));

/** "types=[…] files=N items=N", for console lines about a drop. */
export function describeDataTransfer(dt: DataTransfer | DroppedTransfer): string {
  const t = asTransfer(dt);
  return `types=[${t.types.join(",")}] files=${t.files.length} items=${t.itemCount}`;
}

export interface BoardDropDeps {
  gate: DropGate;
  imports: DropImports;
  board: DropBoard;
  /** The board point under a point in CSS pixels of the page. */
  toWorld(clientX: number, clientY: number): WorldPoint;
  collect(dt: DroppedTransfer, options: { shouldAbort(): boolean; token: string }): Promise<CollectedDrop>;
  stage(file: File): Promise<StagedFile | null>;
}

// Text dragged into a text field is the field's to take.
function isEditable(target: EventTarget | null): boolean {
  if (typeof Element === "undefined" || !(target instanceof Element)) return false;
  return !!target.closest("input, textarea, [contenteditable=''], [contenteditable='true']");
}

export function createBoardDropHandlers(deps: BoardDropDeps) {
  const { gate, imports, board } = deps;

  async function importDrop(dt: DroppedTransfer, clientX: number, clientY: number): Promise<void> {
    const load = imports.start();
    try {
      const run = newDropRun(deps.toWorld(clientX, clientY));
      const { images, consumedFileKeys } = await deps.collect(dt, { shouldAbort: load.cancelled, token: load.token });
      for (const [i, image] of images.entries()) {
        if (load.cancelled()) break;
        load.progress(i, images.length);
        try {
          await embedDroppedImage(board, run, image.bytes, image.name);
        } catch (error) {
          console.warn("HTML drop embed failed:", error);
        }
        load.progress(i + 1, images.length);
      }
      for (const file of dt.files) {
        if (load.cancelled()) break;
        if (consumedFileKeys.has(droppedFileKey(file))) continue;
        // A picture file that could not be read as one is not linked either.
        if ((file.type ?? "").startsWith("image/") && !isPsdFile(file.name)) continue;
        try {
          const staged = await deps.stage(file);
          if (staged) await classifyDroppedPath(board, run, staged.path, staged.name, true);
        } catch (error) {
          console.warn("drop file link failed:", error);
        }
      }
      if (!endDropImport(board, run, load, { x: clientX, y: clientY })) {
        console.warn("Drop produced no items:", describeDataTransfer(dt));
        gate.release();
        load.finish(0, true);
      }
    } catch (error) {
      console.warn("HTML drop handling failed:", error);
      load.finish(0, true);
    }
  }

  return {
    onBoardDragOver(event: DragEvent): void {
      if (!event.dataTransfer || !gate.showsBoard() || event.defaultPrevented || isEditable(event.target)) return;
      event.preventDefault();
      event.dataTransfer.dropEffect = "copy";
    },
    /** Resolves when the drop's import has ended (at once for a drop left alone). */
    onBoardDrop(event: DragEvent): Promise<void> {
      // A drop that a part of the page took (the workspace panel's folder drop) is not the board's.
      if (!event.dataTransfer || !gate.showsBoard() || event.defaultPrevented || isEditable(event.target)) return Promise.resolve();
      event.preventDefault();
      event.stopPropagation();
      if (!gate.open()) return Promise.resolve();
      gate.accept();
      return importDrop(snapshotTransfer(event.dataTransfer), event.clientX, event.clientY);
    },
  };
}
