import { type KindModule, noAssets, TITLE_EDIT } from "./kind";
import { snapKanbanWidth } from "./kanbanWidth";

export const kanbanGroupKind: KindModule<"kanbanGroup"> = {
  type: "kanbanGroup",
  idPrefix: "kg",
  rotatable: false,
  answerNote: null,
  hasText: false,
  textEdit: () => TITLE_EDIT,
  kanban: { members: { prop: "cardIds", kind: "kanbanCard" }, listedIn: "last" },
  toolbarSections: { text: "plain", appearance: { fill: false, border: false, opacity: true, media: false }, content: true, arrange: true, common: true },
  zBand: "group",
  assetIds: noAssets,
  absent: { title: "", cardIds: [], widthCells: 8, fillAlpha: 1 },
  sizeLimits: (_node, w, h) => ({ width: snapKanbanWidth(w), height: Math.max(64, h) }),
};
