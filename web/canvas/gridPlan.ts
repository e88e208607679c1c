// Background grid maths: step, margin and cell budget, reuse test and line positions. Pure.

import type { Viewport } from "../board/types";

export type GridKind = "grid" | "dots" | "blank";

export const GRID_MAX_CELLS = 18000;
const MIN_STEP_PX = 20;
const BASE_STEP = 32;
const MAX_DOUBLINGS = 24;

export interface GridPlan {
  step: number;
  spacing: number;
  pad: number;
  cells: number;
}

export function normalizeGridKind(kind: unknown): GridKind {
  return kind === "dots" || kind === "blank" ? kind : "grid";
}

function cellCount(W: number, H: number, pad: number, spacing: number): number {
  return ((W + 2 * pad) / spacing + 2) * ((H + 2 * pad) / spacing + 2);
}

export function planGrid(zoom: number, W: number, H: number): GridPlan {
  const z = Number.isFinite(zoom) && zoom > 0 ? zoom : 1;
  let step = BASE_STEP;
  while (step * z < MIN_STEP_PX) step *= 2;
  let spacing = step * z;
  const minPad = Math.max(96, spacing);
  let pad = Math.max(spacing, 0.2 * W);
  let cells = cellCount(W, H, pad, spacing);
  while (cells > GRID_MAX_CELLS && pad > minPad) {
    pad = Math.max(minPad, 0.85 * pad);
    cells = cellCount(W, H, pad, spacing);
  }
  for (let i = 0; cells > GRID_MAX_CELLS && i < MAX_DOUBLINGS; i++) {
    step *= 2;
    spacing = step * z;
    pad = minPad;
    cells = cellCount(W, H, pad, spacing);
  }
  return { step, spacing, pad, cells };
}

let gridStep = BASE_STEP;

/** World-unit step of the grid last drawn; the canvas input snaps to it. */
export function getGridStep(): number {
  return gridStep;
}

export function setGridStep(step: number): void {
  gridStep = step;
}

/** What a drawn grid graphic shows; attached to it as `__nookpaneGrid`. */
export interface GridRecord {
  zoom: number;
  style: GridKind;
  color: string;
  dotColor: string;
  lineColor: string;
  spanX: number;
  spanY: number;
  refX: number;
  refY: number;
  pad: number;
}

/**
 * The offset by which an existing grid graphic can be moved instead of redrawn, or null when it must be
 * redrawn (zoom, kind, colours or span changed, or the view moved by most of the margin).
 */
export function gridReuseOffset(rec: GridRecord | undefined, want: GridRecord, resolution: number): { dx: number; dy: number } | null {
  if (!rec) return null;
  if (rec.zoom !== want.zoom || rec.style !== want.style || rec.color !== want.color) return null;
  if (rec.dotColor !== want.dotColor || rec.lineColor !== want.lineColor) return null;
  if (rec.spanX !== want.spanX || rec.spanY !== want.spanY) return null;
  const d = Math.max(1, resolution);
  const dx = Math.round((want.refX - rec.refX) * d) / d;
  const dy = Math.round((want.refY - rec.refY) * d) / d;
  if (Math.abs(dx) > 0.9 * rec.pad || Math.abs(dy) > 0.9 * rec.pad) return null;
  return { dx, dy };
}

/** Screen positions of the grid lines: world multiples of the step across the view plus its margin. */
export function gridLines(viewport: Viewport, W: number, H: number, plan: GridPlan): { xs: number[]; ys: number[] } {
  const { spacing, pad } = plan;
  const axis = (offset: number, extent: number) => {
    const out: number[] = [];
    const first = offset + Math.ceil((-pad - offset) / spacing) * spacing;
    for (let v = first; v <= extent + pad; v += spacing) out.push(v);
    return out;
  };
  return { xs: axis(viewport.x, W), ys: axis(viewport.y, H) };
}
