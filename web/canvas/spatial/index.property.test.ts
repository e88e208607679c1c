import fc from "fast-check";
import { describe, expect, it } from "vitest";
import { BoardEditor } from "../../board/editor/BoardEditor";
import { defaultMeta } from "../../board/model";
import type { BoardNode, Bounds } from "../../board/types";
import { boxesMeet, nodeBox } from "./bounds";
import { trackSpatialIndex } from "./editorIndex";
import { hitTest } from "./hit";
import { spatialSearch } from "./index";

// Random edits through the editor, the index kept by the tracker from each step's ids; after every step it
// must answer as a walk over the nodes does.

type Op =
  | { kind: "add"; x: number; y: number; w: number }
  | { kind: "move"; pick: number; dx: number; dy: number }
  | { kind: "rotate"; pick: number; deg: number }
  | { kind: "delete"; pick: number }
  | { kind: "liveMove"; pick: number; dx: number }
  | { kind: "restack"; pick: number }
  | { kind: "undo" };

const coord = fc.integer({ min: -400, max: 400 });
const opArb: fc.Arbitrary<Op> = fc.oneof(
  { arbitrary: fc.record({ kind: fc.constant("add" as const), x: coord, y: coord, w: fc.integer({ min: 0, max: 120 }) }), weight: 3 },
  { arbitrary: fc.record({ kind: fc.constant("move" as const), pick: fc.nat(30), dx: coord, dy: coord }), weight: 3 },
  fc.record({ kind: fc.constant("rotate" as const), pick: fc.nat(30), deg: fc.integer({ min: 0, max: 359 }) }),
  fc.record({ kind: fc.constant("delete" as const), pick: fc.nat(30) }),
  fc.record({ kind: fc.constant("liveMove" as const), pick: fc.nat(30), dx: coord }),
  fc.record({ kind: fc.constant("restack" as const), pick: fc.nat(30) }),
  fc.record({ kind: fc.constant("undo" as const) }),
);

function apply(editor: BoardEditor, op: Op, serial: number): void {
  const nodes = editor.getScene().nodes;
  const pick = "pick" in op && nodes.length ? nodes[op.pick % nodes.length].id : null;
  switch (op.kind) {
    case "add":
      editor.commit((d) => {
        d.nodes.push({ id: `n${serial}`, type: "sticky", x: op.x, y: op.y, width: op.w, height: 40, rotation: 0, zIndex: serial, props: {} });
      });
      return;
    case "move":
      if (pick) editor.commit((_d, t) => { const n = t.node(pick)!; n.x += op.dx; n.y += op.dy; });
      return;
    case "rotate":
      if (pick) editor.commit((_d, t) => { t.node(pick)!.rotation = op.deg; });
      return;
    case "delete":
      if (pick) editor.commit((_d, t) => { t.remove([pick]); });
      return;
    case "liveMove":
      if (pick) editor.commit((_d, t) => { t.node(pick)!.x += op.dx; }, false);
      return;
    case "restack":
      if (pick) editor.commit((_d, t) => { t.node(pick)!.zIndex = -serial; });
      return;
    case "undo":
      editor.undo();
  }
}

const probes: Bounds[] = [
  { minX: -50, minY: -50, maxX: 50, maxY: 50 },
  { minX: 100, minY: -300, maxX: 400, maxY: 0 },
  { minX: -1e6, minY: -1e6, maxX: 1e6, maxY: 1e6 },
];

describe("the incremental index", () => {
  it("answers as brute force does after random inserts, moves, turns, deletes and undo", () => {
    fc.assert(
      fc.property(fc.array(opArb, { minLength: 1, maxLength: 40 }), (ops) => {
        const editor = new BoardEditor();
        editor.load({ version: 1, nodes: [] }, defaultMeta());
        const stop = trackSpatialIndex(editor);
        ops.forEach((op, i) => {
          apply(editor, op, i);
          const nodes = editor.getScene().nodes;
          for (const rect of probes) {
            const want = nodes.filter((n: BoardNode) => boxesMeet(nodeBox(n), rect)).map((n) => n.id).sort();
            const got = spatialSearch(nodes, rect, editor.sceneRev).map((it) => it.node.id).sort();
            expect(got).toEqual(want);
            // The search hands out the live records, not stale copies.
            for (const it of spatialSearch(nodes, rect, editor.sceneRev)) expect(editor.getNode(it.node.id)).toBe(it.node);
          }
          for (const pt of [{ x: 0, y: 0 }, { x: 30, y: 20 }, { x: -200, y: 100 }]) {
            expect(hitTest(nodes, pt, editor.sceneRev)?.id).toBe(hitTest(nodes, pt)?.id);
          }
        });
        stop();
      }),
      { numRuns: 120 },
    );
  });
});

describe("the index across loads", () => {
  const sticky = (id: string, x: number): BoardNode => ({ id, type: "sticky", x, y: 0, width: 10, height: 10, rotation: 0, zIndex: 0, props: {} });
  const ids = (editor: BoardEditor, rect: Bounds) => spatialSearch(editor.getScene().nodes, rect, editor.sceneRev).map((i) => i.node.id).sort();
  const all: Bounds = { minX: -1e6, minY: -1e6, maxX: 1e6, maxY: 1e6 };

  it("answers for the loaded board, then follows its changes", () => {
    const editor = new BoardEditor();
    editor.load({ version: 1, nodes: [sticky("a", 0)] }, defaultMeta());
    const stop = trackSpatialIndex(editor);
    expect(ids(editor, all)).toEqual(["a"]);
    // Changes right after a load, before anything searched the new board, and then after a search.
    editor.load({ version: 1, nodes: [sticky("b", 0), sticky("c", 100)] }, defaultMeta());
    editor.commit((_d, t) => void (t.node("c")!.x = 500));
    expect(ids(editor, { minX: 450, minY: -5, maxX: 550, maxY: 5 })).toEqual(["c"]);
    editor.commit((_d, t) => void (t.node("b")!.x = 500));
    expect(ids(editor, { minX: 450, minY: -5, maxX: 550, maxY: 5 })).toEqual(["b", "c"]);
    expect(ids(editor, { minX: -5, minY: -5, maxX: 5, maxY: 5 })).toEqual([]);
    stop();
  });
});
