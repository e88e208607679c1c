import { describe, expect, it } from "vitest";
import { BoardEditor, defaultMeta, type BoardNode } from "../board";
import type { OverlayValues } from "../canvas/overlays";
import { createConnectorTool } from "./connector";
import type { CreationDeps, CreationProps } from "./creation";
import { createObjectEraser, createPrecisionEraser } from "./erasers";
import { createInkTool } from "./ink";
import { createPlacementTool } from "./place";
import { createPointerRouter } from "./router";
import type { Tool, ToolPointer } from "./tool";

const at = (x: number, y: number, mods: Partial<ToolPointer> = {}): ToolPointer => ({
  pointerId: 1, sx: x, sy: y, x, y, button: 0, shift: false, ctrl: false, alt: false, meta: false, ...mods,
});

const sticky = (id: string, x: number, y: number): BoardNode => ({ id, type: "sticky", x, y, width: 200, height: 200, rotation: 0, zIndex: 500000, props: {} });

/** Deps whose frames and timers run when the test says. */
function setup(nodes: BoardNode[] = [], props: CreationProps = {}) {
  const editor = new BoardEditor();
  editor.load({ version: 1, nodes }, defaultMeta());
  const frames = new Map<number, () => void>();
  const timers = new Map<number, () => void>();
  let next = 1;
  const used: string[] = [];
  const deps: CreationDeps = {
    editor,
    overlays: { marquee: null, connectorPreview: null, branchGhost: null, drawPreview: null, dropFrameId: null, eraserCursor: null, snapCursor: null, guides: null, moving: false, kanbanDrag: null } as OverlayValues,
    repaint() {},
    gridStep: () => 32,
    props: () => props,
    callbacks: () => ({ onToolUsed: (t) => used.push(t) }),
    requestFrame: (cb) => (frames.set(next, cb), next++),
    cancelFrame: (h) => void frames.delete(h),
    setInterval: (cb) => (timers.set(next, cb), next++),
    clearInterval: (h) => void timers.delete(h),
  };
  const runFrames = () => {
    const all = [...frames.values()];
    frames.clear();
    all.forEach((f) => f());
  };
  const tick = () => [...timers.values()].forEach((t) => t());
  const drag = (tool: Tool, points: ToolPointer[]) => {
    const router = createPointerRouter({ editor }, tool);
    router.down(points[0]);
    for (const p of points.slice(1, -1)) router.move(p);
    router.up(points[points.length - 1]);
  };
  return { editor, deps, used, runFrames, tick, drag };
}

const drawings = (ed: BoardEditor) => ed.getScene().nodes.filter((n) => n.type === "drawing");

describe("placement tools", () => {
  it("centres a sticky on the pointer, or snaps its corner with Ctrl, in one step", () => {
    const { editor, deps, used } = setup();
    createPlacementTool("sticky", deps).down(at(500, 500), { editor });
    expect(editor.getNode(editor.getSelection()[0])).toMatchObject({ x: 400, y: 400 });
    createPlacementTool("sticky", deps).down(at(510, 530, { ctrl: true }), { editor });
    expect(editor.getNode(editor.getSelection()[0])).toMatchObject({ x: 416, y: 416 });
    editor.undo();
    expect(editor.getScene().nodes.length).toBe(1);
    expect(used).toEqual(["sticky", "sticky"]);
  });
});

