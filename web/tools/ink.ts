// The pen and the highlighter: a drag draws a stroke sampled by the ink model; with Ctrl+Alt the stroke runs
// through grid points, a vertex at most every 300 ms while the pointer rests on a new one; Shift+Alt clicks
// draw straight branch segments from the end of the last stroke, all into one drawing.

import { addDrawing, appendToDrawing } from "../board/ops/ink";
import { appendInkPoint } from "../board/ink";
import type { InkPoint, Point } from "../board/types";
import { hexOr } from "../canvas/colors";
import type { InkPreview } from "../canvas/overlays";
import { type CreationDeps, DEFAULT_BRUSH, gridPoint, type InkBrush } from "./creation";
import { snapToGrid } from "./snap";
import type { Tool, ToolPointer } from "./tool";

export const GRID_VERTEX_MS = 300;
const BRANCH_MIN = 0.75;

export interface InkTool extends Tool {
  /** The pointer moved over the canvas without a drag, or a modifier changed: the branch ghost follows. */
  hover(p: ToolPointer | null): void;
}

export function createInkTool(kind: "pen" | "highlighter", deps: CreationDeps): InkTool {
  const { editor, overlays } = deps;
  let mode: "draw" | "branch" | null = null;
  let points: InkPoint[] = [];
  let target: Point | null = null;
  let timer: number | null = null;
  let anchor: Point | null = null;
  let branchId: string | null = null;

  const brush = (): InkBrush => deps.props().inkBrush ?? DEFAULT_BRUSH;
  const preview = (pts: InkPoint[], alpha = 1): InkPreview => {
    const b = brush();
    return { points: pts, stroke: hexOr(b.stroke, 0x1a1a1a), width: b.strokeWidth, opacity: b.opacity * alpha };
  };
  const snapped = (p: ToolPointer) => p.ctrl && p.alt;
  const showDraw = () => {
    overlays.drawPreview = preview(target ? [...points, target] : [...points]);
    deps.repaint();
  };
  const stopTimer = () => {
    if (timer !== null) deps.clearInterval(timer);
    timer = null;
  };
  /** Adds the grid target as a vertex when it is a new grid point; true when it did. */
  const appendTarget = (): boolean => {
    if (!target) return false;
    const step = deps.gridStep();
    const last = points[points.length - 1];
    const same = last && snapToGrid(last.x, step) === target.x && snapToGrid(last.y, step) === target.y;
    if (same) return false;
    points.push({ ...target });
    return true;
  };
  const startTimer = () => {
    if (timer !== null) return;
    timer = deps.setInterval(() => {
      if (mode !== "draw" || !target) return stopTimer();
      if (appendTarget()) showDraw();
    }, GRID_VERTEX_MS);
  };
  const handle = (p: ToolPointer) => {
    if (!snapped(p)) {
      if (target) appendTarget();
      stopTimer();
      target = null;
      appendInkPoint(points, { x: p.x, y: p.y }, editor.getMeta().viewport.zoom);
    } else {
      target = gridPoint(p, deps.gridStep(), true);
      startTimer();
    }
  };
  const reset = () => {
    stopTimer();
    mode = null;
    points = [];
    target = null;
    overlays.drawPreview = null;
    deps.repaint();
  };
  const style = () => {
    const b = brush();
    return { kind, stroke: b.stroke, strokeSlot: b.strokeSlot, strokeWidth: b.strokeWidth, opacity: b.opacity };
  };

  return {
    id: kind,
    down(p) {
      if (p.button !== 0 && p.button !== 1) return false;
      if (p.shift && p.alt) {
        const at = gridPoint(p, deps.gridStep(), p.ctrl);
        if (!anchor) anchor = at;
        mode = "branch";
        this.hover(p);
        return true;
      }
      points = [];
      target = null;
      if (snapped(p)) {
        target = gridPoint(p, deps.gridStep(), true);
        points.push({ ...target });
        startTimer();
      } else points.push({ x: p.x, y: p.y });
      mode = "draw";
      showDraw();
      deps.callbacks().onManipulatingChange?.(true);
      return true;
    },
    move(p) {
      if (mode === "draw") {
        handle(p);
        showDraw();
      } else this.hover(p);
    },
    up(p) {
      const was = mode;
      if (was === "draw") {
        handle(p);
        appendTarget();
        stopTimer();
        if (points.length >= 1) {
          addDrawing(editor, points, style());
          anchor = { ...points[points.length - 1] };
          branchId = null;
        }
        reset();
        deps.callbacks().onManipulatingChange?.(false);
      } else if (was === "branch") {
        mode = null;
        const at = gridPoint(p, deps.gridStep(), p.ctrl);
        if (anchor && Math.hypot(at.x - anchor.x, at.y - anchor.y) >= BRANCH_MIN) {
          const seg = [{ ...anchor }, at];
          if (!branchId || !appendToDrawing(editor, branchId, seg)) branchId = addDrawing(editor, seg, style());
          anchor = at;
        } else if (!anchor) anchor = at;
        this.hover(p);
      }
    },
    cancel() {
      const drawing = mode === "draw";
      reset();
      if (drawing) deps.callbacks().onManipulatingChange?.(false);
    },
    hover(p) {
      const before = overlays.branchGhost;
      let ghost: InkPreview | null = null;
      if (p && p.shift && anchor) {
        const at = gridPoint(p, deps.gridStep(), p.ctrl);
        if (Math.hypot(at.x - anchor.x, at.y - anchor.y) >= BRANCH_MIN) ghost = preview([{ ...anchor }, at], 0.45);
      }
      const same = (a: InkPreview | null, b: InkPreview | null) => JSON.stringify(a) === JSON.stringify(b);
      if (same(before, ghost)) return;
      overlays.branchGhost = ghost;
      deps.repaint();
    },
  };
}
