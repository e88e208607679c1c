import { describe, expect, it, vi } from "vitest";
import { defaultMeta } from "../model";
import { addSticky } from "../ops/create";
import type { BoardNode, ConnectorProps, Scene } from "../types";
import { BoardEditor, type DraftTools } from "./BoardEditor";
import { deepCopy } from "./recorder";

function node(id: string, x = 0, extra: Partial<BoardNode> = {}): BoardNode {
  return { id, type: "sticky", x, y: 0, width: 10, height: 10, rotation: 0, zIndex: 500000, props: { text: id }, ...extra };
}

function editorWith(nodes: BoardNode[]): BoardEditor {
  const ed = new BoardEditor();
  ed.load({ version: 1, nodes }, defaultMeta());
  return ed;
}

const ids = (ed: BoardEditor) => ed.getScene().nodes.map((n) => n.id);

describe("BoardEditor recording", () => {
  it("records a drag of 50 live moves and the drop as one gesture step naming exactly the moved nodes", () => {
    const ed = editorWith([node("a", 0), node("b", 100), node("c", 200)]);
    ed.beginGesture();
    for (let i = 1; i <= 50; i++) {
      ed.commit(
        (_d, t) => {
          t.node("a")!.x = i;
          t.node("c")!.x = 200 + i;
        },
        { recordHistory: false },
      );
    }
    ed.commit((_d, t) => {
      t.node("a")!.x = 60;
      t.node("c")!.x = 260;
    });
    const undo = ed.snapshotUndoState().undo;
    expect(undo).toHaveLength(1);
    expect(undo[0].label).toBe("gesture");
    expect(undo[0].ids).toEqual(["a", "c"]);
    expect(undo[0].nodes.updated.map((u) => [u.before.x, u.after.x])).toEqual([
      [0, 60],
      [200, 260],
    ]);
    ed.undo();
    expect(ed.getScene().nodes.map((n) => n.x)).toEqual([0, 100, 200]);
  });

  it("runs an unrecorded commit directly outside a step, but folds it into an open gesture", () => {
    const ed = editorWith([node("a")]);
    ed.commit((_d, t) => void (t.node("a")!.x = 5), false);
    expect(ed.getNode("a")!.x).toBe(5);
    expect(ed.snapshotUndoState().undo).toHaveLength(0);

    ed.beginGesture();
    ed.commit((_d, t) => void (t.node("a")!.x = 7), false);
    ed.undo(); // finishes the open gesture first, then undoes it
    expect(ed.getNode("a")!.x).toBe(5);
  });

  it("undoes a creation back to the previous order and redoes it at its former index", () => {
    const ed = editorWith([node("a"), node("b")]);
    ed.commit((d) => void d.nodes.splice(1, 0, node("n")));
    expect(ids(ed)).toEqual(["a", "n", "b"]);
    const step = ed.lastMutation!;
    expect(step.nodes.added).toEqual([{ node: node("n"), index: 1 }]);
    expect(step.nodes.order).toEqual({ prefix: 1, suffix: 1, before: [], after: ["n"] });
    ed.undo();
    expect(ids(ed)).toEqual(["a", "b"]);
    ed.redo();
    expect(ids(ed)).toEqual(["a", "n", "b"]);
  });

  it.each([3, 40])("undoes and redoes %d scattered removals and insertions with a reorder", (count) => {
    const ed = editorWith(Array.from({ length: 120 }, (_, i) => node(`n${i}`, i)));
    const before = JSON.stringify(ed.getScene().nodes);
    ed.commit((d) => {
      for (let k = 0; k < count; k++) d.nodes.splice(k * 2, 1);
      for (let k = 0; k < count; k++) d.nodes.splice(k * 3, 0, node(`new${k}`));
      d.nodes.push(d.nodes.shift()!);
      d.nodes[5].x = 999;
    });
    const after = JSON.stringify(ed.getScene().nodes);
    expect(ed.lastMutation!.nodes.removed).toHaveLength(count);
    ed.undo();
    expect(JSON.stringify(ed.getScene().nodes)).toBe(before);
    ed.redo();
    expect(JSON.stringify(ed.getScene().nodes)).toBe(after);
    ed.undo();
    expect(JSON.stringify(ed.getScene().nodes)).toBe(before);
  });

  it.each([
    ["recorded", true],
    ["unrecorded", false],
  ])("inserts and removes through the tools (%s), few ids or many", (_name, rec) => {
    const ed = editorWith(Array.from({ length: 50 }, (_, i) => node(`n${i}`)));
    const many = Array.from({ length: 40 }, (_, i) => `n${i + 5}`);
    ed.commit((_d, t) => {
      expect(t.remove(["n1", "n3", "missing"])).toBe(2);
      t.insert(node("x"), 1);
      t.insert(node("y"));
      expect(t.node("y")?.id).toBe("y");
      expect(t.remove(many)).toBe(40);
    }, rec);
    expect(ids(ed)).toEqual(["n0", "x", "n2", "n4", "n45", "n46", "n47", "n48", "n49", "y"]);
    if (rec) {
      ed.undo();
      expect(ids(ed)).toEqual(Array.from({ length: 50 }, (_, i) => `n${i}`));
    }
  });

  it("counts a same-value write, a same-id replacement and a nested push as updates", () => {
    const conn: BoardNode<"connector", ConnectorProps> = {
      ...node("c"),
      type: "connector",
      props: { waypoints: [{ x: 1, y: 1 }] },
    };
    const ed = editorWith([node("a", 3), node("b"), conn]);
    ed.commit((d, t) => {
      t.node("a")!.x = 3;
      d.nodes[1] = { ...node("b"), type: "text" };
      (t.node("c")!.props as ConnectorProps).waypoints!.push({ x: 2, y: 2 });
    });
    const step = ed.lastMutation!;
    expect(step.ids).toEqual(["a", "b", "c"]);
    expect(step.nodes.updated.map((u) => u.before.id)).toEqual(["a", "b", "c"]);
    expect(step.nodes.order).toBeUndefined();
    expect(step.nodes.updated[1].before.type).toBe("sticky");
    expect(step.nodes.updated[2].before.props.waypoints).toHaveLength(1);
    ed.undo();
    expect(ed.getNode("b")!.type).toBe("sticky");
    expect((ed.getNode("c")!.props as ConnectorProps).waypoints).toEqual([{ x: 1, y: 1 }]);
  });

  it("pushes no step for a commit that changes nothing, yet advances the counters and notifies", () => {
    const ed = editorWith([node("a")]);
    const seen = vi.fn();
    ed.subscribe(seen);
    const { sceneRev, docRev } = ed;
    ed.commit((_d, t) => void t.node("a")!.x);
    expect(ed.snapshotUndoState().undo).toHaveLength(0);
    expect([ed.sceneRev, ed.docRev]).toEqual([sceneRev + 1, docRev + 1]);
    expect(seen).toHaveBeenCalledTimes(1);
  });

  it("keeps at most 100 steps and empties redo on a new step", () => {
    const ed = editorWith([node("a")]);
    for (let i = 1; i <= 101; i++) ed.commit((_d, t) => void (t.node("a")!.x = i));
    let undone = 0;
    while (ed.snapshotUndoState().undo.length) {
      ed.undo();
      undone++;
    }
    expect(undone).toBe(100);
    expect(ed.getNode("a")!.x).toBe(1);
    ed.redo();
    expect(ed.snapshotUndoState().redo).toHaveLength(99);
    ed.commit((_d, t) => void (t.node("a")!.y = 9));
    expect(ed.snapshotUndoState().redo).toHaveLength(0);
  });

  // `earlier`: changes (and notifications) that the surrounding step made before the throw.
  it.each<[string, (ed: BoardEditor, m: (d: Scene, t: DraftTools) => void) => void, number, number]>([
    ["a recorded commit", (ed, m) => ed.commit(m), 0, 0],
    ["an unrecorded commit", (ed, m) => ed.commit(m, false), 0, 0],
    [
      "a commit joining a gesture",
      (ed, m) => {
        const g = ed.beginGesture();
        g.update((_d, t) => void (t.node("b")!.y = 5));
        g.update(m);
      },
      1,
      1,
    ],
    ["a commit in a transaction", (ed, m) => ed.transact(() => ed.commit(m)), 0, 1],
  ])("puts back everything a throwing mutator wrote in %s and rethrows", (_name, run, earlier, notes) => {
    const ed = editorWith([node("a"), node("b"), node("c")]);
    const before = deepCopy(ed.getScene().nodes);
    const refs = [...ed.getScene().nodes];
    const rev = ed.sceneRev;
    let calls = 0;
    ed.subscribe(() => calls++);
    const boom = (d: Scene, t: DraftTools) => {
      t.node("a")!.x = 1;
      t.node("a")!.props.text = "half";
      d.nodes.push(node("n"));
      t.remove(["c"]);
      d.nodes[0].props.extra = { deep: [1] };
      throw new Error("boom");
    };
    expect(() => run(ed, boom)).toThrow("boom");
    // The gesture's own earlier update stays; nothing of the throwing call does.
    const b = ed.getNode("b")!;
    expect(ed.getScene().nodes).toEqual(before.map((n) => (n.id === "b" ? { ...n, y: b.y } : n)));
    expect(ed.getScene().nodes.every((n, i) => n === refs[i])).toBe(true);
    expect(b.y).toBe(earlier ? 5 : 0);
    expect(ed.sceneRev - rev).toBe(earlier);
    expect(calls).toBe(notes);
    ed.commit((_d, t) => void (t.node("b")!.x = 2));
    expect(ed.lastMutation!.ids.filter((id) => id !== "b")).toEqual([]);
  });

  it("keeps history intact when a node that redo put back is edited again", () => {
    const ed = editorWith([node("a", 1)]);
    ed.commit((_d, t) => void (t.node("a")!.x = 2));
    ed.undo();
    ed.redo();
    ed.commit((_d, t) => void (t.node("a")!.x = 3));
    ed.undo();
    ed.undo();
    expect(ed.getNode("a")!.x).toBe(1);
    ed.redo();
    expect(ed.getNode("a")!.x).toBe(2);
    ed.redo();
    expect(ed.getNode("a")!.x).toBe(3);
  });

  it.each([true, false])("finds nodes by id after the array changed within the commit (recorded: %s)", (rec) => {
    const ed = editorWith([node("a"), node("b")]);
    ed.commit((d, t) => {
      expect(t.node("b")?.id).toBe("b");
      d.nodes[1] = node("c");
      expect(t.node("c")?.id).toBe("c");
      expect(t.node("b")).toBeUndefined();
      d.nodes[0] = node("q");
      expect(t.node("q")?.id).toBe("q");
      d.nodes.unshift(node("z"));
      expect(t.indexOf("c")).toBe(2);
    }, rec);
    expect(ed.getNode("c")).toBe(ed.getScene().nodes[2]);
  });

  it("never stores draft proxies: a node moved inside the array can be copied", () => {
    const ed = editorWith([node("a"), node("b")]);
    ed.commit((d) => {
      d.nodes = d.nodes.filter(() => true).reverse();
    });
    expect(ids(ed)).toEqual(["b", "a"]);
    expect(() => structuredClone(ed.getScene())).not.toThrow();
    ed.commit((d) => {
      const [a] = d.nodes.splice(1, 1);
      a.props = { ...d.nodes[0].props };
      d.nodes.push(a);
    });
    const scene = ed.getScene();
    expect(scene.nodes[1].props).not.toBe(scene.nodes[0].props);
    let copy: BoardNode | undefined;
    ed.commit((_d, t) => void (copy = deepCopy(t.node("a"))));
    expect(() => structuredClone(copy)).not.toThrow();
    expect(copy).toEqual(ed.getNode("a"));
    expect(() => structuredClone(scene)).not.toThrow();
  });
});

