import { describe, expect, it } from "vitest";
import { BoardEditor } from "../editor/BoardEditor";
import { appendInkPoint, cutPolyline, fitInkBox, inkHit, simplifyInk } from "../ink";
import { defaultMeta } from "../model";
import type { BoardNode, InkPoint } from "../types";
import { addDrawing, appendToDrawing, precisionErase, updateDrawingStyle } from "./ink";
import { setNodeBounds } from "./selection";

function box(id: string, type: string, x: number, y: number, w: number, h: number, zIndex = 500000): BoardNode {
  return { id, type, x, y, width: w, height: h, rotation: 0, zIndex, props: {} };
}

function editorWith(...nodes: BoardNode[]): BoardEditor {
  const ed = new BoardEditor();
  ed.load({ version: 1, nodes }, defaultMeta());
  return ed;
}

const round = (v: number) => Math.round(v * 1000) / 1000;
const abs = (n: BoardNode) => (n.props.points as InkPoint[]).map((p) => ({ x: round(p.x + n.x), y: round(p.y + n.y) }));

describe("ink geometry", () => {
  it("samples by the on-screen spacing, smooths short steps and fills long ones", () => {
    const pts: InkPoint[] = [{ x: 0, y: 0 }];
    expect(appendInkPoint(pts, { x: 3, y: 0 }, 0.5)).toBe(false);
    expect(appendInkPoint(pts, { x: 10, y: 0 }, 1)).toBe(true);
    // 10 screen px is no short step: no smoothing; 5 evenly spaced points of 2.
    expect(pts.map((p) => p.x)).toEqual([0, 2, 4, 6, 8, 10]);
    const short: InkPoint[] = [{ x: 0, y: 0 }];
    appendInkPoint(short, { x: 4, y: 0 }, 1);
    expect(short[short.length - 1].x).toBeCloseTo(1.8);
  });

  it("simplify keeps the ends and drops crowded inner points; one point becomes two", () => {
    expect(simplifyInk([{ x: 0, y: 0 }, { x: 0.1, y: 0 }, { x: 1, y: 0 }, { x: 1, y: 0 }])).toEqual([{ x: 0, y: 0 }, { x: 1, y: 0 }]);
    expect(simplifyInk([{ x: 5, y: 5 }])).toEqual([{ x: 5, y: 5 }, { x: 5.001, y: 5 }]);
    expect(simplifyInk([])).toBeNull();
  });

  it("fits a box with the stroke margin", () => {
    expect(fitInkBox([{ x: 10, y: 10 }, { x: 20, y: 10, b: true }], 4)).toEqual({ x: 6, y: 6, width: 18, height: 8, points: [{ x: 4, y: 4 }, { x: 14, y: 4, b: true }] });
    expect(fitInkBox([], 4)).toEqual({ x: 0, y: 0, width: 1, height: 1, points: [] });
  });

  it("cutPolyline table", () => {
    const line = [{ x: 0, y: 0 }, { x: 100, y: 0 }];
    expect(cutPolyline(line, [{ x: 50, y: 0 }], 10)).toEqual([[{ x: 0, y: 0 }, { x: 40, y: 0 }], [{ x: 60, y: 0 }, { x: 100, y: 0 }]]);
    expect(cutPolyline(line, [{ x: 50, y: 50 }], 10)).toEqual([line]);
    expect(cutPolyline(line, [{ x: -10, y: 0 }, { x: 110, y: 0 }], 1)).toEqual([]);
    // An eraser swept across the line cuts the band it passes, its half width counting.
    const swept = cutPolyline(line, [{ x: 30, y: -20 }, { x: 30, y: 20 }], 3, 2);
    expect(swept).toEqual([[{ x: 0, y: 0 }, { x: 25, y: 0 }], [{ x: 35, y: 0 }, { x: 100, y: 0 }]]);
    // A stroke break is never joined.
    const two = [{ x: 0, y: 0 }, { x: 10, y: 0 }, { x: 0, y: 20, b: true }, { x: 10, y: 20 }];
    expect(cutPolyline(two, [{ x: 5, y: 20 }], 1)).toEqual([[{ x: 0, y: 0 }, { x: 10, y: 0 }], [{ x: 0, y: 20 }, { x: 4, y: 20 }], [{ x: 6, y: 20 }, { x: 10, y: 20 }]]);
  });
});

