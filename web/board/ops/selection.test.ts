import { describe, expect, it } from "vitest";
import { BoardEditor } from "../editor/BoardEditor";
import { defaultMeta } from "../model";
import type { BoardNode } from "../types";
import { getMarkers, toggleSelectionMarker } from "./markers";
import {
  alignSelection, arrangeAlignSelection, bringForward, bringToFront, createFrameAroundSelection, deleteSelection,
  dropFrameTarget, expandSelectionToGroups, groupSelection, moveAndReparent, moveNodes, reparentSelectionFromContainment,
  sendBackward, sendToBack, setNodeBounds, setNodeRotation, toggleSelectionWithGroups, updateNodeProps,
} from "./selection";

const n = (id: string, type: string, x: number, y: number, w = 100, h = 100, extra: Partial<BoardNode> = {}, props: Record<string, unknown> = {}): BoardNode => ({
  id, type, x, y, width: w, height: h, rotation: 0, zIndex: 0, props, ...extra,
});

function editorWith(nodes: BoardNode[]): BoardEditor {
  const e = new BoardEditor();
  e.load({ version: 1, nodes }, defaultMeta());
  return e;
}

const at = (e: BoardEditor, id: string) => [e.getNode(id)!.x, e.getNode(id)!.y];

describe("moveNodes", () => {
  const board = () =>
    editorWith([
      n("f", "frame", 0, 0, 1000, 1000),
      n("inner", "frame", 100, 100, 400, 400, { parentId: "f" }),
      n("deep", "sticky", 150, 150, 100, 100, { parentId: "inner" }),
      n("ink", "drawing", 160, 160, 20, 20, { parentId: "deep" }, { points: [{ x: 0, y: 0 }, { x: 20, y: 20 }] }),
      n("pinned", "sticky", 600, 600, 100, 100, { parentId: "f", locked: true }),
      n("out", "sticky", 2000, 0),
      n("c1", "connector", 0, 0, 1, 1, {}, { startId: "deep", startX: 250, startY: 200, endId: "out", endX: 2000, endY: 50, waypoints: [{ x: 1000, y: 100 }] }),
      n("c2", "connector", 0, 0, 1, 1, {}, { startId: "deep", startX: 250, startY: 200, endId: "inner", endX: 100, endY: 300, waypoints: [{ x: 50, y: 50 }] }),
    ]);

  it("takes children, grandchildren and their ink along, leaves a locked child, and connectors follow", () => {
    const e = board();
    moveNodes(e, ["f"], 10, 20);
    expect([at(e, "f"), at(e, "inner"), at(e, "deep"), at(e, "ink"), at(e, "pinned"), at(e, "out")]).toEqual([
      [10, 20], [110, 120], [160, 170], [170, 180], [600, 600], [2000, 0],
    ]);
    // Attached to a moved node and to one that stays: that end follows, the bend stays.
    expect(e.getNode("c1")!.props).toMatchObject({ startX: 260, startY: 220, endX: 2000, endY: 50, waypoints: [{ x: 1000, y: 100 }] });
    // Both ends on moved nodes: the whole line moves.
    expect(e.getNode("c2")!.props).toMatchObject({ startX: 260, startY: 220, endX: 110, endY: 320, waypoints: [{ x: 60, y: 70 }] });
    expect(e.getNode("c1")!.x).toBe(260);
    e.undo();
    expect(at(e, "deep")).toEqual([150, 150]);
  });

  it("does nothing for no ids or a zero move, and a live move records nothing", () => {
    const e = board();
    moveNodes(e, [], 5, 5);
    moveNodes(e, ["f"], 0, 0);
    moveNodes(e, ["f"], 5, 5, { live: true });
    expect(e.snapshotUndoState().undo).toHaveLength(0);
    expect(at(e, "f")).toEqual([5, 5]);
  });
});