describe("BoardEditor transactions", () => {
  it("makes a throwing transaction one step holding its two changes, with one notification", () => {
    const ed = editorWith([node("a"), node("b")]);
    const seen = vi.fn();
    ed.subscribe(seen);
    expect(() =>
      ed.transact(() => {
        ed.commit((_d, t) => void (t.node("a")!.x = 1));
        ed.commit((_d, t) => void (t.node("b")!.x = 2), false);
        ed.setSelection(["a"]);
        throw new Error("stop");
      }),
    ).toThrow("stop");
    expect(seen).toHaveBeenCalledTimes(1);
    const undo = ed.snapshotUndoState().undo;
    expect(undo).toHaveLength(1);
    expect(undo[0].label).toBe("transaction");
    expect(undo[0].ids).toEqual(["a", "b"]);
    ed.undo();
    expect(ed.getScene().nodes.map((n) => n.x)).toEqual([0, 0]);
  });

  it("lets commits made while an async transaction awaits join its step", async () => {
    const ed = editorWith([node("a"), node("b")]);
    let release!: () => void;
    const gate = new Promise<void>((r) => (release = r));
    const done = ed.transactAsync(async () => {
      ed.commit((_d, t) => void (t.node("a")!.x = 1));
      await gate;
    });
    ed.commit((_d, t) => void (t.node("b")!.x = 2));
    release();
    await done;
    expect(ed.snapshotUndoState().undo).toHaveLength(1);
    expect(ed.lastMutation!.ids).toEqual(["a", "b"]);
  });

  it("keeps a background change made inside a transaction in the transaction's step", () => {
    const ed = editorWith([node("a")]);
    ed.transact(() => {
      ed.commit((_d, t) => void (t.node("a")!.x = 1));
      ed.setBackground("dots");
    });
    expect(ed.snapshotUndoState().undo).toHaveLength(1);
    ed.undo();
    expect(ed.getBackground()).toBe("grid");
    expect(ed.getNode("a")!.x).toBe(0);
  });
});