describe("pen and highlighter", () => {
  it("a drag draws one drawing of the brush; Shift+Alt clicks extend a branch drawing from its end", () => {
    const { editor, deps, drag } = setup([], { inkBrush: { stroke: "#ff0000", strokeWidth: 6, opacity: 0.5 } });
    const pen = createInkTool("pen", deps);
    drag(pen, [at(0, 0), at(20, 0), at(40, 0), at(60, 0)]);
    expect(drawings(editor)).toHaveLength(1);
    expect(drawings(editor)[0].props).toMatchObject({ kind: "pen", stroke: "#ff0000", strokeWidth: 6, opacity: 0.5 });
    drag(pen, [at(60, 50, { shift: true, alt: true }), at(60, 50, { shift: true, alt: true })]);
    drag(pen, [at(100, 50, { shift: true, alt: true }), at(100, 50, { shift: true, alt: true })]);
    const all = drawings(editor);
    expect(all).toHaveLength(2);
    const branch = all[1];
    const pts = (branch.props.points as { x: number; y: number; b?: boolean }[]).map((p) => ({ x: p.x + branch.x, y: p.y + branch.y, b: p.b }));
    expect(pts).toEqual([{ x: 60, y: 0, b: undefined }, { x: 60, y: 50, b: undefined }, { x: 60, y: 50, b: true }, { x: 100, y: 50, b: undefined }]);
  });

  it("with Ctrl+Alt the stroke runs through grid points, a vertex per timer tick on a new one", () => {
    const { editor, deps, tick } = setup();
    const router = createPointerRouter({ editor }, createInkTool("highlighter", deps));
    const snap = { ctrl: true, alt: true };
    router.down(at(3, 2, snap));
    router.move(at(30, 5, snap));
    tick();
    router.move(at(70, 40, snap));
    router.up(at(70, 40, snap));
    const d = drawings(editor)[0];
    const pts = (d.props.points as { x: number; y: number }[]).map((p) => [p.x + d.x, p.y + d.y]);
    expect(pts).toEqual([[0, 0], [32, 0], [64, 32]]);
    expect(d.props.kind).toBe("highlighter");
  });
});

describe("erasers", () => {
  it("the object eraser deletes each drawing it passes once, each its own step", () => {
    const { editor, deps, drag } = setup();
    const pen = createInkTool("pen", deps);
    drag(pen, [at(0, 0), at(50, 0)]);
    drag(pen, [at(0, 100), at(50, 100)]);
    const steps = editor.snapshotUndoState().undo.length;
    drag(createObjectEraser(deps), [at(20, -50), at(20, 0), at(20, 50), at(20, 100), at(20, 0)]);
    expect(drawings(editor)).toHaveLength(0);
    expect(editor.snapshotUndoState().undo.length).toBe(steps + 2);
  });

  it("the precision eraser cuts through a stroke in one step; a cancel puts it back", () => {
    const { editor, deps, drag, runFrames } = setup([], { inkBrush: { stroke: "#000000", strokeWidth: 10, opacity: 1 } });
    drag(createInkTool("pen", deps), [at(0, 0), at(100, 0)]);
    const steps = editor.snapshotUndoState().undo.length;
    const eraser = createPrecisionEraser(deps);
    const router = createPointerRouter({ editor }, eraser);
    router.down(at(50, -30));
    runFrames();
    router.move(at(50, 0));
    runFrames();
    router.move(at(50, 30));
    router.up(at(50, 30));
    expect(drawings(editor)).toHaveLength(2);
    expect(editor.snapshotUndoState().undo.length).toBe(steps + 1);
    editor.undo();
    expect(drawings(editor)).toHaveLength(1);
    router.down(at(50, -30));
    router.move(at(50, 30));
    runFrames();
    expect(drawings(editor)).toHaveLength(2);
    router.cancel();
    expect(drawings(editor)).toHaveLength(1);
  });
});

describe("connector tool", () => {
  it("joins two stickies, and the connector follows a moved one; a click creates nothing", () => {
    const { editor, deps, drag, used } = setup([sticky("a", 0, 0), sticky("b", 400, 0)]);
    const tool = createConnectorTool(deps);
    drag(tool, [at(205, 100), at(300, 100), at(395, 90)]);
    const conn = editor.getScene().nodes.find((n) => n.type === "connector")!;
    expect(conn.props).toMatchObject({ startId: "a", endId: "b", startX: 200, startY: 100, endX: 400, endY: 90 });
    expect(used).toEqual(["connector"]);
    const count = editor.getScene().nodes.length;
    drag(tool, [at(700, 700), at(702, 701)]);
    expect(editor.getScene().nodes.length).toBe(count);
  });

  it("from a node onto empty board creates a node there; between empty points both ends are free", () => {
    const { editor, deps, drag } = setup([sticky("a", 0, 0)]);
    const tool = createConnectorTool(deps);
    drag(tool, [at(200, 100), at(600, 100)]);
    expect(editor.getScene().nodes.filter((n) => n.type === "sticky")).toHaveLength(2);
    editor.undo();
    expect(editor.getScene().nodes).toHaveLength(1);
    drag(tool, [at(1000, 1000), at(1200, 1000)]);
    const conn = editor.getScene().nodes.find((n) => n.type === "connector")!;
    expect(conn.props).toMatchObject({ startId: null, endId: null });
  });
});
