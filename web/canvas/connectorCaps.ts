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

// The points of a cap, as plain functions rather than closures over the tip: far out every connector of a board
// asks for its caps each time its run is written, most of them for none.

/** T moved back along the line (arriving at angle a) by `back` and sideways (turned `turn` from it) by 0.45 s. */
function headSide(T: Point, a: number, s: number, back: number, turn: number): Point {
  return { x: T.x - back * Math.cos(a) + 0.45 * s * Math.cos(a + turn), y: T.y - back * Math.sin(a) + 0.45 * s * Math.sin(a + turn) };
}

/** `from` moved back along the line by d. */
function behind(from: Point, a: number, d: number): Point {
  return { x: from.x - d * Math.cos(a), y: from.y - d * Math.sin(a) };
}

/** p moved by d, turned `turn` from the line. */
function side(p: Point, a: number, d: number, turn: number): Point {
  return { x: p.x + d * Math.cos(a + turn), y: p.y + d * Math.sin(a + turn) };
}

function bar(at: Point, a: number, s: number, w: number): CapShape {
  const c = behind(at, a, 2);
  return { kind: "line", points: [side(c, a, 0.5 * s, DEG90), side(c, a, 0.5 * s, -DEG90)], stroke: Math.max(2, w) };
}

/** The shapes of a cap at tip T, the line arriving at angle a, for the line width w; none for an unknown name. */
export function capShapes(name: unknown, T: Point, a: number, w: number): CapShape[] {
  const cap = normalizeCap(name, "none");
  if (cap === "none") return [];
  const s = Math.max(9, 4 * w);
  switch (cap) {
    case "openArrow":
    case "arrow":
    case "roundedArrow":
      return [{ kind: "line", points: [headSide(T, a, s, s, DEG90), T, headSide(T, a, s, s, -DEG90)], stroke: Math.max(1.5, 0.9 * w) }];
    case "arcArrow": {
      const c = behind(T, a, 0.2 * s);
      return [{ kind: "curves", from: headSide(T, a, s, 0.85 * s, DEG90), curves: [[c, T], [c, headSide(T, a, s, 0.85 * s, -DEG90)]], stroke: Math.max(1.5, 0.9 * w) }];
    }
    case "filledArrow":
      return [{ kind: "polygon", points: [T, headSide(T, a, s, s, DEG90), headSide(T, a, s, s, -DEG90)], fill: true, stroke: 0 }];
    case "rhombus":
    case "filledRhombus": {
      const M = behind(T, a, 0.55 * s);
      const pts = [T, side(M, a, 0.4 * s, DEG90), behind(T, a, s), side(M, a, 0.4 * s, -DEG90)];
      return [{ kind: "polygon", points: pts, fill: cap === "filledRhombus", stroke: Math.max(1.25, 0.75 * w) }];
    }
    case "circle":
    case "filledCircle": {
      const r = Math.max(4, 2 * w);
      return [{ kind: "circle", centre: behind(T, a, r), radius: r, fill: cap === "filledCircle", stroke: Math.max(1.25, 0.75 * w) }];
    }
    case "erdOne":
      return [bar(T, a, s, w)];
    case "erdOnlyOne":
      return [bar(T, a, s, w), bar(behind(T, a, 0.35 * s), a, s, w)];
    case "erdMany":
    case "erdOneOrMany":
    case "erdZeroOrMany":
    case "erdZeroOrOne": {
      const F = behind(T, a, s);
      const out: CapShape[] = [-0.55, 0, 0.55].map((t) => ({
        kind: "line",
        points: [F, { x: T.x + 2 * Math.cos(a + t), y: T.y + 2 * Math.sin(a + t) }],
        stroke: Math.max(1.5, 0.85 * w),
      }));
      if (cap === "erdOneOrMany" || cap === "erdZeroOrOne") out.push(bar(F, a, s, w));
      if (cap === "erdZeroOrMany" || cap === "erdZeroOrOne")
        out.push({ kind: "circle", centre: behind(F, a, 0.35 * s), radius: 0.22 * s, fill: false, stroke: Math.max(1.25, 0.7 * w) });
      return out;
    }
    default:
      return [];
  }
}
