// The board shell's commands as actions, so a shortcut, a menu entry and a toolbar button run the same code.

import type { BoardEditor } from "../board";
import {
  arrangeAlignSelection,
  bringForward,
  bringToFront,
  groupSelection,
  lockSelection,
  sendBackward,
  sendToBack,
  ungroupSelection,
} from "../board/ops/selection";
import type { BoardNode, NodeType, Viewport } from "../board/types";
import { candidatePaths } from "../board/kinds/paths";
import type { ActionTable } from "./registry";

export type ShellTool =
  | "select"
  | "hand"
  | "sticky"
  | "text"
  | "code"
  | "frame"
  | "connector"
  | "shape"
  | "pen"
  | "highlighter"
  | "eraser"
  | "precisionEraser";

/** What the board shell hands its commands: its state and the callbacks that change it. */
export interface ShellCommandHost {
  editor: BoardEditor;
  tool: ShellTool;
  /** The canvas area in pixels; zoom keys zoom about its centre. */
  size: { w: number; h: number };
  setTool(tool: ShellTool | ((previous: ShellTool) => ShellTool)): void;
  setShapeKind(kind: "rect" | "ellipse"): void;
  setShapesOpen(open: boolean): void;
  setStickyOpen(open: boolean): void;
  setPenOpen(open: boolean): void;
  setFramesOpen(open: boolean): void;
  beginEdit(id: string): void;
  flushAndSave(): void;
  flushAndSaveAs(): void;
  copySelectionAdaptive(): void;
  cutSelectionAdaptive(): void;
  handlePaste(): void;
  focusSelection(): void;
  duplicateSelection?(): void;
  onCopyAsNookpane?(): void;
  onPackSelection?(): void;
  /** The card's stored paths, most preferred first. */
  onOpenNestedBoard?(paths: string[]): void;
  openLocalPath(path: string): void;
  pickImage(): void;
  /** Absent until the window can import videos; the key then does nothing. */
  pickVideo?(): void;
}

/** What Enter does to a node of each kind: open its file, open its board, edit its text, or nothing. */
const EDIT_TARGET: Readonly<Record<NodeType, "file" | "board" | "text" | null>> = {
  sticky: "text",
  text: "text",
  frame: "text",
  fileLink: "file",
  nestedBoard: "board",
  shape: null,
  code: null,
  image: null,
  video: null,
  pdf: null,
  web: null,
  connector: null,
  drawing: null,
  kanbanBoard: null,
  kanbanGroup: null,
  kanbanCard: null,
  agentRun: null,
};

export function editTargetOf(type: string): "file" | "board" | "text" | null {
  return (EDIT_TARGET as Readonly<Record<string, "file" | "board" | "text" | null>>)[type] ?? null;
}

export function singleSelected(editor: BoardEditor): BoardNode | undefined {
  const ids = editor.getSelection();
  return ids.length === 1 ? editor.getNode(ids[0]) : undefined;
}

export const ZOOM_STEP = 1.1;
export const MIN_ZOOM = 0.03;
export const MAX_ZOOM = 8;

/** Zooms by `factor` keeping the world point under the centre of the canvas area where it is. */
export function zoomAboutCentre(viewport: Viewport, size: { w: number; h: number }, factor: number): Viewport {
  const zoom = Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, viewport.zoom * factor));
  const cx = size.w / 2;
  const cy = size.h / 2;
  return { x: cx - ((cx - viewport.x) * zoom) / viewport.zoom, y: cy - ((cy - viewport.y) * zoom) / viewport.zoom, zoom };
}

/**
 * The actions behind the shell's catalogue commands. `host` is read at each call, so the table can be registered
 * once while the shell's state changes under it.
 */
