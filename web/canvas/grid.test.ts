// @vitest-environment happy-dom
import { Container } from "pixi.js";
import { describe, expect, it } from "vitest";
import { DEFAULT_CHROME } from "./colors";
import { drawGrid } from "./grid";
import { getGridStep } from "./gridPlan";

describe("drawGrid", () => {
  it("moves the graphic for a small pan, redraws on zoom, and goes away on a blank background", () => {
    const layer = new Container();
    drawGrid(layer, { x: 0, y: 0, zoom: 1 }, 800, 600, DEFAULT_CHROME, undefined, 1);
    const first = layer.children[0];
    expect(first.label).toBe("nookpane-grid");
    drawGrid(layer, { x: 30, y: -20, zoom: 1 }, 800, 600, DEFAULT_CHROME, "grid", 1);
    expect(layer.children[0]).toBe(first);
    expect([first.x, first.y]).toEqual([30, -20]);
    drawGrid(layer, { x: 30, y: -20, zoom: 0.5 }, 800, 600, DEFAULT_CHROME, "grid", 1);
    expect(layer.children[0]).not.toBe(first);
    expect(getGridStep()).toBe(64);
    drawGrid(layer, { x: 0, y: 0, zoom: 1 }, 800, 600, DEFAULT_CHROME, "blank", 1);
    expect(layer.children).toHaveLength(0);
    drawGrid(layer, { x: 0, y: 0, zoom: 1 }, 800, 600, DEFAULT_CHROME, "dots", 1);
    expect(layer.children).toHaveLength(1);
  });
});
