import { describe, expect, it } from "vitest";
import { quickAddBox } from "./KanbanQuickAdd";
import { toolbarPlacement, type PlacementInput } from "./placement";

const base: PlacementInput = { rect: { x: 400, y: 300, w: 200, h: 100 }, width: 300, windowWidth: 1200, windowHeight: 800, leftInset: 0, kanban: false };
const place = (over: Partial<PlacementInput>) => toolbarPlacement({ ...base, ...over });

describe("toolbar placement", () => {
  it.each<[string, Partial<PlacementInput>, { left: number; top: number }]>([
    ["centred 88 above the selection", {}, { left: 500, top: 212 }],
    ["never above 44", { rect: { x: 400, y: 40, w: 200, h: 100 } }, { left: 500, top: 44 }],
    ["unmeasured width counts as 320", { width: 0, rect: { x: 0, y: 300, w: 20, h: 20 } }, { left: 168, top: 212 }],
    ["kept off the right edge", { rect: { x: 1150, y: 300, w: 40, h: 40 } }, { left: 1042, top: 212 }],
    ["kept clear of an open outline", { leftInset: 428, rect: { x: 300, y: 300, w: 100, h: 100 } }, { left: 428 + 8 + 150, top: 212 }],
    ["kanban near the top: to its right", { kanban: true, rect: { x: 100, y: 60, w: 300, h: 600 } }, { left: 100 + 300 + 12 + 150, top: 60 }],
    ["kanban near the top: else to its left", { kanban: true, rect: { x: 700, y: 2, w: 400, h: 600 } }, { left: 700 - 12 - 150, top: 8 }],
    ["kanban near the top: else over it, 52 below its top", { kanban: true, rect: { x: 100, y: 50, w: 1000, h: 600 } }, { left: 600, top: 102 }],
    ["kanban far enough down: above like any other", { kanban: true, rect: { x: 400, y: 300, w: 200, h: 100 } }, { left: 500, top: 212 }],
  ])("%s", (_name, over, want) => expect(place(over)).toEqual(want));
});

describe("kanban quick-add badge", () => {
  it("is 26 units square, 8 in from the top-right corner, at the view's scale", () => {
    expect(quickAddBox({ x: 100, y: 50, w: 640, h: 400 }, 320)).toEqual({ left: 100 + 640 - 52 - 16, top: 66, size: 52, fontSize: 36, border: 2 });
    expect(quickAddBox({ x: 0, y: 0, w: 80, h: 40 }, 320).border).toBe(0.5);
    expect(quickAddBox({ x: 0, y: 0, w: 80, h: 40 }, 0).size).toBe(26);
  });
});
