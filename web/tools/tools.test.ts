import { describe, expect, it } from "vitest";
import { BoardEditor, defaultMeta, deepCopy, type BoardNode, type Gesture } from "../board";
import { createHandTool, createPointerRouter, toolPointer, type Tool, type ToolPointer } from ".";

const at = (sx: number, sy: number, pointerId = 1): ToolPointer => ({
  pointerId,
  sx,
  sy,
  x: sx,
  y: sy,
  button: 0,
  shift: false,
  ctrl: false,
  alt: false,
  meta: false,
});

function board(): BoardEditor {
  const ed = new BoardEditor();
  const a: BoardNode = { id: "a", type: "sticky", x: 0, y: 0, width: 10, height: 10, rotation: 0, zIndex: 500000, props: {} };
  ed.load({ version: 1, nodes: [a] }, defaultMeta());
  return ed;
}

/** A drag that moves node "a" with the pointer, the way every drag works: one gesture from press to release. */
function dragTool(): Tool {
  let drag: { gesture: Gesture; start: ToolPointer } | null = null;
  return {
    id: "drag",
    down(p, { editor }) {
      drag = { gesture: editor.beginGesture(), start: p };
      return true;
    },
    move(p) {
      const d = drag;
      d?.gesture.update((_draft, t) => void (t.node("a")!.x = p.x - d.start.x));
    },
    up() {
      drag?.gesture.commit();
      drag = null;
    },
    cancel() {
      drag?.gesture.cancel();
      drag = null;
    },
  };
}

describe("pointer router", () => {
  it("gives a drag to one pointer and makes it one undo step", () => {
    const editor = board();
    const router = createPointerRouter({ editor }, dragTool());
    expect(router.down(at(0, 0))).toBe(true);
    expect(router.down(at(5, 5, 2))).toBe(false);
    router.move(at(40, 0, 2)); // not the dragging pointer
    for (let x = 1; x <= 30; x++) router.move(at(x, 0));
    router.up(at(30, 0, 2));
    expect(router.dragging).toBe(true);
    router.up(at(30, 0));
    expect(router.dragging).toBe(false);
    expect(editor.getNode("a")!.x).toBe(30);
    expect(editor.snapshotUndoState().undo).toHaveLength(1);
  });

  it.each<[string, (r: ReturnType<typeof createPointerRouter>) => void]>([
    ["Escape", (r) => r.cancel()],
    ["a lost pointer", (r) => r.cancel(1)],
    ["another tool chosen", (r) => r.setTool(createHandTool())],
  ])("cancels the drag on %s: the board is as before and no step is left", (_name, end) => {
    const editor = board();
    const before = deepCopy(editor.getScene());
    const router = createPointerRouter({ editor }, dragTool());
    router.down(at(0, 0));
    for (let x = 1; x <= 30; x++) router.move(at(x, 0));
    router.cancel(7); // another pointer's loss leaves the drag alone
    expect(editor.getNode("a")!.x).toBe(30);
    end(router);
    router.up(at(30, 0));
    expect(router.dragging).toBe(false);
    expect(editor.getScene()).toEqual(before);
    expect(editor.snapshotUndoState().undo).toHaveLength(0);
  });

  it("pans the view with the hand tool by the pointer's host-pixel movement", () => {
    const editor = board();
    editor.setViewport({ x: 10, y: 20, zoom: 2 });
    const router = createPointerRouter({ editor }, createHandTool());
    router.down(at(100, 100));
    router.move(at(130, 90));
    router.move(at(135, 80));
    router.up(at(135, 80));
    router.move(at(500, 500));
    expect(editor.getMeta().viewport).toEqual({ x: 45, y: 0, zoom: 2 });
  });

  it("turns a DOM pointer event into host pixels and world units", () => {
    const e = { pointerId: 3, clientX: 150, clientY: 80, button: 0, shiftKey: true, ctrlKey: false, altKey: false, metaKey: false };
    expect(toolPointer(e, { left: 50, top: 30 }, { x: 20, y: 10, zoom: 2 })).toMatchObject({ sx: 100, sy: 50, x: 40, y: 20, shift: true });
    expect(toolPointer(e, { left: 0, top: 0 }, { x: 0, y: 0, zoom: 0 })).toMatchObject({ x: 150, y: 80 });
  });
});
