// What the board shell inserts for the left toolbar and the image key: pictures, web cards (remote and local
// HTML) and kanban boards, each placed around the middle of the view.

import type { BoardEditor } from "../../board";
import { addWeb } from "../../board/ops/create";
import { addKanbanBoard } from "../../board/ops/kanban";
import { WEB_SIZE } from "../../board/kinds/web";
import { storeAssetBytes } from "../../canvas/media/assetStore";
import { imageFileAcceptAttr } from "../../canvas/media/imageFormats";
import { embedImageBytes } from "../../canvas/media/imageImport";
import { normalizeWebAddress } from "./toolbarRules";

export interface ViewSize {
  w: number;
  h: number;
}

/** Chinese in every language, like the rest of the web-card texts. */
export const INVALID_WEB_ADDRESS = "网页地址无效";

/** The world point in the middle of the view. */
export function viewCentreWorld(editor: BoardEditor, view: ViewSize): { x: number; y: number } {
  const { x, y, zoom } = editor.getMeta().viewport;
  return { x: (view.w / 2 - x) / zoom, y: (view.h / 2 - y) / zoom };
}

/**
 * Asks for one file through a temporary file input. The input lives only while the dialog is open; a cancelled
 * dialog leaves nothing behind but the element, which the next pick of the same kind replaces.
 */
export function pickOneFile(id: string, accept: string, picked: (file: File) => void): void {
  document.getElementById(id)?.remove();
  const input = document.createElement("input");
  input.type = "file";
  input.id = id;
  input.accept = accept;
  input.style.display = "none";
  input.addEventListener("change", () => {
    const file = input.files?.[0];
    input.remove();
    if (file) picked(file);
  });
  document.body.append(input);
  input.click();
}

/** Asks for an image file and places it centred in the view; `done` runs once it is on the board. */
export function pickImage(editor: BoardEditor, view: () => ViewSize, done: () => void): void {
  pickOneFile("nookpane-image-picker", imageFileAcceptAttr(), (file) => {
    const c = viewCentreWorld(editor, view());
    void file
      .arrayBuffer()
      .then((buffer) => embedImageBytes(editor, new Uint8Array(buffer), file.name, c.x, c.y))
      .then(done, (error: unknown) => console.warn("[nookpane] placing the image failed", error));
  });
}

/** A card of the web card's size centred on the view. */
function webCardCorner(editor: BoardEditor, view: ViewSize): { x: number; y: number } {
  const c = viewCentreWorld(editor, view);
  return { x: c.x - WEB_SIZE.width / 2, y: c.y - WEB_SIZE.height / 2 };
}

/** Adds a remote web card for a typed address; true when a card was added. An unusable address says so. */
export function addWebRemote(editor: BoardEditor, text: string, view: ViewSize, toast: (text: string) => void): boolean {
  const address = normalizeWebAddress(text);
  if (address.kind === "empty") return false;
  if (address.kind === "invalid") {
    toast(INVALID_WEB_ADDRESS);
    return false;
  }
  const at = webCardCorner(editor, view);
  addWeb(editor, at.x, at.y, { mode: "remote", url: address.url });
  return true;
}

/** The card title of a local page: its file name without the ".html" or ".htm" ending. */
export function localWebTitle(fileName: string): string {
  return fileName.replace(/\.html?$/i, "");
}

/** Asks for an HTML file, keeps its bytes as an asset of the board and adds a local web card showing it. */
export function pickLocalWeb(editor: BoardEditor, view: () => ViewSize, done: () => void): void {
  pickOneFile("nookpane-web-picker", ".html,.htm,text/html", (file) => {
    void file.arrayBuffer().then(
      (buffer) => {
        const assetId = `web_${globalThis.crypto.randomUUID().slice(0, 8)}`;
        storeAssetBytes(assetId, new Uint8Array(buffer), ".html");
        const at = webCardCorner(editor, view());
        addWeb(editor, at.x, at.y, { mode: "local", assetId, title: localWebTitle(file.name) });
        done();
      },
      (error: unknown) => console.warn("[nookpane] reading the page failed", error),
    );
  });
}

/** A new kanban board around the middle of the view. */
export function addKanbanAtCentre(editor: BoardEditor, view: ViewSize): string {
  const c = viewCentreWorld(editor, view);
  return addKanbanBoard(editor, c.x - 146, c.y - 106);
}
