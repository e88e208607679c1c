import { describe, expect, it } from "vitest";
import { BoardEditor, addSticky, defaultMeta, emptyScene } from "../../board";
import type { Scene } from "../../board";
import type { HistoryBundle } from "../../board/historyBundle";
import { HistoryPreview, formatCleanupBytes, historyBarData, historySnapshotScene } from "./historyPreview";

const sceneWith = (text: string): Scene => ({
  version: 1,
  nodes: [{ id: `n_${text}`, type: "sticky", x: 0, y: 0, width: 200, height: 200, rotation: 0, zIndex: 0, props: { text } }],
});
const texts = (editor: BoardEditor) => editor.getScene().nodes.map((n) => n.props.text);

function boardWithTwoSteps(): BoardEditor {
  const editor = new BoardEditor(emptyScene(), defaultMeta("Mine"));
  addSticky(editor, 0, 0, "current");
  addSticky(editor, 300, 0, "also current");
  return editor;
}

describe("history preview", () => {
  it("previewing 3, then 5, then going back restores the board and its undo history", () => {
    const editor = boardWithTwoSteps();
    const preview = new HistoryPreview(editor);
    preview.preview(3, sceneWith("v3"));
    preview.preview(5, sceneWith("v5"));
    expect(texts(editor)).toEqual(["v5"]);
    expect(preview.getState().previewSeq).toBe(5);
    preview.latest();
    expect(texts(editor)).toEqual(["current", "also current"]);
    expect(preview.getState().previewSeq).toBeNull();
    editor.undo();
    expect(texts(editor)).toEqual(["current"]);
  });

  it("keeps the preview unchanged when a version has no scene", () => {
    const editor = boardWithTwoSteps();
    const preview = new HistoryPreview(editor);
    preview.preview(3, null);
    expect(preview.previewing).toBe(false);
    expect(texts(editor)).toEqual(["current", "also current"]);
  });

  it("edit from a version keeps its content, and the next latest changes nothing", () => {
    const editor = boardWithTwoSteps();
    const preview = new HistoryPreview(editor);
    preview.preview(3, sceneWith("v3"));
    preview.editFrom();
    expect(preview.previewing).toBe(false);
    preview.latest();
    expect(texts(editor)).toEqual(["v3"]);
  });

  it("deleting the previewed version returns to the latest; deleting another keeps the preview", () => {
    const editor = boardWithTwoSteps();
    const preview = new HistoryPreview(editor);
    preview.preview(3, sceneWith("v3"));
    preview.deleted(2);
    expect(texts(editor)).toEqual(["v3"]);
    preview.deleted(3);
    expect(texts(editor)).toEqual(["current", "also current"]);
  });

  it("never puts one board's stash into another board loaded meanwhile", () => {
    const editor = boardWithTwoSteps();
    const preview = new HistoryPreview(editor);
    preview.preview(3, sceneWith("v3"));
    // Another board takes the editor without going through the preview (a tab switch, an open).
    editor.load(sceneWith("board B"), defaultMeta("B"));
    preview.latest();
    expect(texts(editor)).toEqual(["board B"]);
    expect(editor.getMeta().title).toBe("B");
    expect(preview.previewing).toBe(false);
    // A later preview of B stashes B, not the first board.
    preview.preview(1, sceneWith("B v1"));
    preview.latest();
    expect(texts(editor)).toEqual(["board B"]);
  });
});

function bundle(): HistoryBundle {
  const scene = new TextEncoder().encode(JSON.stringify(sceneWith("v1")));
  const ref = (id: string, sha: string) => ({ id, sha, ext: ".png" });
  const snap = (seq: number, assetRefs: ReturnType<typeof ref>[]) => ({
    id: `s${seq}`, seq, createdAt: `2026-01-0${seq}`, label: null, parent: null, basedOn: seq === 2 ? 1 : null,
    sceneHash: "h1", sceneBytes: scene.length, assetRefs,
  });
  return {
    index: { historyFormatVersion: 1, boardId: "b", createdAt: "", updatedAt: "", lastTip: null, snapshots: [snap(2, [ref("img_b", "bb")]), snap(1, [ref("img_a", "aa"), ref("img_b2", "bb")])] },
    scenes: new Map([["h1", scene]]),
    blobs: new Map([["aa.png", new Uint8Array(10)], ["bb.png", new Uint8Array(20)], ["cc12345678.png", new Uint8Array(5)]]),
    extras: new Map(),
  };
}

describe("history bar data", () => {
  it("sums the stored bytes and lists each blob with its first reference and its versions", () => {
    const b = bundle();
    const data = historyBarData(b);
    expect(data.usage).toEqual({ count: 2, bytes: b.scenes.get("h1")!.length + 35 });
    expect(data.assets).toEqual([
      { id: "img_a", ext: ".png", bytes: 10, refs: [1] },
      { id: "img_b", ext: ".png", bytes: 20, refs: [1, 2] },
      { id: "cc123456", ext: "", bytes: 5, refs: [] },
    ]);
    expect(historyBarData(null)).toEqual({ snapshots: [], usage: { count: 0, bytes: 0 }, assets: [] });
    expect(historySnapshotScene(b, 1)?.nodes[0].props.text).toBe("v1");
    expect(historySnapshotScene(b, 9)).toBeNull();
  });

  it.each([
    [1_048_576, "1.0 MB"],
    [1_048_575, "1048575 B"],
    [0, "0 B"],
  ])("reports a cleanup of %i bytes as %s", (bytes, text) => {
    expect(formatCleanupBytes(bytes)).toBe(text);
  });
});
