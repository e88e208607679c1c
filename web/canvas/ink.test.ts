import { describe, expect, it } from "vitest";
import { type InkPt, traceInkStroke } from "./ink";

function record(stroke: InkPt[]): { calls: string[]; traced: readonly InkPt[] } {
  const calls: string[] = [];
  const path = {
    moveTo: (x: number, y: number) => calls.push(`M ${x} ${y}`),
    lineTo: (x: number, y: number) => calls.push(`L ${x} ${y}`),
    bezierCurveTo: (_a: number, _b: number, _c: number, _d: number, x: number, y: number) => calls.push(`C ${x} ${y}`),
  };
  return { calls, traced: traceInkStroke(path, stroke) };
}

describe("ink tracing", () => {
  it("draws a lone point as a tiny segment, two points as a line and more as one cubic per segment", () => {
    const dot = record([{ x: 5, y: 5 }]);
    expect(dot.calls).toEqual(["M 5 5", "L 5.001 5"]);
    expect(dot.traced).toHaveLength(2);
    expect(record([{ x: 0, y: 0 }, { x: 10, y: 0 }]).calls).toEqual(["M 0 0", "L 10 0"]);
    expect(record([{ x: 0, y: 0 }, { x: 10, y: 5 }, { x: 20, y: 0 }]).calls).toEqual(["M 0 0", "C 10 5", "C 20 0"]);
  });
});
