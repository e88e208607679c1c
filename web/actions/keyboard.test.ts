// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { addShape, addSticky, BoardEditor } from "../board";
import { addFileLink, addImage } from "../board/ops/create";
import { DEFAULT_KEYMAP, type Keymap } from "../settings/shortcutBindings";
import { createKeyboardDispatcher, type KeyEventLike, type KeyboardHost } from "./keyboard";
import { createActionRegistry } from "./registry";
import { shellActions, type ShellCommandHost, type ShellTool } from "./shellActions";

type Host = KeyboardHost & ShellCommandHost;

function setup(keymap: Keymap = DEFAULT_KEYMAP) {
  const editor = new BoardEditor();
  const calls: string[] = [];
  const log = (name: string) => (...args: unknown[]) => void calls.push(args.length ? `${name} ${args.map(String).join(" ")}` : name);
  const host: Host = {
    editor,
    editingId: null,
    tool: "select",
    size: { w: 1000, h: 800 },
    setTool: (t) => {
      host.tool = typeof t === "function" ? t(host.tool) : t;
    },
    setShapeKind: log("shapeKind"),
    setShapesOpen: log("shapes"),
    setStickyOpen: log("sticky"),
    setPenOpen: log("pen"),
    setFramesOpen: log("frames"),
    beginEdit: log("beginEdit"),
    cancelEdit: log("cancelEdit"),
    flushAndSave: log("save"),
    flushAndSaveAs: log("saveAs"),
    copySelectionAdaptive: log("copy"),
    cutSelectionAdaptive: log("cut"),
    handlePaste: log("paste"),
    focusSelection: log("focus"),
    openLocalPath: log("openPath"),
    pickImage: log("pickImage"),
    pickVideo: log("pickVideo"),
    onToggleSidebar: log("sidebar"),
    onFindText: log("find"),
    onArrowSwitch: log("arrow"),
    onShowToast: log("toast"),
    onViewSlotHold: (hold) => calls.push(hold ? `hold ${hold.slot}` : "hold none"),
    onLockProgress: log("lockProgress"),
    t: (key, params) => `${key}${params?.slot !== undefined ? `:${params.slot}` : ""}`,
  };
  const actions = createActionRegistry();
  actions.register(shellActions(() => host));
  const dispatcher = createKeyboardDispatcher(() => host, actions, () => keymap);
  const key = (k: string, opts: Partial<KeyEventLike> = {}) => {
    let prevented = false;
    const code = opts.code ?? (/^[0-9]$/.test(k) ? `Digit${k}` : /^[a-z]$/i.test(k) ? `Key${k.toUpperCase()}` : k);
    dispatcher.keydown({
      key: k,
      code,
      ctrlKey: false,
      shiftKey: false,
      altKey: false,
      metaKey: false,
      repeat: false,
      target: document.body,
      ...opts,
      preventDefault: () => void (prevented = true),
    });
    return prevented;
  };
  const up = (k: string) => dispatcher.keyup({ key: k, code: /^[a-z]$/i.test(k) ? `Key${k.toUpperCase()}` : k });
  return { editor, host, calls, key, up, dispatcher };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("keyboard commands", () => {
  it("saves from inside a dialog's text field but leaves other keys to the field", () => {
    const { key, calls } = setup();
    const dialog = document.createElement("div");
    dialog.setAttribute("role", "dialog");
    const input = document.createElement("input");
    dialog.append(input);
    document.body.append(dialog);
    expect(key("s", { ctrlKey: true, target: input })).toBe(true);
    expect(key("S", { ctrlKey: true, shiftKey: true, target: input })).toBe(true);
    expect(key("d", { ctrlKey: true, target: input })).toBe(false);
    expect(key("v", { target: dialog })).toBe(false);
    expect(calls).toEqual(["save", "saveAs"]);
    dialog.remove();
  });

  it("while text is edited in place, Escape cancels the edit and Tab does nothing else", () => {
    const { key, calls, host } = setup();
    host.editingId = "n";
    expect(key("Tab")).toBe(true);
    expect(key("Escape")).toBe(true);
    expect(key("v")).toBe(false);
    expect(calls).toEqual(["cancelEdit"]);
    expect(host.tool).toBe("select");
  });

  it("handles the fixed keys: find, sidebar, arrows outside the outline", () => {
    const { key, calls } = setup();
    const outline = document.createElement("div");
    outline.className = "nookpane-outline";
    document.body.append(outline);
    key("f", { ctrlKey: true });
    key("F", { metaKey: true });
    key("Tab");
    key("ArrowLeft", { shiftKey: true });
    expect(key("ArrowUp", { target: outline })).toBe(false);
    expect(calls).toEqual(["find", "find", "sidebar", "arrow left"]);
    outline.remove();
  });

  it("locks with L, unlocks after an 800 ms hold, and ignores the held key afterwards", () => {
    const { key, up, editor, host, calls } = setup();
    expect(key("l")).toBe(true);
    expect(host.tool).toBe("connector"); // nothing selected: L reaches the connector tool
    host.tool = "select";
    const a = addSticky(editor, 0, 0);
    const b = addSticky(editor, 300, 0);
    editor.setSelection([a, b]);
    editor.commit((s) => void (s.nodes.find((n) => n.id === a)!.locked = true));
    key("l");
    expect([editor.getNode(a)?.locked, editor.getNode(b)?.locked]).toEqual([true, true]);
    up("l");
    key("l");
    vi.advanceTimersByTime(500);
    up("l");
    vi.advanceTimersByTime(1000);
    expect(editor.getNode(a)?.locked).toBe(true); // released early: still locked
    key("l");
    vi.advanceTimersByTime(800);
    expect(editor.getNode(a)?.locked).toBe(false);
    key("l", { repeat: true });
    expect([editor.getNode(a)?.locked, host.tool]).toEqual([false, "select"]);
    expect(calls.filter((c) => c.startsWith("lockProgress"))).toEqual([
      "lockProgress true",
      "lockProgress false",
      "lockProgress true",
      "lockProgress false",
    ]);
  });

  it("stores a view after Alt+digit held 650 ms, not when released earlier, and recalls it by the digit", () => {
    const { key, up, editor, calls } = setup();
    editor.setViewport({ x: 10, y: 20, zoom: 2 });
    expect(key("3", { altKey: true })).toBe(true);
    vi.advanceTimersByTime(650);
    key("4", { altKey: true });
    vi.advanceTimersByTime(300);
    up("4");
    vi.advanceTimersByTime(1000);
    editor.setViewport({ x: 0, y: 0, zoom: 1 });
    expect(key("3")).toBe(true);
    expect(editor.getMeta().viewport).toEqual({ x: 10, y: 20, zoom: 2 });
    expect(key("4")).toBe(false);
    expect(calls).toEqual(["hold 3", "toast viewSlot.marked:3", "hold none", "hold 4", "hold none", "toast viewSlot.recalled:3"]);
  });

  it("resets the zoom with Ctrl+0 instead of recalling slot 0, and clamps zoom steps", () => {
    const { key, editor } = setup();
    editor.setViewport({ x: 5, y: 5, zoom: 8 });
    key("=", { ctrlKey: true });
    expect(editor.getMeta().viewport.zoom).toBe(8);
    key("0", { ctrlKey: true });
    expect(editor.getMeta().viewport).toEqual({ x: 0, y: 0, zoom: 1 });
    editor.setViewport({ x: 0, y: 0, zoom: 0.03 });
    key("-", { ctrlKey: true });
    expect(editor.getMeta().viewport.zoom).toBe(0.03);
    editor.setViewport({ x: 100, y: 0, zoom: 1 });
    key("+", { ctrlKey: true });
    // The world point under the centre (500 - 100 = 400) stays there.
    const v = editor.getMeta().viewport;
    expect((500 - v.x) / v.zoom).toBeCloseTo(400);
  });

  it("focuses with F only when something is selected; Enter opens, edits or passes by kind", () => {
    const { key, editor, calls } = setup();
    expect(key("f")).toBe(false);
    const link = addFileLink(editor, 0, 0, "/home/u/notes.txt");
    const img = addImage(editor, 400, 0, "img_00000001", "image/png", 100, 100);
    const note = addSticky(editor, 800, 0);
    editor.setSelection([img]);
    expect(key("f")).toBe(true);
    expect(key("Enter")).toBe(false);
    editor.setSelection([link]);
    expect(key("Enter")).toBe(true);
    editor.setSelection([note]);
    key("Enter");
    editor.setSelection([note, img]);
    expect(key("Enter")).toBe(false);
    expect(calls).toEqual(["focus", "openPath /home/u/notes.txt", `beginEdit ${note}`]);
  });

  it.each<[string, ShellTool, ShellTool]>([
    ["e", "select", "eraser"],
    ["e", "eraser", "precisionEraser"],
    ["e", "precisionEraser", "eraser"],
    ["p", "highlighter", "highlighter"],
    ["p", "eraser", "eraser"],
    ["p", "hand", "pen"],
    ["v", "pen", "select"],
    ["r", "select", "shape"],
  ])("%s with tool %s gives %s", (k, from, to) => {
    const { key, host, calls } = setup();
    host.tool = from;
    expect(key(k)).toBe(true);
    expect(host.tool).toBe(to);
    if (k === "p" || k === "e") expect(calls).toContain("pen true");
  });

  it("clears the selection with Escape first, then returns to the select tool", () => {
    const { key, editor, host, calls } = setup();
    const id = addShape(editor, 0, 0);
    editor.setSelection([id]);
    host.tool = "hand";
    key("Escape");
    expect([editor.getSelection(), host.tool]).toEqual([[], "hand"]);
    key("Escape");
    expect(host.tool).toBe("select");
    expect(calls).toEqual(["shapes false"]);
  });
});
