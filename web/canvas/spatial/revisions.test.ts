import { describe, expect, it } from "vitest";
import { BoardEditor } from "../../board/editor/BoardEditor";
import { worldBounds } from "../../board/geometry";
import { defaultMeta } from "../../board/model";
import { addConnector } from "../../board/ops/connectors";
import { addSticky } from "../../board/ops/create";
import { addKanbanBoard, addKanbanCard } from "../../board/ops/kanban";
import { bringForward, deleteSelection, groupSelection, moveNodes, sendToBack, ungroupSelection, updateNodeProps } from "../../board/ops/selection";
import type { BoardNode } from "../../board/types";
import { computeDrawOrder, drawOrder, scenePositions } from "../drawOrder";
import { nodesOfKinds } from "../kindList";
import { sceneDelta } from "../sceneJournal";
import { trackSpatialIndex } from "./editorIndex";
import { hitTest, marqueeHits } from "./hit";
import { spatialSearch } from "./index";
import { sceneWorldBounds } from "./sceneBounds";

const note = (id: string, x: number, y: number, zIndex: number, extra: Partial<BoardNode> = {}): BoardNode => ({
  id, type: "sticky", x, y, width: 60, height: 60, rotation: 0, zIndex, props: { text: id }, ...extra,
});

/** Overlapping notes (two with equal zIndex), a frame holding two of them, a connector, a kanban board. */
function board(): BoardEditor {
  const e = new BoardEditor();
  e.load(
    {
      version: 1,
      nodes: [
        note("a", 0, 0, 500001),
        note("b", 30, 30, 500001),
        { id: "F", type: "frame", x: 200, y: 0, width: 200, height: 200, rotation: 0, zIndex: 100000, props: { title: "F" } },
        note("in1", 220, 40, 500003, { parentId: "F" }),
        note("in2", 250, 60, 500002, { parentId: "F" }),
        note("c", 90, 90, 500000, { rotation: 30 }),
        note("d", 400, 300, 500004),
      ],
    },
    defaultMeta(),
  );
  addConnector(e, 10, 10, 260, 70);
  addKanbanBoard(e, 0, 250);
  e.setSelection([]);
  return e;
}

const ALL = { minX: -1e6, minY: -1e6, maxX: 1e6, maxY: 1e6 };
const MARQUEES = [ALL, { minX: 20, minY: 20, maxX: 80, maxY: 80 }, { minX: 210, minY: 30, maxX: 260, maxY: 90 }, { minX: 0, minY: 240, maxX: 300, maxY: 400 }];
const POINTS: { x: number; y: number }[] = [];
for (let x = -10; x <= 480; x += 15) for (let y = -30; y <= 420; y += 15) POINTS.push({ x, y });

/** Every cached answer for the editor's revision equals the one computed afresh from the whole scene. */
function expectFresh(e: BoardEditor): void {
  const nodes = e.getScene().nodes;
  const rev = e.sceneRev;
  const order = drawOrder(nodes, rev);
  const fresh = computeDrawOrder(nodes);
  expect(order.map((n) => n.id)).toEqual(fresh.map((n) => n.id));
  expect(order.every((n, i) => n === fresh[i])).toBe(true);
  // A copy is no editor's array: its places are walked afresh.
  const at = scenePositions(nodes, rev);
  const walked = scenePositions([...nodes]);
  expect(at.size).toBe(walked.size);
  expect(nodes.map((n) => at.get(n.id))).toEqual(nodes.map((n) => walked.get(n.id)));
  const items = (list: ReturnType<typeof spatialSearch>) => list.map((i) => [i.node.id, i.minX, i.minY, i.maxX, i.maxY, i.node]).sort((p, q) => String(p[0]).localeCompare(String(q[0])));
  expect(items(spatialSearch(nodes, ALL, rev))).toEqual(items(spatialSearch(nodes, ALL)));
  for (const r of MARQUEES) expect(marqueeHits(nodes, r, rev)).toEqual(marqueeHits(nodes, r));
  const misses = POINTS.filter((p) => hitTest(nodes, p, rev, 1) !== hitTest(nodes, p, undefined, 1));
  expect(misses).toEqual([]);
  expect(sceneWorldBounds(nodes, rev)).toEqual(worldBounds(nodes));
  expect(nodesOfKinds(nodes, rev, ["kanbanGroup", "connector"])).toEqual(nodes.filter((n) => n.type === "kanbanGroup" || n.type === "connector"));
}

const select = (e: BoardEditor, ...ids: string[]) => e.setSelection(ids);