describe("boxes, rotation and groups", () => {
  it("keeps an attached end on the same fraction of its side when the node is resized", () => {
    const e = editorWith([n("a", "sticky", 0, 0, 100, 100), n("c", "connector", 0, 0, 1, 1, {}, { startId: "a", startX: 100, startY: 30, endX: 300, endY: 30 })]);
    setNodeBounds(e, "a", 0, 0, 200, 200);
    expect(e.getNode("c")!.props).toMatchObject({ startX: 200, startY: 60, startAttach: { side: "e", t: 0.3 } });
    setNodeRotation(e, "a", 90);
    expect(e.getNode("c")!.props.startX).toBeCloseTo(140);
    expect(e.getNode("c")!.props.startY).toBeCloseTo(200);
  });

  it("overwrites props and deletes the keys given as undefined", () => {
    const e = editorWith([n("a", "sticky", 0, 0, 100, 100, {}, { text: "x", fill: "#fff" })]);
    updateNodeProps(e, "a", { text: "y", fill: undefined, bold: true });
    expect(e.getNode("a")!.props).toEqual({ text: "y", bold: true });
    e.undo();
    expect(e.getNode("a")!.props).toEqual({ text: "x", fill: "#fff" });
  });

  it.each([
    ["sticky", -90, 270],
    ["sticky", 725, 5],
    ["frame", 30, 0],
    ["kanbanCard", 30, 0],
  ])("turning a %s by %s stores %s", (type, deg, want) => {
    const e = editorWith([n("a", type, 0, 0)]);
    setNodeRotation(e, "a", deg);
    expect(e.getNode("a")!.rotation).toBe(want);
  });

  it("groups two or more, expands and toggles whole groups", () => {
    const e = editorWith([n("a", "sticky", 0, 0), n("b", "sticky", 200, 0), n("c", "sticky", 400, 0)]);
    e.setSelection(["a"]);
    groupSelection(e);
    expect(e.getNode("a")!.groupId ?? null).toBeNull();
    e.setSelection(["a", "b"]);
    groupSelection(e);
    expect(e.getNode("a")!.groupId).toMatch(/^group_/);
    expect(expandSelectionToGroups(e, ["b", "c", "missing"]).sort()).toEqual(["a", "b", "c"]);
    e.setSelection(["c"]);
    toggleSelectionWithGroups(e, "a");
    expect(e.getSelection().sort()).toEqual(["a", "b", "c"]);
    toggleSelectionWithGroups(e, "b");
    expect(e.getSelection()).toEqual(["c"]);
  });
});

describe("frames and containment", () => {
  it("puts a frame 24 around the selection, first in the array, holding the nodes", () => {
    const e = editorWith([n("a", "sticky", 0, 0, 100, 50)]);
    e.setSelection(["a"]);
    const id = createFrameAroundSelection(e)!;
    const f = e.getScene().nodes[0];
    expect([f.id, f.x, f.y, f.width, f.height, f.props.title]).toEqual([id, -24, -24, 148, 98, "Frame"]);
    expect(e.getNode("a")!.parentId).toBe(id);
    expect(e.getSelection()).toEqual([id]);
  });

  it("reparents by containment, raising the node above its new frame, and a nudge undoes both at once", () => {
    const e = editorWith([n("small", "frame", 0, 0, 300, 300, { zIndex: 100005 }) /* renumbered to 100001 */, n("big", "frame", -500, -500, 2000, 2000), n("s", "sticky", 400, 0, 100, 100)]);
    // Below its frame-to-be, as loading with bands never leaves it.
    e.commit((_d, t) => (t.node("s")!.zIndex = 3), false);
    moveAndReparent(e, ["s"], -300, 50);
    expect(e.getNode("s")).toMatchObject({ x: 100, y: 50, parentId: "small", zIndex: 100002 });
    expect(e.snapshotUndoState().undo).toHaveLength(1);
    e.undo();
    expect(e.getNode("s")).toMatchObject({ x: 400, y: 0, zIndex: 3 });
    expect(e.getNode("s")!.parentId ?? null).toBeNull();
    reparentSelectionFromContainment(e, ["s"]);
    expect(e.getNode("s")!.parentId).toBe("big");
  });

  it("names the frame a dragged selection would fall into", () => {
    const nodes = [n("f", "frame", 0, 0, 500, 500), n("s", "sticky", 100, 100), n("t", "sticky", 100, 100, 100, 100, { parentId: "f" })];
    expect(dropFrameTarget(nodes, ["s"])).toBe("f");
    expect(dropFrameTarget(nodes, ["t"])).toBeNull();
    expect(dropFrameTarget(nodes, ["f", "s"])).toBeNull();
  });
});

