import { describe, expect, it, vi } from "vitest";
import { BoardEditor } from "../board/editor/BoardEditor";
import { defaultMeta } from "../board/model";
import type { BoardNode } from "../board/types";
import type { OverlayValues } from "../canvas/overlays";
import { type CanvasCallbacks, createSelectTool } from "./select";
import { scrollBarPlace, scrollMetrics } from "../canvas/scrollBars";
import type { TextScroll } from "./textScroll";
import type { ToolPointer } from "./tool";

const sticky = (id: string, x: number, y: number, extra: Partial<BoardNode> = {}): BoardNode => ({
  id, type: "sticky", x, y, width: 100, height: 100, rotation: 0, zIndex: 0, props: {}, ...extra,
});

function setup(nodes: BoardNode[], callbacks: CanvasCallbacks = {}, textScroll?: TextScroll) {
  const editor = new BoardEditor();
  editor.load({ version: 1, nodes }, { ...defaultMeta(), viewport: { x: 0, y: 0, zoom: 1 } });
  const overlays: OverlayValues = {
    marquee: null, connectorPreview: null, branchGhost: null, drawPreview: null, dropFrameId: null, eraserCursor: null, snapCursor: null, guides: null, moving: false, kanbanDrag: null,
  };
  const tool = createSelectTool({
    editor, overlays, repaint: () => {}, gridStep: () => 32, spaceHeld: () => false, viewSize: () => ({ width: 1000, height: 800 }),
    hostOrigin: () => ({ left: 0, top: 0 }), callbacks: () => callbacks, textScroll,
  });
  const ctx = { editor };
  const p = (sx: number, sy: number, extra: Partial<ToolPointer> = {}): ToolPointer => ({
    pointerId: 1, sx, sy, x: sx, y: sy, button: 0, shift: false, ctrl: false, alt: false, meta: false, ...extra,
  });
  const drag = (path: [number, number][], extra: Partial<ToolPointer> = {}) => {
    const [first, ...rest] = path;
    const took = tool.down(p(...first, extra), ctx);
    for (const q of rest) tool.move(p(...q, extra), ctx);
    tool.up(p(...path[path.length - 1], extra), ctx);
    return took;
  };
  return { editor, overlays, tool, ctx, p, drag };
}