describe("ink operations", () => {
  it("defaults of pen and highlighter; one point stores two, none stores nothing", () => {
    const ed = editorWith();
    const pen = ed.getNode(addDrawing(ed, [{ x: 0, y: 0 }, { x: 50, y: 0 }])!)!;
    expect(pen.props).toMatchObject({ kind: "pen", strokeWidth: 4, opacity: 1, strokeSlot: "role:pen:0" });
    const hi = ed.getNode(addDrawing(ed, [{ x: 0, y: 0 }, { x: 50, y: 0 }], { kind: "highlighter", stroke: "#ff0000" })!)!;
    expect(hi.props).toMatchObject({ kind: "highlighter", strokeWidth: 18, opacity: 0.4, stroke: "#ff0000" });
    expect(hi.props.strokeSlot).toBeUndefined();
    const dot = ed.getNode(addDrawing(ed, [{ x: 9, y: 9 }])!)!;
    expect(abs(dot)).toEqual([{ x: 9, y: 9 }, { x: 9.001, y: 9 }]);
    expect(addDrawing(ed, [])).toBeNull();
    expect(ed.getSelection()).toEqual([]);
  });

  it("a stroke over two notes in a frame belongs to the frame; over one note to that note, above it", () => {
    const ed = editorWith(box("F", "frame", 0, 0, 600, 400, 100000), box("a", "sticky", 50, 50, 100, 100), box("b", "sticky", 300, 50, 100, 100));
    const across = ed.getNode(addDrawing(ed, [{ x: 100, y: 100 }, { x: 350, y: 100 }])!)!;
    expect(across.parentId).toBe("F");
    const onA = ed.getNode(addDrawing(ed, [{ x: 60, y: 60 }, { x: 90, y: 90 }])!)!;
    expect(onA.parentId).toBe("a");
    expect(onA.zIndex).toBeGreaterThan(ed.getNode("a")!.zIndex);
  });

  it("appending adds a stroke; a new width keeps two strokes and the ink in place", () => {
    const ed = editorWith();
    const id = addDrawing(ed, [{ x: 0, y: 0 }, { x: 50, y: 0 }])!;
    expect(appendToDrawing(ed, id, [{ x: 0, y: 30 }, { x: 50, y: 30 }])).toBe(true);
    expect(appendToDrawing(ed, id, [])).toBe(false);
    updateDrawingStyle(ed, id, { strokeWidth: 20 });
    const n = ed.getNode(id)!;
    expect((n.props.points as InkPoint[]).filter((p) => p.b).length).toBe(1);
    expect(abs(n)).toEqual([{ x: 0, y: 0 }, { x: 50, y: 0 }, { x: 0, y: 30 }, { x: 50, y: 30 }]);
    expect(n.x).toBe(-12);
    expect(inkHit(n, { x: 25, y: 39 })).toBe(true);
    expect(inkHit(n, { x: 25, y: 45 })).toBe(false);
  });

  it("erasing the middle leaves two drawings with the same stacking and parent, in one step", () => {
    const ed = editorWith(box("F", "frame", -100, -100, 400, 400, 100000));
    const id = addDrawing(ed, [{ x: 0, y: 0 }, { x: 100, y: 0 }])!;
    const { zIndex, parentId } = ed.getNode(id)!;
    expect(parentId).toBe("F");
    expect(precisionErase(ed, [{ x: 50, y: -20 }, { x: 50, y: 20 }], 5)).toBe(true);
    const drawings = ed.getScene().nodes.filter((n) => n.type === "drawing");
    expect(drawings.map((d) => abs(d))).toEqual([[{ x: 0, y: 0 }, { x: 43, y: 0 }], [{ x: 57, y: 0 }, { x: 100, y: 0 }]]);
    expect(drawings[0].id).toBe(id);
    expect(drawings.every((d) => d.zIndex === zIndex && d.parentId === parentId)).toBe(true);
    ed.undo();
    expect(ed.getScene().nodes.filter((n) => n.type === "drawing").length).toBe(1);
  });

  it("erasing a whole stroke removes it; erasing nothing records nothing", () => {
    const ed = editorWith();
    addDrawing(ed, [{ x: 0, y: 0 }, { x: 10, y: 0 }]);
    const steps = ed.snapshotUndoState().undo.length;
    expect(precisionErase(ed, [{ x: 500, y: 500 }], 10)).toBe(false);
    expect(precisionErase(ed, [{ x: 5, y: 0 }], -1)).toBe(false);
    expect(ed.snapshotUndoState().undo.length).toBe(steps);
    expect(precisionErase(ed, [{ x: 5, y: 0 }], 20)).toBe(true);
    expect(ed.getScene().nodes).toEqual([]);
  });
});

describe("ink drawn on an image", () => {
  it.each([
    ["twice as large both ways", 200, 100, 8, [{ x: 20, y: 40 }, { x: 120, y: 40 }]],
    ["twice as wide only", 200, 50, 6, [{ x: 20, y: 20 }, { x: 120, y: 20 }]],
    ["unchanged size", 100, 50, 4, [{ x: 10, y: 20 }, { x: 60, y: 20 }]],
  ])("is carried with it when it is resized %s", (_name, w, h, width, points) => {
    const ed = editorWith(box("img", "image", 0, 0, 100, 50));
    const id = addDrawing(ed, [{ x: 10, y: 20 }, { x: 60, y: 20 }])!;
    expect(ed.getNode(id)!.parentId).toBe("img");
    setNodeBounds(ed, "img", 0, 0, w, h);
    const d = ed.getNode(id)!;
    expect(d.props.strokeWidth).toBe(width);
    expect(abs(d)).toEqual(points);
    expect(d.width).toBeGreaterThan(0);
    expect(d.height).toBeGreaterThan(0);
  });
});
