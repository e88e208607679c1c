// Shape outlines from the board's shape catalogue, traced into a PixiJS graphic.

import type { CurvePath } from "../curves";
import { type PathCommand, type ShapeOutline, shapeHasText, shapeOutline, shapeTextBox } from "../../board/shapes";

/**
 * Outlines made lately, by kind and size, for the nodes that ask again: a board repeats a few shapes over thousands
 * of nodes, and far out each shape drawn asks for its outline. Emptied when full, so a board of many sizes cannot
 * grow it. An outline is shared, so its users only read it.
 */
const outlines = new Map<string, Readonly<ShapeOutline>>();
const OUTLINES_MAX = 256;

function outlineOf(kind: string, w: number, h: number): Readonly<ShapeOutline> {
  const key = `${kind}|${w}|${h}`;
  let outline = outlines.get(key);
  if (!outline) {
    outline = shapeOutline(kind, w, h);
    if (outlines.size >= OUTLINES_MAX) outlines.clear();
    outlines.set(key, outline);
  }
  return outline;
}

const SOURCE = {
  outline: outlineOf,
  textBox: (kind: string, w: number, h: number) => {
    const b = shapeTextBox(kind, w, h);
    return { x: b.x, y: b.y, w: b.width, h: b.height };
  },
  holdsText: (kind: string) => shapeHasText(kind),
};

export function shapeSource(): typeof SOURCE {
  return SOURCE;
}

export const pathHasCubic = (path: readonly PathCommand[]) => path.some((c) => c[0] === "C");

export function tracePath(g: CurvePath, path: readonly PathCommand[]): void {
  for (const c of path) {
    switch (c[0]) {
      case "M":
        g.moveTo(c[1], c[2]);
        break;
      case "L":
        g.lineTo(c[1], c[2]);
        break;
      case "C":
        g.bezierCurveTo(c[1], c[2], c[3], c[4], c[5], c[6]);
        break;
      case "Z":
        g.closePath();
        break;
    }
  }
}