describe("the select tool", () => {
  it("moves a node in one undo step, and a cancelled drag puts it back", () => {
    const { editor, tool, ctx, p, drag } = setup([sticky("a", 0, 0)]);
    drag([[50, 50], [60, 55], [90, 80], [110, 100]]);
    expect(editor.getNode("a")).toMatchObject({ x: 60, y: 50 });
    expect(editor.getSelection()).toEqual(["a"]);
    expect(editor.snapshotUndoState().undo).toHaveLength(1);
    tool.down(p(100, 100), ctx);
    tool.move(p(200, 300), ctx);
    expect(editor.getNode("a")).toMatchObject({ x: 160, y: 250 });
    tool.cancel(ctx);
    expect(editor.getNode("a")).toMatchObject({ x: 60, y: 50 });
    expect(editor.snapshotUndoState().undo).toHaveLength(1);
    editor.undo();
    expect(editor.getNode("a")).toMatchObject({ x: 0, y: 0 });
  });

  it("highlights the frame a dragged note falls into and gives it that parent in the drag's one undo step", () => {
    const frame: BoardNode = { ...sticky("f", 300, 0), type: "frame", width: 400, height: 400 };
    const { editor, overlays, tool, ctx, p } = setup([frame, sticky("a", 0, 0)]);
    tool.down(p(50, 50), ctx);
    tool.move(p(300, 100), ctx);
    tool.move(p(450, 150), ctx);
    expect(overlays.dropFrameId).toBe("f");
    tool.up(p(450, 150), ctx);
    expect(editor.getNode("a")).toMatchObject({ x: 400, y: 100, parentId: "f" });
    expect(overlays.dropFrameId).toBeNull();
    expect(editor.snapshotUndoState().undo).toHaveLength(1);
    editor.undo();
    expect(editor.getNode("a")).toMatchObject({ x: 0, y: 0 });
    expect(editor.getNode("a")!.parentId ?? null).toBeNull();
  });

  it("counts a 5-pixel drag on a selected node as a click on it", () => {
    const onClickSelected = vi.fn();
    const { editor, drag } = setup([sticky("a", 0, 0)], { onClickSelected });
    editor.setSelection(["a"]);
    drag([[50, 50], [55, 50]]);
    expect(editor.getNode("a")!.x).toBe(0);
    expect(onClickSelected).toHaveBeenCalledWith("a");
  });

  it("lands the top-left corner on the grid with Ctrl and snaps to equal gaps with Shift", () => {
    const grid = setup([sticky("a", 5, 7)]);
    grid.drag([[50, 50], [80, 90]], { ctrl: true });
    expect(grid.editor.getNode("a")).toMatchObject({ x: 32, y: 32 });
    // The gap between l and r centres m at x 200; dragged to 194 it snaps there, with a guide across the gap.
    const { editor, overlays, tool, ctx, p } = setup([sticky("l", 0, 300), sticky("r", 400, 300), sticky("m", 190, 500)]);
    tool.down(p(240, 550, { shift: true }), ctx);
    tool.move(p(244, 500, { shift: true }), ctx);
    tool.move(p(244, 250, { shift: true }), ctx);
    expect(editor.getNode("m")!.x).toBe(200);
    expect(overlays.guides).toContainEqual({ axis: "y", value: 250, from: 0, to: 500 });
    tool.up(p(244, 250, { shift: true }), ctx);
    expect(overlays.guides).toBeNull();
  });

  it("selects what a marquee touches, widened to groups", () => {
    const { editor, overlays, tool, ctx, p } = setup([sticky("a", 0, 0, { groupId: "g" }), sticky("b", 500, 0, { groupId: "g" }), sticky("c", 0, 300)]);
    tool.down(p(-10, -10), ctx);
    tool.move(p(50, 50), ctx);
    expect(overlays.marquee).toEqual({ x: -10, y: -10, w: 60, h: 60 });
    tool.up(p(50, 50), ctx);
    expect(editor.getSelection().sort()).toEqual(["a", "b"]);
    expect(overlays.marquee).toBeNull();
  });

  it("turns a node by its rotation handle, 45° steps with Ctrl", () => {
    const { editor, drag } = setup([sticky("a", 0, 0)]);
    editor.setSelection(["a"]);
    // The rotation handle sits 28 pixels above the top middle (50, 0).
    drag([[50, -28], [150, 50]], { ctrl: false });
    expect(editor.getNode("a")!.rotation).toBeCloseTo(90);
    drag([[128, 50], [60, 150]], { ctrl: true });
    expect(editor.getNode("a")!.rotation).toBe(180);
  });

  it("resizes from a corner and keeps a text node at least 64 × 32", () => {
    const { editor, drag } = setup([{ ...sticky("t", 0, 0), type: "text", width: 200, height: 100 }]);
    editor.setSelection(["t"]);
    drag([[200, 100], [240, 160]]);
    expect(editor.getNode("t")).toMatchObject({ x: 0, y: 0, width: 240, height: 160 });
    drag([[240, 160], [10, 10]]);
    expect(editor.getNode("t")).toMatchObject({ width: 64, height: 32 });
  });

  it("moves two images and a connector together from a corner; a note and an image only move", () => {
    const img = (id: string, x: number): BoardNode => ({ ...sticky(id, x, 0), type: "image", props: { pixelWidth: 100, pixelHeight: 100 } });
    const { editor, drag } = setup([img("i", 0), img("j", 200), sticky("s", 0, 400)]);
    editor.setSelection(["i", "j"]);
    drag([[300, 100], [600, 200]]);
    expect(editor.getNode("j")).toMatchObject({ x: 400, width: 200, height: 200 });
    editor.setSelection(["s", "i"]);
    drag([[200, 500], [250, 500]]);
    expect(editor.getNode("s")).toMatchObject({ x: 50, width: 100 });
  });

  it("turns a right drag into the window drag and a right click into the canvas menu with the node selected", () => {
    const onRightDragWindow = vi.fn();
    const onCanvasContextMenu = vi.fn();
    const { editor, drag } = setup([sticky("a", 0, 0)], { onRightDragWindow, onCanvasContextMenu });
    drag([[500, 500], [510, 500], [520, 505]], { button: 2 });
    expect(onRightDragWindow.mock.calls).toEqual([[10, 0, true], [10, 5, false]]);
    expect(onCanvasContextMenu).not.toHaveBeenCalled();
    drag([[50, 50], [52, 51]], { button: 2 });
    expect(onCanvasContextMenu).toHaveBeenCalledWith({ sx: 52, sy: 51, clientX: 52, clientY: 51, nodeId: "a" });
    expect(editor.getSelection()).toEqual(["a"]);
  });

  it("hands a Ctrl+clicked link to the opener callback and takes no drag", () => {
    const onOpenLink = vi.fn();
    const { tool, ctx, p } = setup([{ ...sticky("w", 0, 0), props: { href: " https://example.org " } }], { onOpenLink });
    expect(tool.down(p(20, 20, { ctrl: true }), ctx)).toBe(false);
    expect(onOpenLink).toHaveBeenCalledWith("https://example.org");
  });
});