describe("BoardEditor counters and notifications", () => {
  type Counters = { sceneRev: number; docRev: number; viewportRev: number; uiRev: number; loadSerial: number };
  const read = (ed: BoardEditor): Counters => ({
    sceneRev: ed.sceneRev,
    docRev: ed.docRev,
    viewportRev: ed.viewportRev,
    uiRev: ed.uiRev,
    loadSerial: ed.loadSerial,
  });
  it.each<[string, (ed: BoardEditor) => void, Partial<Counters>]>([
    ["commit", (ed) => ed.commit((_d, t) => void (t.node("a")!.x = 1)), { sceneRev: 1, docRev: 1 }],
    ["unrecorded commit", (ed) => ed.commit((_d, t) => void (t.node("a")!.x = 1), false), { sceneRev: 1, docRev: 1 }],
    ["undo", (ed) => ed.undo(), { sceneRev: 1, docRev: 1 }],
    ["setMeta", (ed) => ed.setMeta({ title: "T" }), { docRev: 1 }],
    ["setBackground", (ed) => ed.setBackground("blank"), { docRev: 1 }],
    ["setViewport", (ed) => ed.setViewport({ x: 1, y: 1, zoom: 2 }), { viewportRev: 1 }],
    ["rememberViewSlot", (ed) => ed.rememberViewSlot("1"), { viewportRev: 1 }],
    ["setSelection", (ed) => ed.setSelection(["a"]), { uiRev: 1 }],
    ["selectAll", (ed) => ed.selectAll(), { uiRev: 1 }],
    ["load", (ed) => ed.load({ version: 1, nodes: [] }, defaultMeta()), { sceneRev: 1, docRev: 1, viewportRev: 1, uiRev: 1, loadSerial: 1 }],
  ])("%s advances exactly its counters and notifies once", (_name, act, delta) => {
    const ed = editorWith([node("a")]);
    ed.commit((_d, t) => void (t.node("a")!.y = 1));
    const before = read(ed);
    let calls = 0;
    ed.subscribe(() => calls++);
    act(ed);
    const after = read(ed);
    const want = { sceneRev: 0, docRev: 0, viewportRev: 0, uiRev: 0, loadSerial: 0, ...delta };
    expect(Object.fromEntries(Object.entries(after).map(([k, v]) => [k, v - before[k as keyof Counters]]))).toEqual(want);
    expect(calls).toBe(1);
  });

  it("gives a step the caller's label and ids first, and stops notifying an unsubscribed callback", () => {
    const ed = editorWith([node("a"), node("b")]);
    let calls = 0;
    const off = ed.subscribe(() => calls++);
    ed.commit((_d, t) => void (t.node("b")!.x = 1), { label: "align", ids: ["conn_1", "b"] });
    expect(ed.lastMutation).toMatchObject({ label: "align", ids: ["conn_1", "b"] });
    off();
    ed.commit((_d, t) => void (t.node("a")!.x = 1));
    expect(calls).toBe(1);
    expect(ed.lastMutation!.label).toBeUndefined();
  });

  it("holds back commit and selection notifications in a transaction but not metadata ones", () => {
    const ed = editorWith([node("a")]);
    let calls = 0;
    ed.subscribe(() => calls++);
    ed.transact(() => {
      ed.commit((_d, t) => void (t.node("a")!.x = 1));
      ed.setSelection(["a"]);
      expect(calls).toBe(0);
      ed.setMeta({ title: "x" });
      expect(calls).toBe(1);
    });
    expect(calls).toBe(2);
  });
});

