import { describe, expect, it } from "vitest";
import { BoardEditor, type BoardNode } from "../../board";
import { defaultMeta } from "../../board/model";
import { NodesDigestTracker, boardDigest, nodeDigest, nodesDigest, nodesDigestInSlices, nodesDigestReplacing } from "./boardDigest";

function node(id: string, x = 0, extra: Partial<BoardNode> = {}): BoardNode {
  return { id, type: "sticky", x, y: 0, width: 10, height: 10, rotation: 0, zIndex: 500000, props: { text: id }, ...extra };
}

/** A tracker over a real editor that records which nodes it digests. */
function tracked(nodes: BoardNode[]) {
  const editor = new BoardEditor();
  editor.load({ version: 1, nodes }, defaultMeta());
  const visited: string[] = [];
  const tracker = new NodesDigestTracker(editor, (n) => (visited.push(n.id), nodeDigest(n)));
  const visits = () => visited.splice(0).sort();
  return { editor, tracker, visits };
}

const grid = (n: number) => Array.from({ length: n }, (_, i) => node(`n${i}`, i * 20));

describe("nodes digest of the editor's board", () => {
  it("a drag's end digests the moved nodes alone, however many live moves it made", () => {
    const { editor, tracker, visits } = tracked(grid(1000));
    const clean = tracker.current();
    expect(visits()).toHaveLength(1000);

    const drag = editor.beginGesture();
    for (let i = 1; i <= 200; i++) {
      drag.update((_d, t) => {
        t.node("n3")!.x += 1;
        t.node("n700")!.y += 1;
      });
    }
    drag.commit();
    expect(visits()).toEqual([]);
    const moved = tracker.current();
    expect(visits()).toEqual(["n3", "n700"]);
    expect(moved).not.toBe(clean);

    // Undo puts back records equal to the clean ones: the digest is the clean one again.
    editor.undo();
    expect(tracker.current()).toBe(clean);
    expect(visits()).toEqual(["n3", "n700"]);
    expect(tracker.current()).toBe(clean);
    expect(visits()).toEqual([]);
  });

  // After each step the kept digest must be what a walk of every node gives, and differ from the one before
  // unless the step changed nothing in the end.
  it.each<[string, (e: BoardEditor) => void, string[], boolean]>([
    ["a field edit", (e) => e.commit((_d, t) => void (t.node("b")!.props.text = "B")), ["b"], true],
    ["a child inside a container", (e) => e.commit((_d, t) => void (t.node("c")!.x += 5)), ["c"], true],
    ["an added node", (e) => e.commit((_d, t) => t.insert(node("z", 90), 1)), ["z"], true],
    ["a removed node", (e) => e.commit((_d, t) => void t.remove(["a"])), [], true],
    ["a reorder alone", (e) => e.commit((d) => void (d.nodes = [d.nodes[2], d.nodes[0], d.nodes[1], d.nodes[3]])), [], true],
    ["an id changed in place", (e) => e.commit((_d, t) => void (t.node("a")!.id = "a2")), ["a2"], true],
    ["a cancelled gesture", (e) => {
      const g = e.beginGesture();
      g.update((_d, t) => void (t.node("a")!.x = 400));
      g.cancel();
    }, ["a"], false],
    ["a transaction of more commits than the change log keeps", (e) =>
      e.transact(() => {
        for (let i = 0; i < 100; i++) e.commit((_d, t) => void (t.node(i % 2 ? "a" : "b")!.x += 1));
      }), ["a", "b"], true],
  ])("%s", (_name, edit, digested, changes) => {
    const frame = node("f", 0, { type: "frame", width: 200, height: 200 });
    const { editor, tracker, visits } = tracked([node("a"), node("b", 30), node("c", 60, { parentId: "f" }), frame]);
    const before = tracker.current();
    expect(before).toBe(nodesDigest(editor.getScene().nodes));
    visits();
    edit(editor);
    const after = tracker.current();
    expect(visits()).toEqual(digested);
    expect(after).toBe(nodesDigest(editor.getScene().nodes));
    expect(after === before).toBe(!changes);
    editor.undo();
    expect(tracker.current()).toBe(nodesDigest(editor.getScene().nodes));
  });

  it("a load, and a board whose ids repeat, are digested whole and match a walk of every node", () => {
    const { editor, tracker, visits } = tracked(grid(10));
    tracker.current();
    editor.commit((_d, t) => void (t.node("n1")!.x = 1000));
    // The new board's n1 stands where the old one stood before the edit: nothing of the old board is kept.
    editor.load({ version: 1, nodes: grid(4) }, defaultMeta());
    const loaded = tracker.current();
    expect(loaded).toBe(nodesDigest(editor.getScene().nodes));
    expect(visits()).toHaveLength(10 + 4);

    editor.commit((_d, t) => t.insert(node("n2", 5)));
    const damaged = tracker.current();
    expect(damaged).toBe(nodesDigest(editor.getScene().nodes));
    editor.commit((_d, t) => void (t.node("n0")!.x = 7));
    expect(tracker.current()).not.toBe(damaged);
    expect(tracker.current()).toBe(nodesDigest(editor.getScene().nodes));
    editor.undo();
    editor.undo();
    expect(tracker.current()).toBe(loaded);
  });

  it("walks a loaded board a slice at a time, each node once, answering nothing kept until the walk ends", () => {
    const { editor, tracker, visits } = tracked(grid(300));
    let slices = 1;
    // No time at all still walks a batch of nodes per slice.
    while (!tracker.advance(0)) {
      expect(tracker.peek()).toBeNull();
      slices++;
    }
    expect(slices).toBeGreaterThan(2);
    expect(visits()).toHaveLength(300);
    expect(tracker.peek()).toBe(nodesDigest(editor.getScene().nodes));
    expect(visits()).toEqual([]);
    expect(tracker.advance(0)).toBe(true);
  });

  it("goes on with its walk when nodes are added and removed meanwhile, so that steady work cannot hold it off", () => {
    const { editor, tracker, visits } = tracked(grid(300));
    let slices = 1;
    for (; slices < 50 && !tracker.advance(0); slices++) {
      editor.commit((_d, t) => t.insert(node(`z${slices}`, 5), 0));
      editor.commit((_d, t) => void t.remove([`n${300 - slices}`]));
    }
    expect(slices).toBeLessThan(50);
    expect(visits().length).toBeLessThanOrEqual(300);
    expect(tracker.current()).toBe(nodesDigest(editor.getScene().nodes));
  });

  // A change made between two slices of the walk must count, whether the walk then ends in slices or an answer
  // asked meanwhile ends it; undoing it must give the digest of the board as loaded.
  describe.each<[string, (e: BoardEditor) => void]>([
    ["a field edit to a node walked", (e) => e.commit((_d, t) => void (t.node("n3")!.x = 1))],
    ["a field edit to a node not walked yet", (e) => e.commit((_d, t) => void (t.node("n250")!.props.text = "x"))],
    ["an added node", (e) => e.commit((_d, t) => t.insert(node("z", 90), 1))],
    ["a removed node walked", (e) => e.commit((_d, t) => void t.remove(["n2"]))],
    ["a reorder", (e) => e.commit((d) => void (d.nodes = [...d.nodes].reverse()))],
    ["an id changed in place", (e) => e.commit((_d, t) => void (t.node("n5")!.id = "m5"))],
    ["an id repeated", (e) => e.commit((_d, t) => t.insert(node("n250", 5)))],
    ["a load of another board", (e) => e.load({ version: 1, nodes: grid(100) }, defaultMeta())],
  ])("%s during the walk", (_name, edit) => {
    it.each([["in slices"], ["by an answer"]])("ends %s", (how) => {
      const { editor, tracker } = tracked(grid(300));
      const loaded = nodesDigest(editor.getScene().nodes);
      expect(tracker.advance(0)).toBe(false);
      edit(editor);
      if (how === "in slices") while (!tracker.advance(0));
      expect(tracker.current()).toBe(nodesDigest(editor.getScene().nodes));
      expect(tracker.current()).not.toBe(loaded);
      if (editor.canUndo) {
        editor.undo();
        expect(tracker.current()).toBe(loaded);
      }
    });
  });

  // What a walk begun at a load found is the board as loaded, with no walk of its own. A change to a node it had
  // walked leaves that known; one to a node ahead of it does not, as records change in place and the walk would
  // read them after. The first slice walks n0–n63.
  it.each<[string, ((e: BoardEditor) => void) | null, boolean]>([
    ["nothing changed", null, true],
    ["the view panned", (e) => e.setViewport({ x: 40, y: 9, zoom: 2 }), true],
    ["a node walked edited", (e) => e.commit((_d, t) => void (t.node("n1")!.x = 1)), true],
    ["a node walked edited and undone", (e) => (e.commit((_d, t) => void (t.node("n1")!.x = 1)), e.undo()), true],
    ["a node walked given another id", (e) => e.commit((_d, t) => void (t.node("n2")!.id = "m2")), false],
    ["a node walked removed, nodes walked reordered", (e) => {
      e.commit((_d, t) => void t.remove(["n3"]));
      e.commit((d) => void (d.nodes = [d.nodes[1], d.nodes[0], ...d.nodes.slice(2)]));
    }, true],
    ["a node ahead edited", (e) => e.commit((_d, t) => void (t.node("n250")!.x = 1)), false],
    ["a node added", (e) => e.commit((_d, t) => t.insert(node("z", 90), 1)), false],
    ["another board loaded", (e) => e.load({ version: 1, nodes: grid(3) }, defaultMeta()), false],
  ])("a walk begun at a load tells the board as loaded: %s during the walk", (_name, edit, told) => {
    const { editor, tracker, visits } = tracked(grid(300));
    const loaded = nodesDigest(editor.getScene().nodes);
    visits();
    const walk = tracker.restart();
    expect(tracker.advance(0)).toBe(false);
    expect(tracker.foundBy(walk)).toBeUndefined();
    edit?.(editor);
    while (!tracker.advance(0));
    expect(tracker.foundBy(walk)).toBe(told ? loaded : null);
    expect(tracker.current()).toBe(nodesDigest(editor.getScene().nodes));
    // A later walk answers for itself alone.
    const next = tracker.restart();
    tracker.current();
    expect(tracker.foundBy(next)).toBe(nodesDigest(editor.getScene().nodes));
    expect(tracker.foundBy(walk)).toBeNull();
  });

  it("digests a scene nobody changes a slice at a time, as a walk of every node does", async () => {
    const scene = { version: 1 as const, nodes: grid(300) };
    let pauses = 0;
    expect(await nodesDigestInSlices(scene, 0, async () => void pauses++)).toBe(nodesDigest(scene.nodes));
    expect(pauses).toBeGreaterThan(2);
    const damaged = { version: 1 as const, nodes: [...grid(100), node("n3")] };
    expect(await nodesDigestInSlices(damaged, 0, async () => undefined)).toBe(nodesDigest(damaged.nodes));
  });

  it("stops hearing the editor once disposed", () => {
    const { editor, tracker, visits } = tracked(grid(3));
    tracker.current();
    tracker.dispose();
    editor.commit((_d, t) => void (t.node("n1")!.x = 99));
    tracker.current();
    expect(visits()).toHaveLength(3);
  });
});