describe("the select tool on connectors and kanban boards", () => {
  const conn = (extra: Record<string, unknown> = {}): BoardNode => ({
    id: "c", type: "connector", x: 0, y: 0, width: 200, height: 1, rotation: 0, zIndex: 600000,
    props: { startId: null, endId: null, startX: 0, startY: 500, endX: 200, endY: 500, waypoints: [], ...extra },
  });

  it("drags a connector's end onto a note, where it attaches, in one undo step", () => {
    const { editor, drag } = setup([sticky("a", 400, 450), conn()]);
    editor.setSelection(["c"]);
    drag([[200, 500], [300, 500], [390, 510]]);
    expect(editor.getNode("c")!.props).toMatchObject({ endId: "a", endX: 400, endY: 510, endAttach: { side: "w", t: 0.6 } });
    expect(editor.snapshotUndoState().undo).toHaveLength(1);
    drag([[400, 510], [600, 700]]);
    expect(editor.getNode("c")!.props).toMatchObject({ endId: null, endX: 600, endY: 700 });
    editor.undo();
    expect(editor.getNode("c")!.props.endId).toBe("a");
  });

  it("adds a bend at a span's middle and drags it; a bend point drags alone", () => {
    const { editor, drag } = setup([conn()]);
    editor.setSelection(["c"]);
    drag([[100, 500], [100, 400], [120, 300]]);
    expect(editor.getNode("c")!.props.waypoints).toEqual([{ x: 120, y: 300 }]);
    expect(editor.snapshotUndoState().undo).toHaveLength(1);
    // The new spans have middles at (60, 400) and (160, 400); the bend itself is grabbed first.
    drag([[120, 300], [140, 250]]);
    expect(editor.getNode("c")!.props.waypoints).toEqual([{ x: 140, y: 250 }]);
    editor.undo();
    editor.undo();
    expect(editor.getNode("c")!.props.waypoints).toEqual([]);
  });

  const kanban = (): BoardNode[] => {
    const list = (id: string, x: number, cardIds: string[]): BoardNode => ({
      id, type: "kanbanGroup", x, y: 64, width: 248, height: 300, rotation: 0, zIndex: 300000, props: { title: id, cardIds, parentId: "kb", widthCells: 8 },
    });
    const card = (id: string, list: string): BoardNode => ({
      id, type: "kanbanCard", x: 0, y: 0, width: 240, height: 64, rotation: 0, zIndex: 400000, props: { summary: id, collapsed: true, parentId: list, widthCells: 8 },
    });
    return [
      { id: "kb", type: "kanbanBoard", x: 0, y: 0, width: 100, height: 100, rotation: 0, zIndex: 200000, props: { title: "B", groupIds: ["l1", "l2"], widthCells: 8 } },
      list("l1", 0, ["k1", "k2", "k3"]), list("l2", 0, []), card("k1", "l1"), card("k2", "l1"), card("k3", "l1"),
    ];
  };
  // Laid out: l1 at x 4, l2 at x 255, both at y 64; cards at x 8, y 96, 163 and 230.

  it("collapses a card from its top-right corner and selects a range of cards with Shift", () => {
    const { editor, drag } = setup(kanban());
    expect(drag([[240, 100], [240, 100]])).toBe(false);
    expect(editor.getNode("k1")!.props.collapsed).toBe(false);
    expect(editor.getNode("k1")!.height).toBe(192);
    drag([[50, 420], [50, 420]]); // k3, below the grown k1
    expect(editor.getSelection()).toEqual(["k3"]);
    drag([[50, 120], [50, 120]], { shift: true });
    expect(editor.getSelection().sort()).toEqual(["k1", "k2", "k3", "l1"]);
  });

  it("drops a dragged card into another list at the line it shows, and one dragged off the board becomes free", () => {
    const { editor, overlays, tool, ctx, p } = setup(kanban());
    tool.down(p(50, 120), ctx);
    tool.move(p(200, 120), ctx);
    tool.move(p(300, 120), ctx);
    expect(overlays.kanbanDrag).toEqual({ cardId: "k1", drop: { x: 259, y: 64 + 32 + 2, width: 240 } });
    tool.up(p(300, 120), ctx);
    expect(overlays.kanbanDrag).toBeNull();
    expect(editor.getNode("l2")!.props.cardIds).toEqual(["k1"]);
    expect(editor.getNode("k1")).toMatchObject({ x: 259, y: 96 });
    expect(editor.snapshotUndoState().undo).toHaveLength(1);
    tool.down(p(300, 120), ctx);
    tool.move(p(900, 900), ctx);
    tool.up(p(1000, 1000), ctx);
    expect(editor.getNode("k1")!.props.parentId).toBeUndefined();
    expect(editor.getNode("l2")!.props.cardIds).toEqual([]);
    editor.undo();
    expect(editor.getNode("k1")!.props.parentId).toBe("l2");
  });
  it("drags a note's scroll bar without moving the note: the track centres the thumb, the thumb keeps its grab", () => {
    // A 100 × 100 note overflowing by 100: its bar runs from y 4 over 92 units at x 90, the thumb is 44.08 high.
    const offsets = new Map<string, number>();
    const interactions: (string | null)[] = [];
    const scroll: TextScroll = {
      overflow: () => 100,
      offset: (id) => offsets.get(id) ?? 0,
      set: (id, v) => void offsets.set(id, v),
      bar: (id) => scrollMetrics(scrollBarPlace("sticky", 100, 100), 100, offsets.get(id) ?? 0),
      interact: (id) => void interactions.push(id),
    };
    const { editor, drag } = setup([sticky("a", 0, 0), sticky("locked", 200, 0, { locked: true })], {}, scroll);
    const travel = 92 - 92 ** 2 / 192;
    const offsetAt = (ly: number, grab: number) => (Math.min(travel, Math.max(0, ly - 4 - grab)) / travel) * 100;

    drag([[93, 50]]);
    expect(offsets.get("a")).toBeCloseTo(offsetAt(50, 92 ** 2 / 192 / 2));
    drag([[93, 30], [93, 40], [93, 46]]);
    // The thumb's top was at 4 + travel / 2; the press 30 keeps its distance from it.
    expect(offsets.get("a")).toBeCloseTo(offsetAt(46, 30 - (4 + travel / 2)));
    expect(editor.getNode("a")).toMatchObject({ x: 0, y: 0 });
    expect(editor.snapshotUndoState().undo).toHaveLength(0);
    expect(interactions).toEqual(["a", null, "a", null]);

    drag([[293, 50], [293, 90]]);
    expect(offsets.has("locked")).toBe(false);
  });

  it("collapses and expands an answer note from its header button in one undo step each", () => {
    const answer = sticky("q", 0, 0, { width: 600, height: 400, props: { aiRole: "answer", aiMeta: { summary: "s" } } });
    const { editor, drag } = setup([answer]);
    drag([[581, 48], [590, 60]]);
    expect(editor.getNode("q")).toMatchObject({ x: 0, y: 0, height: 96, props: { aiMeta: { bodyCollapsed: true, expandedHeight: 400 } } });
    drag([[581, 48]]);
    expect(editor.getNode("q")).toMatchObject({ height: 400, props: { aiMeta: { bodyCollapsed: false } } });
    expect(editor.snapshotUndoState().undo).toHaveLength(2);
    editor.undo();
    expect(editor.getNode("q")!.height).toBe(96);
  });

  it("drags a text answer note, which has no header button, from where a card's button would be", () => {
    const answer = sticky("q", 0, 0, { type: "text", width: 600, height: 400, props: { text: "a".repeat(400), fontSize: 24, aiRole: "answer" } });
    const { editor, drag } = setup([answer]);
    drag([[581, 48], [620, 88]]);
    expect(editor.getNode("q")).toMatchObject({ x: 39, y: 40, height: 400 });
  });
});
