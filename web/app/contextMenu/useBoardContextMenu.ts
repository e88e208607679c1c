// The board shell's side of the context menu: where it opens, the keymap its labels read, and the copy flag
// that lasts as long as the board view.

import { useCallback, useEffect, useState } from "react";
import type { RefObject } from "react";
import type { BoardEditor } from "../../board";
import { screenToWorld } from "../../canvas/viewport";
import type { ContextMenuState } from "./contextMenuEntries";

export { useEffectiveKeymap } from "../../settings/useEffectiveKeymap";

export interface CanvasMenuRequest {
  sx: number;
  sy: number;
  clientX: number;
  clientY: number;
  nodeId: string | null;
}

/** The menu's state for a right click reported by the canvas; an empty spot also carries its board point. */
export function canvasMenuState(request: CanvasMenuRequest, world: { x: number; y: number }): ContextMenuState {
  const state: ContextMenuState = { x: request.clientX, y: request.clientY, nodeId: request.nodeId };
  if (request.nodeId === null) {
    state.worldX = world.x;
    state.worldY = world.y;
  }
  return state;
}

export function useBoardContextMenu(editor: BoardEditor, hostRef: RefObject<HTMLElement | null>, onPointerWorld: (x: number, y: number) => void) {
  const [state, setState] = useState<ContextMenuState | null>(null);
  const [copyIncludeBackground, setCopyIncludeBackground] = useState(true);
  const close = useCallback(() => setState(null), []);
  const onCanvasContextMenu = useCallback(
    (request: CanvasMenuRequest) => {
      const world = screenToWorld(request.sx, request.sy, editor.getMeta().viewport);
      onPointerWorld(world.x, world.y);
      setState(canvasMenuState(request, world));
    },
    [editor, onPointerWorld],
  );
  /** The board point under the menu's opening place, for pasting there. */
  const menuWorldPoint = useCallback(
    (s: ContextMenuState) => {
      const r = hostRef.current?.getBoundingClientRect();
      return screenToWorld(s.x - (r?.left ?? 0), s.y - (r?.top ?? 0), editor.getMeta().viewport);
    },
    [editor, hostRef],
  );
  return { state, open: setState, close, onCanvasContextMenu, copyIncludeBackground, setCopyIncludeBackground, menuWorldPoint };
}
