// The board model: records, pure functions over them, the per-kind modules and the editor.
export * from "./types";
export * from "./ids";
export * from "./zbands";
export * from "./model";
export * from "./containment";
export * from "./geometry";
export * from "./palette";
export * from "./shapes";
export * from "./textLines";
export { assertNever } from "./assertNever";
export {
  BoardEditor,
  HISTORY_LIMIT,
  type CommitOptions,
  type DraftTools,
  type EditorPort,
  type Gesture,
  type LoadOptions,
  type Mutator,
  type SceneObserver,
  prepareLoadedScene,
} from "./editor/BoardEditor";
export { deepCopy } from "./editor/recorder";
export { installKanbanHooks, type KanbanHooks } from "./editor/kanbanHooks";
export {
  KINDS,
  hasTextBody,
  isAiAnswer,
  isKanbanKind,
  isRotatable,
  kindModule,
  nodeAssetIds,
  propOr,
  sceneAssetIds,
  sizeLimits,
} from "./kinds/registry";
export type { KindModule, Size } from "./kinds/kind";
export { DEFAULT_FONT_FAMILY } from "./kinds/kind";
export { STICKY_SIZES, isStickySize } from "./kinds/sticky";
export { FRAME_PRESETS, framePreset, framePresetLabel, type FramePreset } from "./kinds/frame";
export { normalizeToneRange, flipTransform } from "./kinds/image";
export { effectiveWebZoom } from "./kinds/web";
export { kanbanCardHeaderHeight } from "./kinds/kanbanCard";
export { snapKanbanCells, snapKanbanWidth, KANBAN_CELL } from "./kinds/kanbanWidth";
export {
  answerSummary,
  lineHeightFor,
  type LineKind,
  TEXT_PADDING,
  TOOLBAR_FONT_SIZES,
  ANSWER_HEADER_WIDTH,
  ANSWER_HEADER_HEIGHT,
} from "./kinds/textStyle";
export {
  addAgentRun,
  addCode,
  addFileLink,
  addFrame,
  addImage,
  addNestedBoard,
  addPdf,
  addShape,
  addSticky,
  addText,
  addVideo,
  addWeb,
  type CodeOptions,
  type MediaArgs,
} from "./ops/create";
export { resizeNode, setStickySize, switchedNode, switchType, type SwitchTarget } from "./ops/reshape";
export {
  boardHeaderHeight,
  fitCardHeight,
  kanbanDescendants,
  kanbanDropIndicator,
  kanbanDropTarget,
  kanbanNodes,
  kanbanRoot,
  layoutContainer,
  layoutList,
  listHeaderHeight,
  type KanbanDropIndicator,
} from "./kanban";
// Loading the kanban operations installs the layout the editor runs after load, undo and redo.
export {
  addKanbanBoard,
  addKanbanCard,
  addKanbanGroup,
  animateKanbanContainerSize,
  finishKanbanDrag,
  getKanbanAnimGeneration,
  relayoutAllKanban,
  relayoutWithConnectors,
  setKanbanWidth,
  toggleKanbanCard,
} from "./ops/kanban";
