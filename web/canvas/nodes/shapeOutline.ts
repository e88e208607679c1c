// Shape outlines from the board's shape catalogue, traced into a PixiJS graphic.

import type { CurvePath } from "../curves";
import { type PathCommand, shapeHasText, shapeOutline, shapeTextBox } from "../../board/shapes";

export function shapeSource() {
  return {
    outline: (kind: string, w: number, h: number) => shapeOutline(kind, w, h),
    textBox: (kind: string, w: number, h: number) => {
      const b = shapeTextBox(kind, w, h);
      return { x: b.x, y: b.y, w: b.width, h: b.height };
    },
    holdsText: (kind: string) => shapeHasText(kind),
  };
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
