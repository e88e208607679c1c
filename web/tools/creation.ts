// What the creation and drawing tools share: the canvas properties they read (the brush, the sticky colour,
// the shape kind, the frame preset) and what they report to the board shell.

import type { BoardEditor } from "../board";
import type { OverlayValues } from "../canvas/overlays";
import { snapToGrid } from "./snap";
import type { ToolPointer } from "./tool";

export interface InkBrush {
  stroke: string;
  strokeSlot?: string;
  strokeWidth: number;
  opacity: number;
}

/** The canvas properties the creation tools follow; read at each press. */
export interface CreationProps {
  stickyFill?: string;
  stickyFillSlot?: string;
  shapeKind?: string;
  framePreset?: string;
  inkBrush?: InkBrush;
}

export interface CreationCallbacks {
  /** A placement or connection is done: the shell goes back to the select tool unless the tool draws ink. */
  onToolUsed?: (tool: string) => void;
  onRequestEdit?: (id: string, field?: "summary" | "body") => void;
  onManipulatingChange?: (manipulating: boolean) => void;
}

export interface CreationDeps {
  editor: BoardEditor;
  overlays: OverlayValues;
  repaint(): void;
  /** World step of the grid last drawn. */
  gridStep(): number;
  props(): CreationProps;
  callbacks(): CreationCallbacks;
  requestFrame(cb: () => void): number;
  cancelFrame(handle: number): void;
  setInterval(cb: () => void, ms: number): number;
  clearInterval(handle: number): void;
}

export const DEFAULT_BRUSH: InkBrush = { stroke: "#1a1a1a", strokeWidth: 4, opacity: 1 };

/** The pointer's world point, on the grid when `snap` holds. */
export function gridPoint(p: ToolPointer, step: number, snap: boolean): { x: number; y: number } {
  return snap ? { x: snapToGrid(p.x, step), y: snapToGrid(p.y, step) } : { x: p.x, y: p.y };
}
