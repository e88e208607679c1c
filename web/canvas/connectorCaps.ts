// The decorations at a connector's ends, as shapes to fill or stroke. Pure.

import { normalizeCap } from "../board/kinds/connector";
import type { Point } from "../board/types";

export type CapShape =
  | { kind: "line"; points: Point[]; stroke: number }
  | { kind: "polygon"; points: Point[]; fill: boolean; stroke: number }
  | { kind: "circle"; centre: Point; radius: number; fill: boolean; stroke: number }
  /** Quadratic curves from `from` through each [control, to] pair. */
  | { kind: "curves"; from: Point; curves: [Point, Point][]; stroke: number };

const DEG90 = Math.PI / 2;

/** The shapes of a cap at tip T, the line arriving at angle a, for the line width w; none for an unknown name. */
export function capShapes(name: unknown, T: Point, a: number, w: number): CapShape[] {
  const cap = normalizeCap(name, "none");
  const s = Math.max(9, 4 * w);
  const dir = { x: Math.cos(a), y: Math.sin(a) };
  /** T moved back along the line by `back` and sideways (turned `turn` from the line) by 0.45 s. */
  const H = (back: number, turn: number): Point => ({
    x: T.x - back * dir.x + 0.45 * s * Math.cos(a + turn),
    y: T.y - back * dir.y + 0.45 * s * Math.sin(a + turn),
  });
  const behind = (d: number, from: Point = T): Point => ({ x: from.x - d * dir.x, y: from.y - d * dir.y });
  const side = (p: Point, d: number, turn: number): Point => ({ x: p.x + d * Math.cos(a + turn), y: p.y + d * Math.sin(a + turn) });
  const bar = (at: Point): CapShape => {
    const c = behind(2, at);
    return { kind: "line", points: [side(c, 0.5 * s, DEG90), side(c, 0.5 * s, -DEG90)], stroke: Math.max(2, w) };
  };
  switch (cap) {
    case "openArrow":
    case "arrow":
    case "roundedArrow":
      return [{ kind: "line", points: [H(s, DEG90), T, H(s, -DEG90)], stroke: Math.max(1.5, 0.9 * w) }];
    case "arcArrow": {
      const c = behind(0.2 * s);
      return [{ kind: "curves", from: H(0.85 * s, DEG90), curves: [[c, T], [c, H(0.85 * s, -DEG90)]], stroke: Math.max(1.5, 0.9 * w) }];
    }
    case "filledArrow":
      return [{ kind: "polygon", points: [T, H(s, DEG90), H(s, -DEG90)], fill: true, stroke: 0 }];
    case "rhombus":
    case "filledRhombus": {
      const M = behind(0.55 * s);
      const pts = [T, side(M, 0.4 * s, DEG90), behind(s), side(M, 0.4 * s, -DEG90)];
      return [{ kind: "polygon", points: pts, fill: cap === "filledRhombus", stroke: Math.max(1.25, 0.75 * w) }];
    }
    case "circle":
    case "filledCircle": {
      const r = Math.max(4, 2 * w);
      return [{ kind: "circle", centre: behind(r), radius: r, fill: cap === "filledCircle", stroke: Math.max(1.25, 0.75 * w) }];
    }
    case "erdOne":
      return [bar(T)];
    case "erdOnlyOne":
      return [bar(T), bar(behind(0.35 * s))];
    case "erdMany":
    case "erdOneOrMany":
    case "erdZeroOrMany":
    case "erdZeroOrOne": {
      const F = behind(s);
      const out: CapShape[] = [-0.55, 0, 0.55].map((t) => ({
        kind: "line",
        points: [F, { x: T.x + 2 * Math.cos(a + t), y: T.y + 2 * Math.sin(a + t) }],
        stroke: Math.max(1.5, 0.85 * w),
      }));
      if (cap === "erdOneOrMany" || cap === "erdZeroOrOne") out.push(bar(F));
      if (cap === "erdZeroOrMany" || cap === "erdZeroOrOne")
        out.push({ kind: "circle", centre: behind(0.35 * s, F), radius: 0.22 * s, fill: false, stroke: Math.max(1.25, 0.7 * w) });
      return out;
    }
    default:
      return [];
  }
}
