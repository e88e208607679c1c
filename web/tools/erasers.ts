// The erasers. The object eraser deletes each drawing it passes once, each deletion its own undo step; the
// precision eraser cuts away the ink under a round tip of half the brush width, a frame at a time, the whole
// drag one undo step.

import { deleteSelection } from "../board/ops/selection";
import { precisionErase } from "../board/ops/ink";
import type { Gesture } from "../board";
import type { Point } from "../board/types";
import { hitTest } from "../canvas/spatial/hit";
import { type CreationDeps, DEFAULT_BRUSH } from "./creation";
import type { Tool, ToolPointer } from "./tool";

export function createObjectEraser(deps: CreationDeps): Tool {
  const { editor } = deps;
  let erased: Set<string> | null = null;
  const eraseAt = (p: ToolPointer) => {
    if (!erased) return;
    const node = hitTest(editor.getScene().nodes, p, editor.sceneRev, editor.getMeta().viewport.zoom);
    if (!node || node.type !== "drawing" || node.locked || erased.has(node.id)) return;
    erased.add(node.id);
    editor.setSelection([node.id]);
    deleteSelection(editor);
  };
  const end = () => {
    if (!erased) return;
    erased = null;
    deps.callbacks().onManipulatingChange?.(false);
  };
  return {
    id: "eraser",
    down(p) {
      if (p.button !== 0 && p.button !== 1) return false;
      erased = new Set();
      deps.callbacks().onManipulatingChange?.(true);
      eraseAt(p);
      return true;
    },
    move: eraseAt,
    up(p) {
      eraseAt(p);
      end();
    },
    cancel: end,
  };
}

export interface PrecisionEraser extends Tool {
  /** The pointer over the canvas, or null when it left: the eraser cursor follows it. */
  hover(p: ToolPointer | null): void;
}

export function createPrecisionEraser(deps: CreationDeps): PrecisionEraser {
  const { editor, overlays } = deps;
  let path: Point[] = [];
  let handed = 0;
  let gesture: Gesture | null = null;
  let frame: number | null = null;
  let active = false;

  const radius = () => (deps.props().inkBrush ?? DEFAULT_BRUSH).strokeWidth / 2;
  const cursor = (p: ToolPointer | null) => {
    overlays.eraserCursor = p ? { sx: p.sx, sy: p.sy, worldRadius: radius() } : null;
    deps.repaint();
  };
  const pass = () => {
    frame = null;
    if (!path.length || handed >= path.length) return;
    // One point back, so that consecutive passes join.
    const part = path.slice(Math.max(0, handed - 1));
    handed = path.length;
    // Every pass joins the drag's gesture, so the whole drag is one undo step and a cancel puts the ink back.
    precisionErase(editor, part, radius(), { live: true });
  };
  const schedule = () => {
    if (frame === null) frame = deps.requestFrame(pass);
  };
  const add = (p: ToolPointer) => {
    const last = path[path.length - 1];
    if (!last || Math.hypot(p.x - last.x, p.y - last.y) >= 0.0001) path.push({ x: p.x, y: p.y });
  };
  const reset = () => {
    if (frame !== null) deps.cancelFrame(frame);
    frame = null;
    path = [];
    handed = 0;
    gesture = null;
    if (active) deps.callbacks().onManipulatingChange?.(false);
    active = false;
  };
  return {
    id: "precisionEraser",
    down(p) {
      if (p.button !== 0 && p.button !== 1) return false;
      reset();
      active = true;
      gesture = editor.beginGesture("erase");
      path = [{ x: p.x, y: p.y }];
      deps.callbacks().onManipulatingChange?.(true);
      cursor(p);
      schedule();
      return true;
    },
    move(p) {
      add(p);
      cursor(p);
      schedule();
    },
    up(p) {
      add(p);
      if (frame !== null) deps.cancelFrame(frame);
      pass();
      gesture?.commit();
      reset();
    },
    cancel() {
      gesture?.cancel();
      reset();
    },
    hover: cursor,
  };
}
