import { describe, expect, it } from "vitest";
import { BoardEditor, type BoardNode, type Scene } from "../../board";
import { canonicalJson } from "../../board/hash";
import { SceneBlockStore, sceneBlockBytes, type SceneLayout } from "../../board/recoveryPack";
import type { SceneBlockSink } from "../../board/recoveryPacker";
import { nodeDigest } from "./boardDigest";
import { BLOCK_NODES, SceneEntryCache } from "./sceneEntryCache";

function node(id: string, x = 0, text = id): BoardNode {
  return { id, type: "sticky", x, y: 0, width: 10, height: 10, rotation: 0, zIndex: 0, props: { text, tags: ["a", "ü"] } };
}

/** Keeps the blocks as the worker does; `lose` drops them all, as a worker that failed. */
function blockSink() {
  let store = new SceneBlockStore();
  const lost = new Set<() => void>();
  const sink: SceneBlockSink & { text(layout: SceneLayout | null): string | null; lose(): void } = {
    put: (id, nodes, onNodeText) => store.put(id, sceneBlockBytes(nodes, onNodeText)),
    onLost: (listener) => (lost.add(listener), () => void lost.delete(listener)),
    clear: () => store.clear(),
    text: (layout) => (layout ? new TextDecoder().decode(store.entry(layout)) : null),
    lose: () => {
      store = new SceneBlockStore();
      for (const listener of lost) listener();
    },
  };
  return sink;
}
const expected = (editor: BoardEditor) => canonicalJson(editor.getScene()) + "\n";

function editorWith(nodes: BoardNode[], extra: Partial<Scene> = {}): BoardEditor {
  const editor = new BoardEditor();
  editor.load({ version: 1, nodes, ...extra } as Scene, { title: "T", viewport: { x: 0, y: 0, zoom: 1 } });
  return editor;
}

/** A clock that runs out after `steps` readings, so that a fill stops part way. */
function stopsAfter(steps: number) {
  let n = 0;
  return () => (n++ < steps ? 0 : 1e9);
}

describe("the scene's entry from kept node texts", () => {
  it.each<[string, (editor: BoardEditor) => void]>([
    ["a node moved", (e) => e.commit((_d, t) => void (t.node("n5")!.x = 99))],
    ["a nested value changed", (e) => e.commit((_d, t) => void (t.node("n70")!.props.tags = ["z"]))],
    ["nodes added and removed", (e) => e.commit((d, t) => (t.remove(["n1", "n120"]), void d.nodes.push(node("new", 3))))],
    ["the order changed", (e) => e.commit((d) => void d.nodes.reverse())],
    ["a record replaced under the same id", (e) => e.commit((d) => void (d.nodes[3] = node("n3", 42, "other")))],
    ["an id changed in place", (e) => e.commit((_d, t) => void (t.node("n2")!.id = "renamed"))],
    ["a live gesture", (e) => {
      const g = e.beginGesture();
      g.update((_d, t) => void (t.node("n9")!.y = 7));
      g.commit();
    }],
    ["an undo", (e) => (e.commit((_d, t) => void (t.node("n4")!.x = 5)), e.undo())],
    ["another board loaded", (e) => e.load({ version: 1, nodes: [node("other", 1)] }, e.getMeta())],
  ])("is the scene as it is after %s between two slices of the fill", (_name, change) => {
    const editor = editorWith(Array.from({ length: 200 }, (_, i) => node("n" + i, i)), { background: { kind: "dots" } } as Partial<Scene>);
    const sink = blockSink();
    const cache = new SceneEntryCache(editor, sink);
    expect(sink.text(cache.entry(Infinity))).toBe(expected(editor));
    // Kept blocks of the earlier state, a fill stopped half way, then the change.
    editor.commit((_d, t) => void (t.node("n150")!.x = -1));
    expect(cache.fill(0, stopsAfter(2))).toBe(false);
    change(editor);
    expect(sink.text(cache.entry(Infinity))).toBe(expected(editor));
    while (!cache.fill(0, stopsAfter(1)));
    expect(sink.text(cache.entry(0))).toBe(expected(editor));
  });

  it("writes no layout while more nodes than allowed would be written, and one once the fill has caught up", () => {
    const editor = editorWith(Array.from({ length: 3 * BLOCK_NODES }, (_, i) => node("n" + i)));
    const sink = blockSink();
    const cache = new SceneEntryCache(editor, sink);
    expect(cache.entry(10)).toBeNull();
    expect(cache.fill(0, stopsAfter(1))).toBe(false);
    expect(cache.entry(BLOCK_NODES)).toBeNull();
    expect(cache.fill(1e9)).toBe(true);
    editor.commit((_d, t) => void (t.node("n7")!.x = 1));
    expect(sink.text(cache.entry(BLOCK_NODES))).toBe(expected(editor));
    // Blocks lost where they were kept are all written again.
    sink.lose();
    expect(cache.entry(BLOCK_NODES)).toBeNull();
    expect(sink.text(cache.entry(Infinity))).toBe(expected(editor));
  });

  it("tells, while asked to, each node's digest as its text was written, until the node is reported changed", () => {
    const editor = editorWith([...Array.from({ length: 2 * BLOCK_NODES }, (_, i) => node("n" + i, i + 0.1, "ü" + i)), node("d"), node("d", 1)]);
    const cache = new SceneEntryCache(editor, blockSink());
    cache.keepDigests(true);
    expect(cache.fill(1e9)).toBe(true);
    const nodes = editor.getScene().nodes;
    for (const n of nodes.slice(0, -2)) expect(cache.digestOf(n), n.id).toEqual(nodeDigest(n));
    // Of twins, only the one written last is told.
    expect([cache.digestOf(nodes.at(-2)), cache.digestOf(nodes.at(-1))]).toEqual([undefined, nodeDigest(nodes.at(-1)!)]);
    editor.commit((_d, t) => void (t.node("n3")!.x = 50));
    expect(cache.digestOf(editor.getNode("n3"))).toBeUndefined();
    expect(cache.digestOf(editor.getNode("n4"))).toEqual(nodeDigest(editor.getNode("n4")!));
    cache.keepDigests(false);
    expect(cache.digestOf(editor.getNode("n4"))).toBeUndefined();
  });

  it("writes damaged scenes as the whole-scene writer does: repeated ids, a record without one", () => {
    // The twins fall in different blocks, so a change reported by their id must reach both.
    const filler = Array.from({ length: BLOCK_NODES }, (_, i) => node("f" + i));
    const editor = editorWith([node("d"), ...filler, node("d", 1), { ...node(""), id: undefined }] as unknown as BoardNode[]);
    const sink = blockSink();
    const cache = new SceneEntryCache(editor, sink);
    expect(sink.text(cache.entry(Infinity))).toBe(expected(editor));
    for (const i of [BLOCK_NODES + 1, 0, BLOCK_NODES + 1, BLOCK_NODES + 2]) {
      editor.commit((d) => void (d.nodes[i].x += 5));
      expect(sink.text(cache.entry(Infinity))).toBe(expected(editor));
    }
    const empty = blockSink();
    expect(empty.text(new SceneEntryCache(editorWith([]), empty).entry(0))).toBe('{"nodes":[],"version":1}\n');
  });
});