const REVISIONS: [string, (e: BoardEditor) => void][] = [
  ["a move", (e) => moveNodes(e, ["a", "in1"], 35, 12)],
  ["a live drag of several steps", (e) => {
    const g = e.beginGesture();
    for (let i = 1; i <= 4; i++) g.update((_d, t) => void (t.node("b")!.x = 30 + 40 * i));
    g.commit();
  }],
  ["a move of the node on the board's edge", (e) => moveNodes(e, ["d"], -300, -200)],
  ["a move along one edge the node shares and off another", (e) => moveNodes(e, ["a"], 0, 20)],
  ["a move of the nodes on an edge, one inward and one outward", (e) => {
    moveNodes(e, ["a", "F"], 0, 20);
    moveNodes(e, ["F"], 0, -40);
  }],
  ["a restyle", (e) => updateNodeProps(e, "c", { fill: "#123456" })],
  ["a raised zIndex", (e) => e.commit((_d, t) => void (t.node("a")!.zIndex = 900000))],
  ["bring forward", (e) => (select(e, "b"), bringForward(e))],
  ["send to back", (e) => (select(e, "d", "in2"), sendToBack(e))],
  ["a record replaced where it stood", (e) => e.commit((d, t) => void (d.nodes[t.indexOf("c")] = { ...note("c", 5, 5, 500000), type: "shape", props: { kind: "rect" } }))],
  ["records reordered in the array", (e) => e.commit((d) => void d.nodes.reverse())],
  ["a note added on top", (e) => void addSticky(e, 10, 10)],
  ["a note added below the others, mid-array", (e) => e.commit((_d, t) => t.insert(note("low", 20, 20, 0), 2))],
  ["a note added with the tie's zIndex", (e) => e.commit((_d, t) => t.insert(note("tie", 25, 25, 500001), 1))],
  ["a note added into the frame", (e) => e.commit((_d, t) => t.insert(note("in3", 230, 50, 500005, { parentId: "F" })))],
  ["a card added to a list", (e) => void addKanbanCard(e, e.getScene().nodes.find((n) => n.type === "kanbanGroup")!.id, false)],
  ["the last record removed", (e) => e.commit((_d, t) => void t.remove([e.getScene().nodes[e.getScene().nodes.length - 1].id]))],
  ["a note deleted", (e) => (select(e, "b"), deleteSelection(e))],
  ["a frame deleted with its content", (e) => (select(e, "F"), deleteSelection(e))],
  ["a group made and undone", (e) => (select(e, "a", "c"), groupSelection(e), ungroupSelection(e))],
];

describe("caches brought forward over revisions", () => {
  for (const [name, change] of REVISIONS) {
    it(`answer as a fresh walk after ${name}, its undo and its redo`, () => {
      const e = board();
      const stop = trackSpatialIndex(e);
      expectFresh(e);
      change(e);
      expectFresh(e);
      e.undo();
      expectFresh(e);
      e.redo();
      expectFresh(e);
      e.undo();
      expectFresh(e);
      stop();
    });
  }

  it("keep the draw order itself, not a recomputed copy, over moves, restyles, an addition on top and its undo", () => {
    const e = new BoardEditor();
    e.load({ version: 1, nodes: [note("a", 0, 0, 500001), note("b", 30, 30, 500001), note("c", 90, 90, 500000)] }, defaultMeta());
    const stop = trackSpatialIndex(e);
    const nodes = e.getScene().nodes;
    const order = drawOrder(nodes, e.sceneRev);
    moveNodes(e, ["a"], 5, 5);
    updateNodeProps(e, "b", { fill: "#000000" });
    addSticky(e, 0, 0);
    expect(drawOrder(nodes, e.sceneRev)).toBe(order);
    e.undo();
    expect(drawOrder(nodes, e.sceneRev)).toBe(order);
    expect(order.map((n) => n.id)).toEqual(computeDrawOrder(nodes).map((n) => n.id));
    stop();
  });
});

describe("the scene journal", () => {
  it("merges the revisions between two looks and knows nothing across a load, before it began or after it stopped", () => {
    const e = board();
    const before = e.sceneRev;
    const stop = trackSpatialIndex(e);
    const nodes = e.getScene().nodes;
    const start = e.sceneRev;
    expect(sceneDelta(nodes, before - 1, start)).toBeNull();
    moveNodes(e, ["a"], 1, 1);
    e.commit((d) => void d.nodes.reverse());
    addSticky(e, 0, 0);
    const delta = sceneDelta(nodes, start, e.sceneRev)!;
    expect(delta.structural && delta.reordered).toBe(true);
    expect(delta.ids.has("a")).toBe(true);
    expect(sceneDelta(nodes, start + 2, e.sceneRev)).toMatchObject({ structural: true, reordered: false });
    stop();
    moveNodes(e, ["a"], 1, 1);
    expect(sceneDelta(nodes, start, e.sceneRev)).toBeNull();
    const again = trackSpatialIndex(e);
    e.load({ version: 1, nodes: [note("z", 0, 0, 1)] }, defaultMeta());
    expect(sceneDelta(e.getScene().nodes, e.sceneRev - 1, e.sceneRev)).toBeNull();
    again();
  });
});
