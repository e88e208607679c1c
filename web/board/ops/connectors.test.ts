import { describe, expect, it } from "vitest";
import { BoardEditor } from "../editor/BoardEditor";
import { normalizeCap, normalizePathType } from "../kinds/connector";
import { defaultMeta } from "../model";
import type { BoardNode } from "../types";
import { anchorWorldPoint, borderPointToward, nearestAnchor } from "./connectorEnds";
import { addConnector, connectorDragCreateNode, setConnectorEndpoint, splitConnectorInsert, swapConnectorEnds } from "./connectors";
import { moveNodes, setNodeBounds } from "./selection";

function box(id: string, x: number, y: number, w = 100, h = 100, type = "sticky", props: Record<string, unknown> = {}): BoardNode {
  return { id, type, x, y, width: w, height: h, rotation: 0, zIndex: 500000, props };
}

function editorWith(...nodes: BoardNode[]): BoardEditor {
  const ed = new BoardEditor();
  ed.load({ version: 1, nodes }, defaultMeta());
  return ed;
}

describe("anchor geometry", () => {
  const node = box("a", 0, 0);
  it.each([
    ["centre ties to the left side", 50, 50, { side: "w", t: 0.5 }],
    ["outside the right side", 120, 30, { side: "e", t: 0.3 }],
    ["just inside the top", 30, 2, { side: "n", t: 0.3 }],
    ["below, clamped to the bottom", 80, 400, { side: "s", t: 0.8 }],
    ["past the top-left corner", -10, -10, { side: "n", t: 0 }],
  ])("nearestAnchor: %s", (_name, x, y, want) => {
    expect(nearestAnchor(node, x, y)).toEqual(want);
  });

  it("an AI answer note attaches to its header, its bottom side to the full box", () => {
    const note = box("n", 0, 0, 100, 300, "sticky", { aiRole: "answer" });
    expect(nearestAnchor(note, 120, 50)).toEqual({ side: "e", t: 50 / 96 });
    expect(nearestAnchor(note, 50, 320)).toEqual({ side: "s", t: 0.5 });
    expect(anchorWorldPoint(note, { side: "s", t: 0.5 })).toEqual({ x: 50, y: 300 });
  });

  it("borderPointToward leaves the box along the ray from its centre", () => {
    expect(borderPointToward(node, 250, 50)).toEqual({ x: 100, y: 50 });
    expect(borderPointToward(node, 50, 50)).toEqual({ x: 50, y: 0 });
    expect(borderPointToward(node, 150, 150)).toEqual({ x: 100, y: 100 });
  });

  it("reads older cap and path names", () => {
    expect(normalizeCap("triangle", "none")).toBe("filledArrow");
    expect(normalizeCap("", "filledArrow")).toBe("filledArrow");
    expect(normalizeCap("bar", "none")).toBe("erdOne");
    expect(normalizeCap("odd", "none")).toBe("odd");
    expect(normalizePathType("curve")).toBe("bezier");
    expect(normalizePathType("zigzag")).toBe("straight");
  });
});

