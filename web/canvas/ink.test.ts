import { describe, expect, it } from "vitest";
import { type InkPt, inkKeyPointCount, inkPointsKey, traceInkStroke } from "./ink";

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

describe("ink points key", () => {
  const wave = (n: number, dy = 0): InkPt[] => Array.from({ length: n }, (_, i) => ({ x: i * 1.37, y: Math.sin(i / 3) * 10 + dy }));

  it("is the same exactly for lists that draw the same strokes", () => {
    const base = wave(5);
    const same: [string, unknown[]][] = [
      ["a copy", base.map((p) => ({ ...p }))],
      ["entries that are not points", [null, ...base.slice(0, 2), 7, "x", ...base.slice(2)]],
      ["a point's other fields", base.map((p) => ({ ...p, pressure: 0.5 }))],
    ];
    for (const [name, list] of same) expect(inkPointsKey(list), name).toBe(inkPointsKey(base));
    const other: [string, unknown[]][] = [
      ["one coordinate moved by its last bit", base.map((p, i) => (i === 3 ? { ...p, y: p.y + Math.abs(p.y) * Number.EPSILON } : p))],
      ["a stroke starting at a point", base.map((p, i) => (i === 2 ? { ...p, b: true } : p))],
      ["a point fewer", base.slice(1)],
      ["x and y swapped", base.map((p) => ({ x: p.y, y: p.x }))],
    ];
    for (const [name, list] of other) expect(inkPointsKey(list), name).not.toBe(inkPointsKey(base));
    // Coordinates that are not drawn key alike, and -0 is 0.
    expect(inkPointsKey([{ x: NaN, y: 1 }, { x: -0, y: 2 }])).toBe(inkPointsKey([{ x: "a", y: 1 }, { x: 0, y: 2 }]));
    expect(inkPointsKey(undefined)).toBe("");
  });

  it("follows a list edited in place, and one keyed after another", () => {
    const list = wave(4);
    const before = inkPointsKey(list);
    list[1].x += 1;
    const edited = inkPointsKey(list);
    expect(edited).not.toBe(before);
    expect(inkPointsKey(wave(4))).toBe(before);
    list.push({ x: 1, y: 1 });
    expect(inkPointsKey(list)).not.toBe(edited);
    list.pop();
    expect(inkPointsKey(list)).toBe(edited);
  });

  it("counts the points of long lists, written in several pieces", () => {
    for (const n of [0, 1, 511, 512, 513, 5000]) {
      const key = inkPointsKey(wave(n));
      expect(inkKeyPointCount(key)).toBe(n);
      expect(inkPointsKey(wave(n).map((p) => ({ ...p })))).toBe(key);
    }
    expect(inkPointsKey(wave(1500, 0))).not.toBe(inkPointsKey(wave(1500).map((p, i) => (i === 1400 ? { ...p, x: p.x + 1 } : p))));
  });
});