describe("BoardEditor metadata and loading", () => {
  it("records background changes as their own step and removes the key for grid", () => {
    const ed = editorWith([]);
    ed.setBackground("grid");
    expect(ed.snapshotUndoState().undo).toHaveLength(0);
    ed.setBackground("dots");
    expect(ed.lastMutation).toMatchObject({ label: "background", ids: [], backgroundBefore: "grid", backgroundAfter: "dots" });
    expect(ed.getMeta().background).toBe("dots");
    ed.undo();
    expect("background" in ed.getMeta()).toBe(false);
    ed.redo();
    expect(ed.getMeta().background).toBe("dots");
  });

  it("remembers and recalls view slots as copies of exactly x, y and zoom", () => {
    const ed = editorWith([]);
    ed.setViewport({ x: 1, y: 2, zoom: 3, extra: true } as never);
    expect(ed.getMeta().viewport).toEqual({ x: 1, y: 2, zoom: 3 });
    expect(ed.rememberViewSlot("4")).toBe(true);
    expect(ed.rememberViewSlot("10")).toBe(false);
    ed.setViewport({ x: 0, y: 0, zoom: 1 });
    expect(ed.recallViewSlot("5")).toBe(false);
    expect(ed.recallViewSlot("4")).toBe(true);
    expect(ed.getMeta().viewport).toEqual({ x: 1, y: 2, zoom: 3 });
  });

  it("load migrates slots, renumbers bands, and clears history, selection and clipboard", () => {
    const ed = editorWith([node("a")]);
    ed.commit((_d, t) => void (t.node("a")!.x = 1));
    ed.setSelection(["a"]);
    ed.clipboard = [node("a")];
    const serial = ed.loadSerial;
    const scene: Scene = {
      version: 1,
      nodes: [{ ...node("s"), zIndex: 3, props: { fill: "#FEF445" } }, { ...node("f"), type: "frame", zIndex: 1, props: {} }],
    };
    ed.load(scene, defaultMeta());
    expect(ed.getScene().nodes.map((n) => n.zIndex)).toEqual([500000, 100000]);
    expect(ed.getNode("s")!.props.fillSlot).toBe("swatch:Light Yellow");
    expect(ed.getSelection()).toEqual([]);
    expect(ed.clipboard).toEqual([]);
    expect(ed.lastMutation).toBeNull();
    expect(ed.loadSerial).toBe(serial + 1);
    expect(ed.consumeSuppressNodeEnter()).toBe(true);
    expect(ed.consumeSuppressNodeEnter()).toBe(false);
    ed.undo();
    expect(ed.getNode("s")).toBeDefined();
  });

  it("keeps unknown kinds and unknown props exactly as read through edits, undo and redo", () => {
    const odd = { ...node("u"), type: "hologram", zIndex: 500000, props: { beam: { colour: [1, 2] }, note: undefined }, extra: 1 };
    const sticky = { ...node("s"), zIndex: 500001, props: { text: "", fillSlot: "swatch:Red", future: "kept" } };
    const ed = editorWith(structuredClone([odd, sticky]) as BoardNode[]);
    expect(ed.getScene().nodes).toEqual([odd, sticky]);
    ed.commit((_d, t) => {
      t.node("u")!.x = 9;
      t.node("s")!.props.text = "x";
    });
    ed.undo();
    expect(ed.getScene().nodes).toEqual([odd, sticky]);
    ed.redo();
    expect(ed.getNode("u")).toEqual({ ...odd, x: 9 });
  });

  it("restores a kept undo state after previewing another scene", () => {
    const ed = editorWith([node("a")]);
    ed.commit((_d, t) => void (t.node("a")!.x = 1));
    const keptScene = ed.getScene();
    const keptMeta = ed.getMeta();
    const kept = ed.snapshotUndoState();
    ed.load({ version: 1, nodes: [node("z")] }, keptMeta);
    ed.load(keptScene, keptMeta);
    const rev = ed.sceneRev;
    ed.restoreUndoState(kept);
    expect(ed.sceneRev).toBe(rev + 1);
    ed.undo();
    expect(ed.getNode("a")!.x).toBe(0);
  });
});

