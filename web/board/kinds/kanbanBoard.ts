import { type KindModule, noAssets, TITLE_EDIT } from "./kind";
import { snapKanbanWidth } from "./kanbanWidth";

export const kanbanBoardKind: KindModule<"kanbanBoard"> = {
  type: "kanbanBoard",
  idPrefix: "kb",
  rotatable: false,
  answerNote: null,
  hasText: false,
  textEdit: () => TITLE_EDIT,
  kanban: { members: { prop: "groupIds", kind: "kanbanGroup" }, listedIn: null },
  toolbarSections: { text: "plain", appearance: { fill: true, border: false, opacity: false, media: false }, content: true, arrange: true, common: true },
  zBand: "board",
  assetIds: noAssets,
  absent: { title: "", groupIds: [], widthCells: 8, fillAlpha: 1 },
  sizeLimits: (_node, w, h) => ({ width: snapKanbanWidth(w), height: Math.max(64, h) }),
};
