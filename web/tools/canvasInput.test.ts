// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { BoardEditor } from "../board/editor/BoardEditor";
import { defaultMeta } from "../board/model";
import type { OverlayValues } from "../canvas/overlays";
import { attachCanvasInput, type CanvasInput } from "./canvasInput";

let input: CanvasInput | null = null;
afterEach(() => {
  input?.dispose();
  input = null;
  vi.unstubAllGlobals();
});

function mount() {
  const editor = new BoardEditor();
  const note = { id: "s", type: "sticky", x: 0, y: 0, width: 200, height: 200, rotation: 0, zIndex: 0, props: {} };
  editor.load({ version: 1, nodes: [note] }, { ...defaultMeta(), viewport: { x: 0, y: 0, zoom: 1 } });
  const host = document.createElement("div");
  document.body.append(host);
  const overlays = { marquee: null, guides: null, dropFrameId: null, moving: false, snapCursor: null } as unknown as OverlayValues;
  const offsets = new Map<string, number>();
  const frames: FrameRequestCallback[] = [];
  vi.stubGlobal("requestAnimationFrame", (cb: FrameRequestCallback) => frames.push(cb));
  input = attachCanvasInput({
    host, editor, overlays, repaint: () => {}, viewSize: () => ({ width: 800, height: 600 }), toolId: () => "select",
    editingId: () => null, callbacks: () => ({}),
    textScroll: { overflow: () => 100, offset: (id) => offsets.get(id) ?? 0, set: (id, v) => offsets.set(id, v), bar: () => null, interact: () => {} },
  });
  const wheel = (x: number, y: number, deltaY: number, ctrlKey = false) => {
    const e = new WheelEvent("wheel", { deltaY, ctrlKey, bubbles: true, cancelable: true });
    // The DOM emulation leaves a wheel event's pointer position and modifiers unset.
    Object.defineProperties(e, { clientX: { value: x }, clientY: { value: y }, ctrlKey: { value: ctrlKey } });
    host.dispatchEvent(e);
    return e.defaultPrevented;
  };
  const pointer = (type: string, x: number, y: number, init: MouseEventInit = {}) => {
    const e = new MouseEvent(type, { bubbles: true, ...init });
    Object.defineProperties(e, { clientX: { value: x }, clientY: { value: y }, pointerId: { value: 1 } });
    host.dispatchEvent(e);
  };
  const key = (type: "keydown" | "keyup", k: string, init: KeyboardEventInit = {}) =>
    window.dispatchEvent(new KeyboardEvent(type, { key: k, bubbles: true, ...init }));
  return { editor, offsets, frames, wheel, host, overlays, pointer, key };
}

describe("the canvas host's wheel", () => {
  it("scrolls an overflowing note by half the delta up to its overflow, and zooms with Ctrl", () => {
    const { editor, offsets, frames, wheel } = mount();
    expect(wheel(50, 50, 60)).toBe(true);
    expect(offsets.get("s")).toBe(30);
    wheel(50, 50, 1000);
    expect(offsets.get("s")).toBe(100);
    expect(frames).toHaveLength(0);
    wheel(50, 50, -100, true);
    frames.splice(0).forEach((f) => f(0));
    expect(editor.getMeta().viewport.zoom).toBeCloseTo(1.1);
  });

  it("zooms once a frame over empty canvas, keeping the point under the pointer", () => {
    const { editor, frames, wheel } = mount();
    for (let i = 0; i < 10; i++) wheel(400, 300, -1);
    expect(frames).toHaveLength(1);
    frames[0](0);
    const v = editor.getMeta().viewport;
    expect(v.zoom).toBeCloseTo(1.1 ** 10);
    expect((400 - v.x) / v.zoom).toBeCloseTo(400);
  });

  it("shows the grid-snap cross while Ctrl is held over the canvas, and Ctrl replays a drag snapped", () => {
    const { editor, host, overlays, pointer, key } = mount();
    pointer("pointermove", 250, 250);
    expect(overlays.snapCursor).toBeNull();
    key("keydown", "Control", { ctrlKey: true });
    // The grid step is 32 at zoom 1: 250 lies nearest 256.
    expect(overlays.snapCursor).toEqual({ sx: 256, sy: 256 });
    expect(host.dataset.snapCursor).toBe("");
    key("keyup", "Control");
    expect(overlays.snapCursor).toBeNull();
    expect(host.dataset.snapCursor).toBeUndefined();

    // A drag of the note: pressing Ctrl mid-drag snaps its corner to the grid without another pointer move.
    pointer("pointerdown", 50, 50, { button: 0 });
    pointer("pointermove", 60, 60);
    pointer("pointermove", 67, 71);
    expect(editor.getNode("s")).toMatchObject({ x: 17, y: 21 });
    key("keydown", "Control", { ctrlKey: true });
    expect(editor.getNode("s")).toMatchObject({ x: 32, y: 32 });
    pointer("pointerleave", 67, 71);
    expect(overlays.snapCursor).toBeNull();
  });

  it("suppresses the web view's own context menu", () => {
    const { host } = mount();
    const e = new MouseEvent("contextmenu", { bubbles: true, cancelable: true, button: 2 });
    host.dispatchEvent(e);
    expect(e.defaultPrevented).toBe(true);
  });
});

describe("a double click on the canvas", () => {
  // Two presses at one place, as the engine then reports a double click whatever happened between them.
  const twoPresses = (m: ReturnType<typeof mount>, [x, y]: [number, number], drag: number, space: boolean) => {
    if (space) m.key("keydown", " ");
    for (const d of [-drag, drag]) {
      m.pointer("pointerdown", x, y, { button: 0 });
      m.pointer("pointermove", x + d, y);
      m.pointer("pointerup", x + d, y, { button: 0 });
    }
    m.pointer("dblclick", x + drag, y, { button: 0 });
    if (space) m.key("keyup", " ");
  };

  it.each([
    { what: "plain, on empty canvas", at: [500, 400], drag: 0, space: false, added: 1 },
    { what: "after two Space pans begun at one spot", at: [500, 400], drag: 20, space: true, added: 0 },
    { what: "after two drags of the pointer", at: [500, 400], drag: 20, space: false, added: 0 },
  ] as const)("adds text only when it was two clicks: $what", ({ at, drag, space, added }) => {
    const m = mount();
    twoPresses(m, [...at], drag, space);
    expect(m.editor.getScene().nodes).toHaveLength(1 + added);
  });
});