describe("nodes digest of a list with records replaced", () => {
  const before = grid(6);
  const swapped = (i: number, n: BoardNode) => before.map((m, j) => (j === i ? n : m));
  // A replacement with the same id digests that record alone and gives what a walk gives; anything else is no
  // such replacement, and the caller walks the list.
  it.each<[string, BoardNode[], string | null | "walk"]>([
    ["nothing replaced", before, "walk"],
    ["a record changed, same id", swapped(2, node("n2", 999)), "walk"],
    ["two records changed", swapped(0, node("n0", 1)).map((m, j) => (j === 5 ? node("n5", 7) : m)), "walk"],
    ["an equal copy", swapped(4, { ...before[4] }), "walk"],
    ["another id in its place", swapped(2, node("x2", 40)), null],
    ["a record added", [...before, node("n6")], null],
    ["a record without an id", swapped(1, { ...before[1], id: undefined } as unknown as BoardNode), null],
  ])("%s", (_name, after, expected) => {
    const digested: string[] = [];
    const digest = nodesDigestReplacing(nodesDigest(before), before, after, (n) => (digested.push(n.id), nodeDigest(n)));
    expect(digest).toBe(expected === "walk" ? nodesDigest(after) : expected);
    if (digest !== null) expect(digested.length).toBe(2 * after.filter((n, i) => n !== before[i]).length);
  });

  it("gives nothing from the digest of a list whose ids repeat", () => {
    const repeated = [node("a"), node("a", 5)];
    expect(nodesDigestReplacing(nodesDigest(repeated), repeated, [node("a"), node("a", 6)])).toBeNull();
  });
});

describe("board digest", () => {
  it("counts meta and assets but not the viewport", () => {
    const scene = { version: 1 as const, nodes: [node("a")] };
    const nodes = nodesDigest(scene.nodes);
    const meta = defaultMeta("T");
    const base = boardDigest(meta, scene, nodes, []);
    expect(boardDigest({ ...meta, viewport: { x: 40, y: -3, zoom: 2 } }, scene, nodes, [])).toBe(base);
    expect(boardDigest({ ...meta, title: "U" }, scene, nodes, [])).not.toBe(base);
    expect(boardDigest(meta, scene, nodes, ["assets/img.png:ab"])).not.toBe(base);
    expect(boardDigest(meta, scene, nodesDigest([node("a", 1)]), [])).not.toBe(base);
  });
});
