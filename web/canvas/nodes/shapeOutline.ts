// Outline of a catalogue shape as PixiJS path commands. The catalogue's own paths are plugged in by the
// board model (setShapeOutlineSource); without them a shape draws its bounding rectangle.

import type { Graphics } from "pixi.js";

export type PathCmd =
  | { op: "M" | "L"; x: number; y: number }
  | { op: "C"; c1x: number; c1y: number; c2x: number; c2y: number; x: number; y: number }
  | { op: "Z" };

export interface ShapeOutline {
  fill: PathCmd[][];
  detail: PathCmd[][];
}

export interface ShapeSource {
  outline(kind: string, w: number, h: number): ShapeOutline;
  /** Text box in node units. */
  textBox(kind: string, w: number, h: number): { x: number; y: number; w: number; h: number };
  holdsText(kind: string): boolean;
}

const rectOutline = (w: number, h: number): ShapeOutline => ({
  fill: [[{ op: "M", x: 0, y: 0 }, { op: "L", x: w, y: 0 }, { op: "L", x: w, y: h }, { op: "L", x: 0, y: h }, { op: "Z" }]],
  detail: [],
});

let source: ShapeSource = {
  outline: (_k, w, h) => rectOutline(w, h),
  textBox: (_k, w, h) => ({ x: 0, y: 0, w, h }),
  holdsText: () => true,
};

export function setShapeOutlineSource(next: ShapeSource): void {
  source = next;
}

export function shapeSource(): ShapeSource {
  return source;
}

export function tracePath(g: Graphics, path: readonly PathCmd[]): void {
  for (const c of path) {
    switch (c.op) {
      case "M":
        g.moveTo(c.x, c.y);
        break;
      case "L":
        g.lineTo(c.x, c.y);
        break;
      case "C":
        g.bezierCurveTo(c.c1x, c.c1y, c.c2x, c.c2y, c.x, c.y);
        break;
      case "Z":
        g.closePath();
        break;
    }
  }
}