describe("BoardEditor gestures", () => {
  const state = (ed: BoardEditor) => ({
    nodes: deepCopy(ed.getScene().nodes),
    selection: ed.getSelection(),
    undo: ed.snapshotUndoState().undo,
    redo: ed.snapshotUndoState().redo,
  });

  it("cancelled after 30 updates leaves scene, selection and both stacks exactly as before", () => {
    const ed = editorWith([node("a"), node("b", 50), node("c", 90)]);
    ed.commit((_d, t) => void (t.node("c")!.y = 3));
    ed.commit((_d, t) => void (t.node("c")!.y = 4));
    ed.undo();
    ed.setSelection(["a"]);
    const before = state(ed);
    const g = ed.beginGesture();
    for (let i = 1; i <= 30; i++) {
      g.update((d, t) => {
        t.node("a")!.x = i;
        t.node("b")!.props.text = `drag ${i}`;
        if (i === 10) d.nodes.push(node("made"));
        if (i === 20) t.remove(["c"]);
      });
    }
    ed.setSelection(["made"]);
    let calls = 0;
    ed.subscribe(() => calls++);
    g.cancel();
    expect(state(ed)).toEqual(before);
    expect(calls).toBe(1);
    expect(g.active).toBe(false);
    g.update((_d, t) => void (t.node("a")!.x = 99));
    g.cancel();
    expect(ed.getNode("a")!.x).toBe(0);
    ed.redo();
    expect(ed.getNode("c")!.y).toBe(4);
  });

  it("commits its updates and a last change as one step; a commit without a change pushes nothing", () => {
    const ed = editorWith([node("a")]);
    const g = ed.beginGesture("move");
    g.update((_d, t) => void (t.node("a")!.x = 5));
    g.commit((_d, t) => void (t.node("a")!.x = 7), { ids: ["a"] });
    expect(ed.snapshotUndoState().undo).toHaveLength(1);
    expect(ed.lastMutation).toMatchObject({ label: "move", ids: ["a"] });
    const idle = ed.beginGesture();
    idle.commit();
    expect(ed.snapshotUndoState().undo).toHaveLength(1);
    expect(idle.active).toBe(false);
    // Closed by a step of someone else, its last change becomes a step of its own.
    const late = ed.beginGesture();
    late.update((_d, t) => void (t.node("a")!.y = 1));
    ed.commit((_d, t) => void (t.node("a")!.width = 20));
    late.commit((_d, t) => void (t.node("a")!.x = 9));
    expect(ed.snapshotUndoState().undo).toHaveLength(3);
    ed.undo();
    expect(ed.getNode("a")).toMatchObject({ x: 7, y: 1, width: 20 });
  });

  it("is closed by a redo pressed mid-drag instead of swallowing the redone step", () => {
    const ed = editorWith([node("a"), node("b")]);
    ed.commit((_d, t) => void (t.node("b")!.x = 3));
    ed.undo();
    const still = ed.beginGesture();
    ed.redo(); // the gesture changed nothing: it closes empty and the redo applies on its own
    expect(still.active).toBe(false);
    expect(ed.getNode("b")!.x).toBe(3);
    expect(ed.snapshotUndoState().undo.map((p) => p.label)).toEqual([undefined]);

    ed.undo();
    const g = ed.beginGesture();
    g.update((_d, t) => void (t.node("a")!.x = 8));
    ed.redo(); // the drag's change is a new step, which clears redo as any new step does
    expect(g.active).toBe(false);
    expect(ed.getNode("b")!.x).toBe(0);
    expect(ed.snapshotUndoState().undo.map((p) => p.label)).toEqual(["gesture"]);
    ed.undo();
    expect(ed.getNode("a")!.x).toBe(0);
  });
});