describe("connector operations", () => {
  it("addConnector defaults, box and a degenerate box of 1", () => {
    const ed = editorWith();
    const id = addConnector(ed, 0, 0, 100, 50);
    const c = ed.getNode(id)!;
    expect(c.props).toMatchObject({ startCap: "none", endCap: "filledArrow", pathType: "straight", strokeWidth: 2, dash: "solid", lineJump: false, strokeSlot: "role:text" });
    expect([c.x, c.y, c.width, c.height]).toEqual([0, 0, 100, 50]);
    expect(ed.getSelection()).toEqual([id]);
    const dot = ed.getNode(addConnector(ed, 0, 0, 0, 0))!;
    expect([dot.width, dot.height]).toEqual([1, 1]);
  });

  it("swapping ends swaps anchors, and the swapped start follows its node", () => {
    const ed = editorWith(box("A", 0, 0), box("B", 300, 0));
    const id = addConnector(ed, 100, 50, 320, 0, "A", "B");
    expect(ed.getNode(id)!.props).toMatchObject({ startAttach: { side: "e", t: 0.5 }, endAttach: { side: "n", t: 0.2 } });
    swapConnectorEnds(ed, id);
    expect(ed.getNode(id)!.props).toMatchObject({ startId: "B", startAttach: { side: "n", t: 0.2 }, endId: "A", endAttach: { side: "e", t: 0.5 }, startCap: "filledArrow", endCap: "none" });
    moveNodes(ed, ["B"], 10, 40);
    expect(ed.getNode(id)!.props).toMatchObject({ startX: 330, startY: 40 });
  });

  it("an end keeps its fraction of its side when its node is resized", () => {
    const ed = editorWith(box("A", 0, 0));
    const id = addConnector(ed, 30, 0, 30, -100, "A", null);
    setNodeBounds(ed, "A", 0, 0, 200, 100);
    expect(ed.getNode(id)!.props).toMatchObject({ startX: 60, startY: 0, startAttach: { side: "n", t: 0.3 } });
  });

  it("ends attached to moved nodes follow; free ends and bend points stay", () => {
    const ed = editorWith(box("A", 0, 0), box("B", 300, 0));
    const id = addConnector(ed, 100, 50, 300, 50, "A", "B", { waypoints: [{ x: 200, y: 0 }] });
    moveNodes(ed, ["A"], 0, 20);
    expect(ed.getNode(id)!.props).toMatchObject({ startY: 70, endY: 50, waypoints: [{ x: 200, y: 0 }] });
    moveNodes(ed, ["A", "B"], 5, 0);
    expect(ed.getNode(id)!.props).toMatchObject({ startX: 105, endX: 305, waypoints: [{ x: 205, y: 0 }] });
  });

  it("setConnectorEndpoint attaches to a node, frees on null and leaves other kinds alone", () => {
    const ed = editorWith(box("A", 0, 0));
    const id = addConnector(ed, 500, 500, 600, 600);
    setConnectorEndpoint(ed, id, "end", 100, 20, "A");
    expect(ed.getNode(id)!.props).toMatchObject({ endId: "A", endAttach: { side: "e", t: 0.2 } });
    setConnectorEndpoint(ed, id, "end", 700, 700, null);
    expect(ed.getNode(id)!.props.endAttach).toBeUndefined();
    setConnectorEndpoint(ed, "A", "end", 0, 0, null);
    expect(ed.getNode("A")!.props).toEqual({});
  });

  it("splitting at the middle bend point keeps the bend points on their side, in one undo step", () => {
    const ed = editorWith(box("A", 0, 0), box("B", 600, 0));
    const id = addConnector(ed, 100, 50, 600, 50, "A", "B", { waypoints: [{ x: 200, y: 300 }, { x: 400, y: 300 }], dash: "dashed" });
    const before = JSON.stringify(ed.getScene().nodes);
    const [node, first, second] = splitConnectorInsert(ed, id, "ellipse")!;
    const n = ed.getNode(node)!;
    expect(n.x + n.width / 2).toBe(400);
    expect(n.y + n.height / 2).toBe(300);
    expect(ed.getNode(id)).toBeUndefined();
    expect(ed.getNode(first)!.props).toMatchObject({ startId: "A", endId: node, endCap: "none", dash: "dashed", waypoints: [{ x: 200, y: 300 }] });
    expect(ed.getNode(second)!.props).toMatchObject({ startId: node, endId: "B", startCap: "none", endCap: "filledArrow", waypoints: [] });
    // The halves end on the new node's border facing the old ends.
    expect(ed.getNode(first)!.props.endX).toBe(n.x);
    expect(ed.getSelection()).toEqual([node]);
    ed.undo();
    expect(JSON.stringify(ed.getScene().nodes)).toBe(before);
  });

  it("a drag from a sticky onto empty board creates a joined sticky in one step; other kinds create nothing", () => {
    const ed = editorWith(box("A", 0, 0, 200, 200), box("F", 0, 500, 300, 300, "frame"));
    const count = ed.getScene().nodes.length;
    const id = connectorDragCreateNode(ed, "A", 200, 100, 600, 100)!;
    expect(ed.getNode(id)).toMatchObject({ type: "sticky", x: 500, y: 0, width: 200 });
    const conn = ed.getScene().nodes.find((n) => n.type === "connector")!;
    expect(conn.props).toMatchObject({ startId: "A", endId: id, endX: 500, endY: 100, endAttach: { side: "w", t: 0.5 } });
    ed.undo();
    expect(ed.getScene().nodes.length).toBe(count);
    expect(connectorDragCreateNode(ed, "F", 300, 600, 900, 900)).toBeNull();
    expect(ed.canRedo).toBe(true);
  });
});
