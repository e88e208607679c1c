import { type KindModule, noAssets } from "./kind";
import { snapKanbanWidth } from "./kanbanWidth";

export const kanbanGroupKind: KindModule<"kanbanGroup"> = {
  type: "kanbanGroup",
  idPrefix: "kg",
  rotatable: false,
  answerNote: false,
  hasText: false,
  kanban: true,
  assetIds: noAssets,
  absent: { title: "", cardIds: [], widthCells: 8, fillAlpha: 1 },
  sizeLimits: (_node, w, h) => ({ width: snapKanbanWidth(w), height: Math.max(64, h) }),
};
