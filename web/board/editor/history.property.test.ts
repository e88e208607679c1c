import fc from "fast-check";
import { describe, expect, it } from "vitest";
import { defaultMeta } from "../model";
import type { BoardNode, Scene } from "../types";
import { BoardEditor, type DraftTools } from "./BoardEditor";

// Random edits interleaved with undo and redo, checked against a plain list of snapshots.
// Edits made after an undo touch nodes that undo put back, so any object shared between the
// scene and the history shows up as a snapshot that no longer matches.

type Op =
  | { kind: "add"; at: number }
  | { kind: "remove"; pick: number }
  | { kind: "insertTool"; at: number }
  | { kind: "removeTool"; picks: number[] }
  | { kind: "move"; pick: number; dx: number }
  | { kind: "text"; pick: number; text: string }
  | { kind: "tag"; pick: number }
  | { kind: "replace"; pick: number }
  | { kind: "swap"; a: number; b: number }
  | { kind: "background"; bg: "grid" | "dots" | "blank" }
  | { kind: "gesture"; pick: number; moves: number }
  | { kind: "cancelled"; pick: number; moves: number; at: number }
  | { kind: "throwing"; pick: number; at: number; joinGesture: boolean }
  | { kind: "transaction"; pick: number }
  | { kind: "undo" }
  | { kind: "redo" };

const opArb: fc.Arbitrary<Op> = fc.oneof(
  fc.record({ kind: fc.constant("add" as const), at: fc.nat(3) }),
  fc.record({ kind: fc.constant("remove" as const), pick: fc.nat(3) }),
  fc.record({ kind: fc.constant("insertTool" as const), at: fc.nat(4) }),
  fc.record({ kind: fc.constant("removeTool" as const), picks: fc.array(fc.nat(5), { maxLength: 3 }) }),
  fc.record({ kind: fc.constant("move" as const), pick: fc.nat(3), dx: fc.integer({ min: -50, max: 50 }) }),
  fc.record({ kind: fc.constant("text" as const), pick: fc.nat(3), text: fc.string({ maxLength: 4 }) }),
  fc.record({ kind: fc.constant("tag" as const), pick: fc.nat(3) }),
  fc.record({ kind: fc.constant("replace" as const), pick: fc.nat(3) }),
  fc.record({ kind: fc.constant("swap" as const), a: fc.nat(3), b: fc.nat(3) }),
  fc.record({ kind: fc.constant("background" as const), bg: fc.constantFrom("grid" as const, "dots" as const, "blank" as const) }),
  fc.record({ kind: fc.constant("gesture" as const), pick: fc.nat(3), moves: fc.integer({ min: 1, max: 5 }) }),
  fc.record({ kind: fc.constant("transaction" as const), pick: fc.nat(3) }),
  fc.record({ kind: fc.constant("cancelled" as const), pick: fc.nat(3), moves: fc.integer({ min: 1, max: 30 }), at: fc.nat(3) }),
  fc.record({ kind: fc.constant("throwing" as const), pick: fc.nat(3), at: fc.nat(3), joinGesture: fc.boolean() }),
  { arbitrary: fc.constant({ kind: "undo" as const }), weight: 4 },
  { arbitrary: fc.constant({ kind: "redo" as const }), weight: 4 },
);

let counter = 0;
function freshNode(): BoardNode {
  counter++;
  return {
    id: `n_${counter}`,
    type: "sticky",
    x: counter,
    y: 0,
    width: 200,
    height: 200,
    rotation: 0,
    zIndex: 500000 + counter,
    props: { text: "", tags: [] },
  };
}

function snapshot(ed: BoardEditor): string {
  return JSON.stringify({ nodes: ed.getScene().nodes, bg: ed.getBackground() });
}

function pickId(ed: BoardEditor, pick: number): string | undefined {
  const nodes = ed.getScene().nodes;
  return nodes.length ? nodes[pick % nodes.length].id : undefined;
}