describe("deleting", () => {
  it("leaves frame children and connector ends in place, and skips locked nodes", () => {
    const e = editorWith([
      n("f", "frame", 0, 0, 500, 500),
      n("child", "sticky", 10, 10, 100, 100, { parentId: "f" }),
      n("lock", "sticky", 700, 0, 100, 100, { locked: true }),
      n("c", "connector", 0, 0, 1, 1, {}, { startId: "f", startX: 5, startY: 6, endX: 50, endY: 50 }),
    ]);
    e.setSelection(["f", "lock"]);
    deleteSelection(e);
    expect(e.getScene().nodes.map((x) => x.id)).toEqual(["child", "lock", "c"]);
    expect(e.getNode("child")!.parentId).toBeNull();
    expect(e.getNode("c")!.props).toMatchObject({ startId: null, startX: 5, startY: 6 });
    expect(e.getSelection()).toEqual(["lock"]);
  });

  it("takes a kanban list's cards and drops a deleted card from its list; undo restores it", () => {
    const e = editorWith([
      n("l", "kanbanGroup", 0, 0, 256, 400, {}, { cardIds: ["k1", "k2"] }),
      n("k1", "kanbanCard", 0, 40, 256, 80, {}, { parentId: "l" }),
      n("k2", "kanbanCard", 0, 140, 256, 80, {}, { parentId: "l" }),
    ]);
    e.setSelection(["k1"]);
    deleteSelection(e);
    expect(e.getNode("l")!.props.cardIds).toEqual(["k2"]);
    e.undo();
    expect(e.getNode("l")!.props.cardIds).toEqual(["k1", "k2"]);
    e.setSelection(["l"]);
    deleteSelection(e);
    expect(e.getScene().nodes).toHaveLength(0);
  });
});

describe("stacking", () => {
  const z = (e: BoardEditor) => e.getScene().nodes.map((x) => `${x.id}${x.zIndex}`).join(" ");
  it.each([
    ["front stacks the selected in array order", bringToFront, ["a", "c"], "a2 b0 c3 d1"],
    ["back puts the earlier one above the later", sendToBack, ["b", "d"], "a2 b1 c3 d0"],
    ["forward swaps with the next one up", bringForward, ["a"], "a1 b0 c2 d3"],
    ["forward of the two topmost changes nothing", bringForward, ["c", "d"], "a0 b1 c2 d3"],
    ["backward swaps with the next one down", sendBackward, ["c"], "a0 b2 c1 d3"],
  ])("%s", (_, op, sel, want) => {
    const e = editorWith(["a", "b", "c", "d"].map((id, i) => n(id, "sticky", 0, 0, 10, 10, { zIndex: i })));
    // Loading renumbers the bands; put the plain ranks back.
    e.commit((_d, t) => ["a", "b", "c", "d"].forEach((id, i) => (t.node(id)!.zIndex = i)));
    e.setSelection(sel);
    op(e);
    expect(z(e)).toBe(want);
  });
});

describe("alignment and arrangement", () => {
  it("packs one row from the left with gaps of 16", () => {
    const e = editorWith([n("a", "sticky", 0, 0), n("b", "sticky", 500, 10), n("c", "sticky", 300, 20)]);
    e.setSelection(["a", "b", "c"]);
    arrangeAlignSelection(e, "left", 16);
    expect([at(e, "a"), at(e, "c"), at(e, "b")]).toEqual([[0, 0], [116, 0], [232, 0]]);
  });

  it("packs two columns against the bottom edge", () => {
    const e = editorWith([n("a", "sticky", 0, 0), n("b", "sticky", 10, 300), n("c", "sticky", 400, 100)]);
    e.setSelection(["a", "b", "c"]);
    arrangeAlignSelection(e, "bottom", 10);
    expect([at(e, "a"), at(e, "b"), at(e, "c")]).toEqual([[0, 190], [0, 300], [400, 300]]);
  });

  it("aligns boxes on the union", () => {
    const e = editorWith([n("a", "sticky", 0, 0, 100, 100), n("b", "sticky", 300, 50, 50, 50), n("l", "sticky", 900, 0, 10, 10, { locked: true })]);
    e.setSelection(["a", "b", "l"]);
    alignSelection(e, "right");
    expect([at(e, "a"), at(e, "b"), at(e, "l")]).toEqual([[250, 0], [300, 50], [900, 0]]);
  });
});

describe("markers", () => {
  it("toggles a selection's star on and off, each time a change the dirty check sees", () => {
    const e = editorWith([n("a", "sticky", 0, 0, 100, 50)]);
    e.setSelection(["a"]);
    const rev = e.docRev;
    expect(toggleSelectionMarker(e)).toMatchObject({ starred: true });
    expect(getMarkers(e)).toMatchObject([{ label: "sticky", x: 50, y: 25, nodeId: "a" }]);
    expect(e.docRev).toBeGreaterThan(rev);
    expect(toggleSelectionMarker(e)).toMatchObject({ starred: false });
    expect(getMarkers(e)).toEqual([]);
    e.setSelection([]);
    expect(toggleSelectionMarker(e)).toEqual({ starred: false });
  });
});
