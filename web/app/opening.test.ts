import { afterEach, describe, expect, it, vi } from "vitest";
import { addSticky, BoardEditor, defaultMeta, emptyScene } from "../board";
import { DIRTY_SETTLE_MS, startDirtyPoll } from "./dirtyPoll";
import { createOpeningGuard } from "./opening";

function editorWithSticky(): BoardEditor {
  const editor = new BoardEditor(emptyScene(), defaultMeta("Plan"));
  addSticky(editor, 0, 0, "keep me");
  return editor;
}

describe("opening a board", () => {
  it("empties the canvas while reading and brings the previous board back when the open fails", () => {
    const editor = editorWithSticky();
    const guard = createOpeningGuard(editor);
    guard.begin("/boards/other.nook");
    expect(editor.getScene().nodes).toHaveLength(0);
    expect(guard.openingPath).toBe("/boards/other.nook");
    guard.end();
    expect(editor.getScene().nodes).toHaveLength(1);
    expect(editor.getMeta().title).toBe("Plan");
    // The undo history of the previous board survives too.
    editor.undo();
    expect(editor.getScene().nodes).toHaveLength(0);
  });

  it("keeps the opened board when the open succeeds", () => {
    const editor = editorWithSticky();
    const guard = createOpeningGuard(editor);
    guard.begin("/boards/other.nook");
    editor.load(emptyScene(), defaultMeta("Other"));
    guard.end();
    expect(editor.getMeta().title).toBe("Other");
    expect(editor.getScene().nodes).toHaveLength(0);
  });

  it("restores the original board after two failed opens in a row", () => {
    const editor = editorWithSticky();
    const guard = createOpeningGuard(editor);
    guard.begin("/a.nook");
    guard.begin("/b.nook");
    guard.end();
    expect(editor.getScene().nodes).toHaveLength(1);
    guard.end();
    expect(editor.getScene().nodes).toHaveLength(1);
  });
});

describe("dirty poll", () => {
  afterEach(() => vi.useRealTimers());

  it("sees a metadata-only change and drops answers after it stops", async () => {
    vi.useFakeTimers();
    const editor = editorWithSticky();
    const isDirty = vi.fn(async () => true);
    const marks: boolean[] = [];
    const stop = startDirtyPoll({ editor, isDirty, onDirty: (d) => marks.push(d) });
    await vi.advanceTimersByTimeAsync(0);
    expect(isDirty).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1200);
    expect(isDirty).toHaveBeenCalledTimes(1);

    editor.setMeta({ title: "Renamed" });
    await vi.advanceTimersByTimeAsync(1200 + DIRTY_SETTLE_MS);
    expect(isDirty).toHaveBeenCalledTimes(2);
    expect(marks).toEqual([true, true]);

    editor.setBackground("dots");
    stop();
    await vi.advanceTimersByTimeAsync(5000);
    expect(isDirty).toHaveBeenCalledTimes(2);
    expect(marks).toHaveLength(2);
  });

  it("compares the board only once it holds still, so a long drag is never stopped to hash the board", async () => {
    vi.useFakeTimers();
    const editor = editorWithSticky();
    const isDirty = vi.fn(async () => true);
    const stop = startDirtyPoll({ editor, isDirty, onDirty: () => undefined });
    await vi.advanceTimersByTimeAsync(0);
    const id = editor.getScene().nodes[0].id;
    // A live move: a change every frame for five seconds.
    for (let t = 0; t < 5000; t += 16) {
      editor.commit((_d, tools) => void (tools.node(id)!.x += 1), false);
      await vi.advanceTimersByTimeAsync(16);
    }
    expect(isDirty).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1200 + DIRTY_SETTLE_MS);
    expect(isDirty).toHaveBeenCalledTimes(2);
    stop();
  });

  it("asks again after a failed question", async () => {
    vi.useFakeTimers();
    const editor = editorWithSticky();
    const isDirty = vi.fn().mockRejectedValueOnce(new Error("busy")).mockResolvedValue(false);
    const marks: boolean[] = [];
    const stop = startDirtyPoll({ editor, isDirty, onDirty: (d) => marks.push(d) });
    await vi.advanceTimersByTimeAsync(1200);
    expect(marks).toEqual([false]);
    stop();
  });
});
