import { describe, expect, it, vi } from "vitest";
import { BoardEditor, addSticky, defaultMeta, emptyScene } from "../../board";
import { arrowSwitch, focusSelection } from "./input";
import { rightDragWindow } from "./windowDrag";

describe("focus on the selection", () => {
  it("fits the selection with its margin, and does nothing without one", () => {
    const editor = new BoardEditor(emptyScene(), defaultMeta());
    const id = addSticky(editor, 100, 100, "a");
    editor.setSelection([]);
    const before = editor.getMeta().viewport;
    focusSelection(editor, { w: 800, h: 600 });
    expect(editor.getMeta().viewport).toEqual(before);
    editor.setSelection([id]);
    focusSelection(editor, { w: 800, h: 600 });
    const node = editor.getNode(id)!;
    const v = editor.getMeta().viewport;
    expect(v.zoom).toBeCloseTo(Math.min(672 / node.width, 472 / node.height));
    expect(v.x + (node.x + node.width / 2) * v.zoom).toBeCloseTo(400);
  });
});

describe("arrow switching", () => {
  it("selects the neighbour alone and centres on it at the same zoom; nothing without a selection or a neighbour", () => {
    const editor = new BoardEditor(emptyScene(), defaultMeta());
    const a = addSticky(editor, 0, 0, "a");
    const b = addSticky(editor, 400, 20, "b");
    const c = addSticky(editor, 0, 400, "c");
    editor.setViewport({ x: 0, y: 0, zoom: 2 });
    const view = { w: 800, h: 600 };
    editor.setSelection([]);
    arrowSwitch(editor, "right", view);
    expect(editor.getSelection()).toEqual([]);
    editor.setSelection([a, c]);
    arrowSwitch(editor, "right", view);
    expect(editor.getSelection()).toEqual([b]);
    const node = editor.getNode(b)!;
    const v = editor.getMeta().viewport;
    expect([v.zoom, v.x + (node.x + node.width / 2) * 2, v.y + (node.y + node.height / 2) * 2]).toEqual([2, 400, 300]);
    arrowSwitch(editor, "right", view);
    expect(editor.getSelection()).toEqual([b]);
  });
});

describe("right-drag window move", () => {
  const deps = (inShell: boolean, nativeFails: boolean) => ({
    inShell: () => inShell,
    beginNative: vi.fn(async () => {
      if (nativeFails) throw new Error("no button");
    }),
    startDragging: vi.fn(async () => {}),
  });

  it("starts the host's move once per drag and falls back to the plain drag when it fails", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const ok = deps(true, false);
    await rightDragWindow(true, ok);
    await rightDragWindow(false, ok);
    expect([ok.beginNative.mock.calls.length, ok.startDragging.mock.calls.length]).toEqual([1, 0]);
    const failing = deps(true, true);
    await rightDragWindow(true, failing);
    expect(failing.startDragging).toHaveBeenCalledTimes(1);
    expect(warn.mock.calls[0][0]).toBe("right-drag window: native loop failed:");
    const browser = deps(false, false);
    await rightDragWindow(true, browser);
    expect(browser.beginNative).not.toHaveBeenCalled();
    warn.mockRestore();
  });
});
