// The rounded cards, squares and dots of link cards (file links, nested boards). Their curves are stepped for the
// zoom the node is built for (see curves), as shapes' are: far out a corner a few pixels round takes a step or two
// instead of the many of a corner drawn for any zoom, and zoomed in it stays smooth. Cards of one size and paint
// share their geometry.

import type { Graphics } from "pixi.js";
import { circlePolygon, curveTolerance, steppedCurves, traceRoundedRect } from "../curves";
import { sharedGraphic } from "../sharedGeometry";

export interface Paint {
  fill?: { color: number; alpha: number };
  stroke?: { width: number; color: number };
}

export interface Rounded {
  x: number;
  y: number;
  w: number;
  h: number;
  r: number;
}

/** A rounded rectangle filled and stroked as `paint` says, its corners stepped for `geometryZoom`. */
export function roundedCard(box: Rounded, paint: Paint, geometryZoom: number, label?: string): Graphics {
  const { x, y, w, h, r } = box;
  const key = `card|${x}|${y}|${w}|${h}|${r}|${paint.fill?.color}|${paint.fill?.alpha}|${paint.stroke?.width}|${paint.stroke?.color}|${geometryZoom}`;
  return sharedGraphic(key, (c) => {
    const tol = curveTolerance(geometryZoom);
    // A square corner strays from a round one by (√2 − 1) of its radius, at the corner's tip.
    if ((Math.SQRT2 - 1) * Math.min(r, w / 2, h / 2) <= tol) c.rect(x, y, w, h);
    else traceRoundedRect(steppedCurves(c, tol), x, y, w, h, r);
    if (paint.fill) c.fill(paint.fill);
    if (paint.stroke) c.stroke(paint.stroke);
  }, label);
}

/** A filled dot whose polygon keeps within the tolerance of `geometryZoom`. */
export function roundDot(cx: number, cy: number, r: number, fill: { color: number; alpha: number }, geometryZoom: number): Graphics {
  return sharedGraphic(`dot|${cx}|${cy}|${r}|${fill.color}|${fill.alpha}|${geometryZoom}`, (c) => {
    c.poly(circlePolygon(cx, cy, r, curveTolerance(geometryZoom))).fill(fill);
  });
}