export function shellActions(host: () => ShellCommandHost): ActionTable {
  const editor = () => host().editor;
  const selection = () => editor().getSelection();
  const hasSelection = () => selection().length > 0;
  const always = () => true;
  type Menus = { shapes?: boolean; sticky?: boolean; pen?: boolean; frames?: boolean };
  const menus = (open: Menus) => {
    const h = host();
    if (open.shapes !== undefined) h.setShapesOpen(open.shapes);
    if (open.sticky !== undefined) h.setStickyOpen(open.sticky);
    if (open.pen !== undefined) h.setPenOpen(open.pen);
    if (open.frames !== undefined) h.setFramesOpen(open.frames);
  };
  const closeAll: Menus = { shapes: false, sticky: false, pen: false, frames: false };
  const tool = (t: ShellTool, open: Menus = closeAll) => ({
    run: () => {
      menus(open);
      host().setTool(t);
    },
    enabled: always,
  });
  const onSelection = (run: (e: BoardEditor) => void) => ({ run: () => run(editor()), enabled: hasSelection });
  const align = (direction: "left" | "right" | "top" | "bottom") => ({
    run: () => arrangeAlignSelection(editor(), direction),
    enabled: () => selection().length >= 2,
  });
  const zoom = (factor: number) => ({
    run: () => {
      const h = host();
      h.editor.setViewport(zoomAboutCentre(h.editor.getMeta().viewport, h.size, factor));
    },
    enabled: always,
  });
  const optional = (pick: (h: ShellCommandHost) => (() => void) | undefined, enabled = always) => ({
    run: () => pick(host())?.call(host()),
    enabled: () => pick(host()) !== undefined && enabled(),
  });

  return {
    "file.save": { run: () => host().flushAndSave(), enabled: always },
    "file.saveAs": { run: () => host().flushAndSaveAs(), enabled: always },
    "selection.escape": {
      run: () => {
        const h = host();
        if (hasSelection()) h.editor.setSelection([]);
        else {
          h.setTool("select");
          h.setShapesOpen(false);
        }
      },
      enabled: () => hasSelection() || host().tool !== "select",
    },
    "selection.edit": {
      run: () => {
        const h = host();
        const node = singleSelected(h.editor);
        const path = typeof node?.props?.path === "string" ? node.props.path : "";
        switch (node && editTargetOf(node.type)) {
          case "file":
            if (path) h.openLocalPath(path);
            break;
          case "board":
            if (path) h.onOpenNestedBoard?.(candidatePaths(path, node!.props.paths));
            break;
          case "text":
            h.beginEdit(node!.id);
            break;
        }
      },
      enabled: () => selection().length === 1,
    },
    "selection.focus": { run: () => host().focusSelection(), enabled: hasSelection },
    "edit.duplicate": optional((h) => h.duplicateSelection),
    "arrange.copyAsNookpane": optional((h) => h.onCopyAsNookpane),
    "edit.copy": { run: () => host().copySelectionAdaptive(), enabled: always },
    "edit.cut": { run: () => host().cutSelectionAdaptive(), enabled: always },
    "edit.paste": { run: () => host().handlePaste(), enabled: always },
    "arrange.group": { run: () => groupSelection(editor()), enabled: always },
    "arrange.ungroup": { run: () => ungroupSelection(editor()), enabled: always },
    "arrange.pack": optional((h) => h.onPackSelection, hasSelection),
    "arrange.lock": onSelection((e) => {
      const anyUnlocked = e.getSelection().some((id) => !e.getNode(id)?.locked);
      lockSelection(e, anyUnlocked);
    }),
    "arrange.bringForward": { run: () => bringForward(editor()), enabled: always },
    "arrange.bringToFront": { run: () => bringToFront(editor()), enabled: always },
    "arrange.sendBackward": { run: () => sendBackward(editor()), enabled: always },
    "arrange.sendToBack": { run: () => sendToBack(editor()), enabled: always },
    "view.zoomIn": zoom(ZOOM_STEP),
    "view.zoomOut": zoom(1 / ZOOM_STEP),
    "view.zoomReset": { run: () => editor().setViewport({ x: 0, y: 0, zoom: 1 }), enabled: always },
    "view.arrangeAlignLeft": align("left"),
    "view.arrangeAlignRight": align("right"),
    "view.arrangeAlignTop": align("top"),
    "view.arrangeAlignBottom": align("bottom"),
    "tool.select": tool("select"),
    "tool.hand": tool("hand"),
    "tool.sticky": tool("sticky", { sticky: true, shapes: false, pen: false }),
    "tool.text": tool("text"),
    "tool.frame": tool("frame", { shapes: false, sticky: false, pen: false, frames: true }),
    "tool.connector": tool("connector"),
    "tool.shapeRect": {
      run: () => {
        menus(closeAll);
        host().setShapeKind("rect");
        host().setTool("shape");
      },
      enabled: always,
    },
    "tool.shapeEllipse": {
      run: () => {
        menus(closeAll);
        host().setShapeKind("ellipse");
        host().setTool("shape");
      },
      enabled: always,
    },
    "tool.shapesMenu": tool("shape", { shapes: true, sticky: false, pen: false }),
    "tool.pen": {
      run: () => {
        menus({ sticky: false, shapes: false, pen: true });
        host().setTool((t) => (t === "highlighter" || t === "eraser" || t === "precisionEraser" ? t : "pen"));
      },
      enabled: always,
    },
    "tool.eraser": {
      run: () => {
        menus({ sticky: false, shapes: false, pen: true });
        host().setTool((t) => (t === "eraser" ? "precisionEraser" : "eraser"));
      },
      enabled: always,
    },
    "tool.image": {
      run: () => {
        menus(closeAll);
        host().pickImage();
      },
      enabled: always,
    },
    "tool.video": {
      run: () => {
        menus(closeAll);
        host().pickVideo?.();
      },
      enabled: () => host().pickVideo !== undefined,
    },
  };
}