function runEdit(ed: BoardEditor, op: Op): void {
  switch (op.kind) {
    case "add":
      ed.commit((d) => void d.nodes.splice(op.at % (d.nodes.length + 1), 0, freshNode()));
      return;
    case "remove": {
      const id = pickId(ed, op.pick);
      if (id) ed.commit((d, t) => void d.nodes.splice(t.indexOf(id), 1));
      return;
    }
    case "insertTool":
      ed.commit((_d, t) => t.insert(freshNode(), op.at));
      return;
    case "removeTool": {
      const ids = op.picks.map((p) => pickId(ed, p)).filter((id): id is string => !!id);
      ed.commit((_d, t) => void t.remove(ids));
      return;
    }
    case "move": {
      const id = pickId(ed, op.pick);
      if (id) ed.commit((_d, t) => void (t.node(id)!.x += op.dx));
      return;
    }
    case "text": {
      const id = pickId(ed, op.pick);
      if (id) ed.commit((_d, t) => void (t.node(id)!.props.text = op.text));
      return;
    }
    case "tag": {
      const id = pickId(ed, op.pick);
      if (id) ed.commit((_d, t) => void (t.node(id)!.props.tags as { text: string }[]).push({ text: "t" }));
      return;
    }
    case "replace": {
      const id = pickId(ed, op.pick);
      if (id)
        ed.commit((d, t) => {
          const i = t.indexOf(id);
          d.nodes[i] = { ...structuredClone(ed.getNode(id)!), type: "text", props: { text: "swapped", tags: [] } };
        });
      return;
    }
    case "swap": {
      const n = ed.getScene().nodes.length;
      if (n > 1)
        ed.commit((d) => {
          const a = op.a % n;
          const b = op.b % n;
          const tmp = d.nodes[a];
          d.nodes[a] = d.nodes[b];
          d.nodes[b] = tmp;
        });
      return;
    }
    case "background":
      ed.setBackground(op.bg);
      return;
    case "gesture": {
      const id = pickId(ed, op.pick);
      if (!id) return;
      const g = ed.beginGesture();
      for (let i = 0; i < op.moves; i++) g.update((_d, t) => void (t.node(id)!.y += 1));
      g.commit((_d, t) => void (t.node(id)!.y += 1));
      return;
    }
    case "cancelled": {
      const id = pickId(ed, op.pick);
      const g = ed.beginGesture();
      for (let i = 0; i < op.moves; i++) {
        g.update((d, t) => {
          if (id) (t.node(id)!.props.tags as { text: string }[]).push({ text: "drag" });
          if (i === 0) d.nodes.splice(op.at % (d.nodes.length + 1), 0, freshNode());
          if (i === 1 && d.nodes.length > 1) t.remove([d.nodes[op.at % d.nodes.length].id]);
        });
      }
      g.cancel();
      return;
    }
    case "throwing": {
      const id = pickId(ed, op.pick);
      const g = op.joinGesture ? ed.beginGesture() : null;
      const boom = (d: Scene, t: DraftTools) => {
        if (id) t.node(id)!.props.text = "half";
        d.nodes.splice(op.at % (d.nodes.length + 1), 0, freshNode());
        if (d.nodes.length > 2) t.remove([d.nodes[op.at % d.nodes.length].id]);
        throw new Error("boom");
      };
      expect(() => (g ? g.update(boom) : ed.commit(boom))).toThrow("boom");
      g?.cancel();
      return;
    }
    case "transaction":
      ed.transact(() => {
        const id = pickId(ed, op.pick);
        ed.commit((d) => void d.nodes.push(freshNode()));
        if (id) ed.commit((_d, t) => void (t.node(id)!.props.text += "!"), false);
      });
      return;
    case "undo":
    case "redo":
      return;
  }
}

describe("undo history over random edits", () => {
  it("undo and redo always return to the recorded states, and undoing everything gives the initial scene", () => {
    fc.assert(
      fc.property(fc.array(opArb, { minLength: 20, maxLength: 80 }), (ops) => {
        const ed = new BoardEditor();
        ed.load({ version: 1, nodes: [freshNode(), freshNode()] }, defaultMeta());
        const states: string[] = [snapshot(ed)];
        let at = 0;
        for (const op of ops) {
          if (op.kind === "undo") {
            if (at > 0) at--;
            ed.undo();
          } else if (op.kind === "redo") {
            if (at < states.length - 1) at++;
            ed.redo();
          } else {
            const before = ed.snapshotUndoState().undo.length;
            const redo = ed.snapshotUndoState().redo.length;
            runEdit(ed, op);
            if (op.kind === "cancelled" || op.kind === "throwing") {
              // Leaves nothing behind: no change, no step, the redo stack as it was.
              expect(snapshot(ed)).toBe(states[at]);
              expect([ed.snapshotUndoState().undo.length, ed.snapshotUndoState().redo.length]).toEqual([before, redo]);
            }
            if (ed.snapshotUndoState().undo.length > before) {
              states.length = at + 1;
              states.push(snapshot(ed));
              at++;
            } else {
              states[at] = snapshot(ed);
            }
          }
          expect(snapshot(ed)).toBe(states[at]);
        }
        const final = snapshot(ed);
        while (ed.snapshotUndoState().undo.length) ed.undo();
        expect(snapshot(ed)).toBe(states[0]);
        while (ed.snapshotUndoState().redo.length) ed.redo();
        expect(snapshot(ed)).toBe(states[states.length - 1]);
        if (at === states.length - 1) expect(snapshot(ed)).toBe(final);
      }),
      { numRuns: 500 },
    );
  }, 60_000);
});
