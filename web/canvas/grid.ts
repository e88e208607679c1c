// The background grid graphic in screen space, moved instead of redrawn while the view stays within its margin.

import { Container, Graphics } from "pixi.js";
import type { Viewport } from "../board/types";
import { type ChromePalette, hexOr, isDarkCanvas } from "./colors";
import { type GridKind, type GridRecord, gridLines, gridReuseOffset, normalizeGridKind, planGrid, setGridStep } from "./gridPlan";

type GridGraphic = Graphics & { __nookpaneGrid?: GridRecord };

const GRID_LABEL = "nookpane-grid";

export function drawGrid(layer: Container, viewport: Viewport, W: number, H: number, colours: ChromePalette, background: unknown, resolution: number): void {
  const kind: GridKind = normalizeGridKind(background);
  const existing = layer.children.find((c) => c.label === GRID_LABEL) as GridGraphic | undefined;
  if (kind === "blank") {
    if (existing) {
      layer.removeChild(existing);
      existing.destroy();
    }
    return;
  }
  layer.position.set(0, 0);
  layer.scale.set(1);
  const plan = planGrid(viewport.zoom, W, H);
  setGridStep(plan.step);
  const want: GridRecord = {
    zoom: viewport.zoom, style: kind, color: colours.grid, dotColor: colours.gridDot, lineColor: colours.gridLine,
    spanX: W + 2 * plan.pad, spanY: H + 2 * plan.pad, refX: viewport.x, refY: viewport.y, pad: plan.pad,
  };
  const reuse = gridReuseOffset(existing?.__nookpaneGrid, want, resolution);
  if (existing && reuse) {
    existing.position.set(reuse.dx, reuse.dy);
    return;
  }
  if (existing) {
    layer.removeChild(existing);
    existing.destroy();
  }
  const g = new Graphics() as GridGraphic;
  g.label = GRID_LABEL;
  const d = Math.max(1, resolution);
  const { xs, ys } = gridLines(viewport, W, H, plan);
  if (kind === "dots") {
    for (const x of xs) for (const y of ys) g.rect(Math.round(x * d) / d, Math.round(y * d) / d, 1 / d, 1 / d);
    g.fill({ color: hexOr(colours.gridDot, 0xaab3c0), alpha: 1 });
  } else {
    const spanH = H + 2 * plan.pad;
    const spanW = W + 2 * plan.pad;
    for (const x of xs) g.rect((Math.round(x * d) - 1) / d, -plan.pad, 2 / d, spanH);
    for (const y of ys) g.rect(-plan.pad, (Math.round(y * d) - 1) / d, spanW, 2 / d);
    g.fill({ color: hexOr(colours.gridLine, 0xd8dce3), alpha: isDarkCanvas(colours) ? 1 : 0.603 });
  }
  g.__nookpaneGrid = want;
  layer.addChildAt(g, 0);
}
