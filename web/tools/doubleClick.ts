// A double click of the left button: a frame's title band or a new text node on empty canvas, a group, or
// what the node under the pointer opens, plays or edits.

import type { BoardEditor, BoardNode } from "../board";
import { textEditOf } from "../board/kinds/registry";
import { addText } from "../board/ops/create";
import { expandSelectionToGroups, isGrouped, reparentSelectionFromContainment } from "../board/ops/selection";
import { kindDisplay } from "../canvas/kindDisplay";
import { media } from "../canvas/media/hooks";
import { hitTest } from "../canvas/spatial/hit";

export interface DoubleClickCallbacks {
  onRequestEdit?: (id: string, field?: "summary" | "body") => void;
  onOpenFileLink?: (id: string) => void;
  onOpenNestedBoard?: (id: string) => void;
}

/** The height of a kanban card's header, where a double click edits the summary instead of the body. */
const CARD_HEADER = 68;
/** How far above a frame's top edge its title still takes a double click, in screen pixels. */
const TITLE_REACH = 26;

/** Text a locked or grouped node still opens to be read and copied: its content, not a title or a label. */
const holdsText = (n: BoardNode) => textEditOf(n)?.readsWhenLocked === true;

export function doubleClick(editor: BoardEditor, sx: number, sy: number, toolId: string, cb: DoubleClickCallbacks): void {
  const v = editor.getMeta().viewport;
  const x = (sx - v.x) / v.zoom;
  const y = (sy - v.y) / v.zoom;
  const nodes = editor.getScene().nodes;
  const node = hitTest(nodes, { x, y }, editor.sceneRev, v.zoom);
  if (!node) {
    const frames = nodes.filter((n) => n.type === "frame" && !n.locked && typeof n.props.title === "string" && n.props.title !== "");
    frames.sort((a, b) => b.zIndex - a.zIndex);
    for (const f of frames) {
      const left = f.x * v.zoom + v.x;
      const top = f.y * v.zoom + v.y;
      if (sx >= left && sx <= left + f.width * v.zoom && sy <= top && sy >= top - TITLE_REACH) {
        editor.setSelection([f.id]);
        cb.onRequestEdit?.(f.id);
        return;
      }
    }
    if (toolId !== "select" && toolId !== "text") return;
    const id = addText(editor, x, y);
    reparentSelectionFromContainment(editor, [id]);
    cb.onRequestEdit?.(id);
    return;
  }
  if (isGrouped(editor, node.id)) {
    editor.setSelection(expandSelectionToGroups(editor, [node.id]));
    if (holdsText(node)) cb.onRequestEdit?.(node.id);
    return;
  }
  editor.setSelection([node.id]);
  // Playing is how a video is shown, not a change to it, so a locked one plays too.
  if (kindDisplay(node.type).plays === "video") {
    media().toggleVideo(node);
    return;
  }
  const edit = textEditOf(node);
  if (node.type === "fileLink") cb.onOpenFileLink?.(node.id);
  else if (node.type === "nestedBoard") cb.onOpenNestedBoard?.(node.id);
  else if (!edit || (node.locked && !edit.readsWhenLocked)) return;
  else if (edit.field === "summaryOrBody") cb.onRequestEdit?.(node.id, y - node.y <= CARD_HEADER ? "summary" : "body");
  else cb.onRequestEdit?.(node.id);
}
