import { describe, expect, it } from "vitest";
import { GRID_MAX_CELLS, gridLines, gridReuseOffset, planGrid, type GridRecord } from "./gridPlan";

describe("grid plan", () => {
  it("doubles the step until it is at least 20 screen pixels", () => {
    const table: [number, number][] = [[1, 32], [0.5, 64], [0.1, 256], [8, 32], [0.03, 1024]];
    for (const [zoom, step] of table) expect(planGrid(zoom, 1280, 800).step, `zoom ${zoom}`).toBe(step);
  });

  it("keeps huge views under the cell cap by shrinking the margin, then coarsening", () => {
    for (const [zoom, W, H] of [[0.03, 4000, 3000], [1, 8000, 8000], [0.5, 20000, 20000], [2, 3000, 2000]]) {
      const plan = planGrid(zoom, W, H);
      expect(plan.cells, `${zoom} ${W}x${H}`).toBeLessThanOrEqual(GRID_MAX_CELLS);
      const lines = gridLines({ x: 0, y: 0, zoom }, W, H, plan);
      expect(lines.xs.length * lines.ys.length).toBeLessThanOrEqual(GRID_MAX_CELLS);
    }
    expect(planGrid(1, 8000, 8000).step).toBeGreaterThan(32);
  });

  it("places lines on world multiples of the step covering the margin", () => {
    const plan = planGrid(1, 100, 100); // step 32, pad 32
    const { xs } = gridLines({ x: 10, y: 0, zoom: 1 }, 100, 100, plan);
    expect(xs[0]).toBe(-22);
    expect(xs.every((x) => (x - 10) % 32 === 0)).toBe(true);
    expect(xs[xs.length - 1]).toBeLessThanOrEqual(132);
  });
});

describe("grid reuse", () => {
  const rec: GridRecord = { zoom: 1, style: "grid", color: "a", dotColor: "b", lineColor: "c", spanX: 500, spanY: 400, refX: 0, refY: 0, pad: 100 };
  it("moves within 0.9 x pad and redraws beyond it or when anything else changed", () => {
    expect(gridReuseOffset(rec, { ...rec, refX: 50.3, refY: -20 }, 1)).toEqual({ dx: 50, dy: -20 });
    expect(gridReuseOffset(rec, { ...rec, refX: 91 }, 1)).toBeNull();
    expect(gridReuseOffset(rec, { ...rec, zoom: 1.01 }, 1)).toBeNull();
    expect(gridReuseOffset(rec, { ...rec, style: "dots" }, 1)).toBeNull();
    expect(gridReuseOffset(rec, { ...rec, spanX: 501 }, 1)).toBeNull();
    expect(gridReuseOffset(undefined, rec, 1)).toBeNull();
  });
});
