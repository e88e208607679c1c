// What every tool of the canvas is: a small state machine without React, fed pointer events by the one pointer
// router and changing the board only through the editor, a drag through one gesture.

import type { BoardEditor, Viewport } from "../board";

/** One pointer event as a tool sees it. */
export interface ToolPointer {
  pointerId: number;
  /** Canvas host pixels. */
  sx: number;
  sy: number;
  /** World units under the pointer. */
  x: number;
  y: number;
  button: number;
  shift: boolean;
  ctrl: boolean;
  alt: boolean;
  meta: boolean;
}

export interface ToolContext {
  editor: BoardEditor;
}

export interface Tool {
  readonly id: string;
  /** A press. True when the tool takes this pointer until its release: it then gets its moves and the release. */
  down(p: ToolPointer, ctx: ToolContext): boolean;
  move(p: ToolPointer, ctx: ToolContext): void;
  up(p: ToolPointer, ctx: ToolContext): void;
  /**
   * The drag ends unfinished (Escape, a lost pointer, another tool chosen): the tool goes back to idle and
   * cancels its gesture, so the board is as it was before the press.
   */
  cancel(ctx: ToolContext): void;
}

/** The fields of a DOM pointer event that a tool needs. */
export interface PointerEventLike {
  pointerId: number;
  clientX: number;
  clientY: number;
  button: number;
  shiftKey: boolean;
  ctrlKey: boolean;
  altKey: boolean;
  metaKey: boolean;
}

/** A DOM pointer event over the canvas host whose top-left client corner is `origin`, for the given viewport. */
export function toolPointer(e: PointerEventLike, origin: { left: number; top: number }, viewport: Viewport): ToolPointer {
  const zoom = Number.isFinite(viewport.zoom) && viewport.zoom > 0 ? viewport.zoom : 1;
  const sx = e.clientX - origin.left;
  const sy = e.clientY - origin.top;
  return {
    pointerId: e.pointerId,
    sx,
    sy,
    x: (sx - viewport.x) / zoom,
    y: (sy - viewport.y) / zoom,
    button: e.button,
    shift: e.shiftKey,
    ctrl: e.ctrlKey,
    alt: e.altKey,
    meta: e.metaKey,
  };
}
