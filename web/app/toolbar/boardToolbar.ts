// How the board shell hooks the left toolbar up: its state from `useToolbarState`, the image and video buttons
// through the window's action registry (the same actions as their keys), and the insertions of this folder.

import type { BoardEditor } from "../../board";
import { createFrameAroundSelection } from "../../board/ops/selection";
import type { ContentPalette } from "../../board/palette";
import type { ActionRegistry } from "../../actions";
import { addKanbanAtCentre, addWebRemote, pickLocalWeb, type ViewSize } from "./insertions";
import type { LeftToolbarProps } from "./LeftToolbar";
import type { ToolbarState } from "./useToolbarState";

export interface BoardToolbarDeps {
  editor: BoardEditor;
  tool: string;
  setTool(tool: string): void;
  state: ToolbarState;
  palette: ContentPalette;
  hasSelection: boolean;
  /** Read when an insertion lands, so a window resized meanwhile still centres it. */
  view(): ViewSize;
  actions: ActionRegistry;
  /** Whether the window can import a video yet; the video button waits for it. */
  canPickVideo: boolean;
  toast?(text: string): void;
}

export function boardToolbarProps(d: BoardToolbarDeps): LeftToolbarProps {
  const { editor, state: s } = d;
  const toSelect = () => d.setTool("select");
  return {
    tool: d.tool,
    stickyFill: s.stickyFill,
    shapeKind: s.shapeKind,
    framePreset: s.framePreset,
    drawingPresets: s.drawingPresets,
    palette: d.palette,
    stickyOpen: s.stickyOpen,
    shapesOpen: s.shapesOpen,
    penOpen: s.penOpen,
    framesOpen: s.framesOpen,
    hasSelection: d.hasSelection,
    onToolChange: d.setTool,
    onStickyFillChange: s.setStickyFill,
    onShapeKindChange: s.setShapeKind,
    onFramePresetChange: s.setFramePreset,
    onStickyOpenChange: s.setStickyOpen,
    onShapesOpenChange: s.setShapesOpen,
    onPenOpenChange: s.setPenOpen,
    onFramesOpenChange: s.setFramesOpen,
    onDrawingPresetsChange: s.onDrawingPresetsChange,
    onCreateFrameAroundSelection: () => {
      createFrameAroundSelection(editor);
      toSelect();
    },
    onAddKanban: () => void addKanbanAtCentre(editor, d.view()),
    onAddWebRemote: (address) => {
      if (addWebRemote(editor, address, d.view(), (text) => d.toast?.(text))) toSelect();
    },
    onPickLocalWeb: () => pickLocalWeb(editor, d.view, toSelect),
    onPickImage: () => void d.actions.run("tool.image"),
    onPickVideo: d.canPickVideo ? () => void d.actions.run("tool.video") : undefined,
  };
}
