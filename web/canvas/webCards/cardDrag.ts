// Moving and resizing a web card from its own bar, shield and corner: one gesture per drag, live changes while
// the pointer moves, and the card reparented by containment when a move ends.

import type { BoardEditor } from "../../board";
import { moveNodes, reparentSelectionFromContainment, setNodeBounds } from "../../board/ops/selection";
import { snapToGrid } from "../../tools/snap";
import { WEB_MIN_SIZE } from "./webCardRules";

export interface CardDrag {
  move(clientX: number, clientY: number, snap: boolean): void;
  end(): void;
  cancel(): void;
}

export function startCardDrag(
  editor: BoardEditor,
  id: string,
  kind: "move" | "resize",
  clientX: number,
  clientY: number,
  gridStep: number,
): CardDrag | null {
  const start = editor.getNode(id);
  if (!start || start.locked) return null;
  editor.setSelection([id]);
  const gesture = editor.beginGesture(kind === "move" ? "move web card" : "resize web card");
  const zoom = editor.getMeta().viewport.zoom || 1;
  const origin = { x: start.x, y: start.y, width: start.width, height: start.height };
  let moved = false;
  return {
    move(cx, cy, snap) {
      const dx = (cx - clientX) / zoom;
      const dy = (cy - clientY) / zoom;
      const node = editor.getNode(id);
      if (!node || !gesture.active) return;
      if (kind === "resize") {
        const width = Math.max(WEB_MIN_SIZE.width, origin.width + dx);
        const height = Math.max(WEB_MIN_SIZE.height, origin.height + dy);
        setNodeBounds(editor, id, origin.x, origin.y, width, height, { live: true });
      } else {
        // With the grid, the card's top-right corner lands on a grid point.
        let x = origin.x + dx;
        const y = snap ? snapToGrid(origin.y + dy, gridStep) : origin.y + dy;
        if (snap) x = snapToGrid(x + origin.width, gridStep) - origin.width;
        moveNodes(editor, [id], x - node.x, y - node.y, { live: true });
      }
      moved = true;
    },
    end() {
      if (moved && kind === "move") reparentSelectionFromContainment(editor, [id]);
      gesture.commit();
    },
    cancel() {
      gesture.cancel();
    },
  };
}
