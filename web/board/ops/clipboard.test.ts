import { describe, expect, it } from "vitest";
import { BoardEditor } from "../editor/BoardEditor";
import { defaultMeta } from "../model";
import type { BoardNode } from "../types";
import { zBandOf } from "../zbands";
import {
  copySelection,
  cutSelection,
  exportSelectionScene,
  pasteClipboard,
  pasteClipboardAt,
  replaceSelectionWithNestedBoard,
  selectionAssetIds,
  selectionPlainText,
  translateSceneToOrigin,
} from "./clipboard";

const n = (id: string, type: string, x: number, y: number, extra: Partial<BoardNode> = {}, props: Record<string, unknown> = {}): BoardNode =>
  ({ id, type, x, y, width: 100, height: 50, rotation: 0, zIndex: 0, ...extra, props }) as BoardNode;

function editorWith(nodes: BoardNode[], selection: string[]): BoardEditor {
  const e = new BoardEditor();
  e.load({ version: 1, nodes }, defaultMeta());
  e.setSelection(selection);
  return e;
}

const board = () =>
  editorWith(
    [
      n("f", "frame", 0, 0, {}, { title: "b " }),
      n("a", "sticky", 10, 10, { parentId: "f", groupId: "g1" }, { text: "a\n", aiRole: "answer", aiMeta: {} }),
      n("b", "shape", 300, 10, { groupId: "g1" }, { text: "s" }),
      n("c", "connector", 0, 0, {}, { startId: "a", startX: 110, startY: 35, endId: "b", endX: 300, endY: 35, waypoints: [{ x: 200, y: 100 }] }),
      n("lone", "text", 500, 500, { parentId: "f" }, { text: "t" }),
      n("img", "image", 900, 900, {}, { assetId: "A1" }),
    ],
    ["a"],
  );

describe("internal clipboard", () => {
  it("pasting twice puts both copies 24 right of and below the copied nodes, in groups of their own", () => {
    const e = board();
    copySelection(e);
    expect(e.clipboard.map((c) => c.id)).toEqual(["a", "b"]);
    const first = pasteClipboard(e);
    const second = pasteClipboard(e);
    for (const ids of [first, second]) {
      const [a, b] = ids.map((id) => e.getNode(id)!);
      expect([a.x, a.y, b.x, b.y]).toEqual([34, 34, 324, 34]);
      expect(a.groupId).toBe(b.groupId);
      expect(a.groupId).not.toBe("g1");
      // The frame was not copied, so the copy hangs free; an answer note's copy is an ordinary sticky.
      expect(a.parentId).toBeNull();
      expect(a.props.aiRole).toBeUndefined();
      expect(zBandOf(a.type)).toBe("node");
      expect(Math.floor(a.zIndex / 100000)).toBe(5);
    }
    expect(first[0]).not.toBe(second[0]);
    expect(e.getNode(first[0])!.groupId).not.toBe(e.getNode(second[0])!.groupId);
    expect(e.getSelection()).toEqual(second);
    e.undo();
    expect(e.getNode(second[0])).toBeUndefined();
    expect(e.getNode(first[0])).toBeDefined();
  });

  it("a pasted connector is free at both ends and moves with its bend points; a frame brings its children", () => {
    const e = board();
    e.setSelection(["f", "c"]);
    copySelection(e);
    expect(e.clipboard.map((c) => c.id)).toEqual(["f", "a", "c", "lone"]);
    const ids = pasteClipboardAt(e, 1000, 2000);
    const [f, a, c, lone] = ids.map((id) => e.getNode(id)!);
    expect([f.x, f.y]).toEqual([1000, 2000]);
    expect([a.parentId, lone.parentId]).toEqual([f.id, f.id]);
    expect(c.id.startsWith("conn")).toBe(true);
    expect(c.props).toMatchObject({ startId: null, endId: null, startX: 1110, startY: 2035, waypoints: [{ x: 1200, y: 2100 }] });
    expect([c.x, c.y]).toEqual([1110, 2035]);
  });

  it("kanban lists and cards come along with their board and keep pointing at their copies", () => {
    const e = editorWith(
      [
        n("kb", "kanbanBoard", 0, 0, {}, { groupIds: ["kg", "gone"] }),
        n("kg", "kanbanGroup", 0, 40, {}, { parentId: "kb", cardIds: ["kc"] }),
        n("kc", "kanbanCard", 0, 80, {}, { parentId: "kg" }),
      ],
      ["kb"],
    );
    copySelection(e);
    const [kb, kg, kc] = pasteClipboard(e).map((id) => e.getNode(id)!);
    expect([kb.props.groupIds, kg.props.parentId, kg.props.cardIds, kc.props.parentId]).toEqual([[kg.id], kb.id, [kc.id], kg.id]);
    e.setSelection(["kc"]);
    copySelection(e);
    expect(e.getNode(pasteClipboard(e)[0])!.props.parentId).toBeUndefined();
  });

  it("cutting a locked node copies it and leaves it; an empty clipboard pastes nothing", () => {
    const e = editorWith([n("l", "sticky", 0, 0, { locked: true })], ["l"]);
    expect(pasteClipboard(e)).toEqual([]);
    cutSelection(e);
    expect(e.clipboard.map((c) => c.id)).toEqual(["l"]);
    expect(e.getNode("l")).toBeDefined();
  });
});

describe("the selection exported", () => {
  it("as plain text, the scene with attached connectors, and its asset ids", () => {
    const e = board();
    e.setSelection(["lone", "f", "img"]);
    expect(selectionPlainText(e)).toBe("t\n\nb");
    e.setSelection(["a", "f", "img"]);
    expect(exportSelectionScene(e).nodes.map((x) => x.id)).toEqual(["f", "a", "b", "c", "img"]);
    expect(selectionAssetIds(e)).toEqual(["A1"]);
  });

  it("moved to the origin with a margin", () => {
    const e = board();
    const scene = translateSceneToOrigin(exportSelectionScene(e, ["a", "b"]));
    expect(scene.nodes.map((x) => [x.x, x.y])).toEqual([[48, 48], [338, 48], [148, 73]]);
    expect(translateSceneToOrigin(scene)).toBe(scene);
  });

  it("replaced by a link to the board it was packed into", () => {
    const e = board();
    e.setSelection(["a"]);
    const id = replaceSelectionWithNestedBoard(e, "D:\\work\\Part.nook")!;
    const nb = e.getNode(id)!;
    expect([nb.type, nb.x, nb.y, nb.width, nb.height, nb.props.name]).toEqual(["nestedBoard", 10, 10, 300, 80, "Part"]);
    expect(nb.props.paths).toEqual(["D:/work/Part.nook"]);
    expect(["a", "b", "c"].map((x) => e.getNode(x))).toEqual([undefined, undefined, undefined]);
    expect(e.getSelection()).toEqual([id]);
    const locked = editorWith([n("l", "sticky", 0, 0, { locked: true })], ["l"]);
    expect(replaceSelectionWithNestedBoard(locked, "/x.nook")).toBeNull();
  });
});