describe("BoardEditor change reporting", () => {
  it("tells readers which nodes each scene revision changed, live moves included", () => {
    const ed = editorWith([node("a"), node("b"), node("c")]);
    const start = ed.sceneRev;
    ed.commit((_d, t) => void (t.node("b")!.x = 1), false);
    expect(ed.changedSince(start)).toEqual(["b"]);
    const g = ed.beginGesture();
    g.update((_d, t) => void (t.node("c")!.x = 1));
    expect(ed.changedSince(start + 1)).toEqual(["c"]);
    g.update((d) => void d.nodes.push(node("n")));
    expect(ed.changedSince(start + 2)).toEqual(["n"]);
    g.commit();
    ed.undo();
    expect(new Set(ed.changedSince(start + 3))).toEqual(new Set(["c", "n"]));
    expect(new Set(ed.changedSince(start))).toEqual(new Set(["b", "c", "n"]));
    expect(ed.changedSince(ed.sceneRev)).toEqual([]);
    ed.load({ version: 1, nodes: [] }, defaultMeta());
    expect(ed.changedSince(start)).toBeNull();
    expect(ed.changedSince(ed.sceneRev - 1)).toBeNull();
  });

  it("lets an observer hear every revision as it is made, with whether records came, went or moved", () => {
    const ed = editorWith([node("a"), node("b")]);
    const heard: [string[] | null, boolean, boolean][] = [];
    const stop = ed.observeScene((ids, structural, reordered) => heard.push([ids && [...ids].sort(), structural, reordered]));
    ed.transact(() => {
      ed.commit((_d, t) => void (t.node("a")!.x = 1));
      ed.commit((_d, t) => t.insert(node("n")));
    });
    ed.commit((d) => void d.nodes.reverse());
    ed.undo(); // the reorder
    ed.undo(); // the transaction, which added a node
    const g = ed.beginGesture();
    g.update((_d, t) => void (t.node("b")!.x = 9));
    g.cancel();
    ed.load({ version: 1, nodes: [] }, defaultMeta());
    stop();
    ed.load({ version: 1, nodes: [] }, defaultMeta());
    expect(heard).toEqual([
      [["a"], false, false],
      [["n"], true, false],
      [[], true, true],
      [[], true, true],
      [["a", "n"], true, false],
      [["b"], false, false],
      [["b"], false, false],
      [null, true, true],
    ]);
  });

  it("sends one notification per operation: creating and selecting a node, selecting all", () => {
    const ed = editorWith([node("a")]);
    let calls = 0;
    ed.subscribe(() => calls++);
    const id = addSticky(ed, 0, 0);
    expect(calls).toBe(1);
    expect(ed.getSelection()).toEqual([id]);
    ed.transact(() => {
      ed.selectAll();
      expect(calls).toBe(1);
    });
    expect(calls).toBe(2);
    expect(ed.getSelection()).toEqual(["a", id]);
    ed.batch(() => ed.batch(() => ed.setSelection([])));
    expect(calls).toBe(3);
  });
});
