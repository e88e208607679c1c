import { type KindModule } from "./kind";
import { snapKanbanWidth } from "./kanbanWidth";

export const kanbanGroupKind: KindModule<"kanbanGroup"> = {
  type: "kanbanGroup",
  idPrefix: "kg",
  rotatable: false,
  absent: { title: "", cardIds: [], widthCells: 8, fillAlpha: 1 },
  sizeLimits: (_node, w, h) => ({ width: snapKanbanWidth(w), height: Math.max(64, h) }),
};
