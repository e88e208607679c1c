// @vitest-environment happy-dom
import { act } from "react";
import { describe, expect, it } from "vitest";
import { BoardEditor } from "../../board/editor/BoardEditor";
import { defaultMeta } from "../../board/model";
import type { BoardNode } from "../../board/types";
import { useTextEditing, type TextEditingHook } from "../../canvas/editing/useTextEditing";
import { InlineEditor } from "./InlineEditor";
import { codeEnter, codeOutdent, codeTab, editTypography, plainEditBox, plainScreenFontSize } from "./layout";
import { host, mountEachTest, renderInLocale } from "../../testing/mount";

const node = (id: string, type: string, props: Record<string, unknown>, extra: Partial<BoardNode> = {}): BoardNode =>
  ({ id, type, x: 100, y: 100, width: 200, height: 200, rotation: 0, zIndex: 500000, props, ...extra }) as BoardNode;

describe("typography and place", () => {
  it.each([
    // a sticky's automatic size is a tenth of its width, 12 … 28
    [node("s", "sticky", { fontSize: "auto" }, { width: 300 }), 28, "center"],
    [node("s", "sticky", {}, { width: 80 }), 12, "center"],
    [node("s", "sticky", { fontSize: 20, textAlign: "left" }), 20, "left"],
    [node("t", "text", { fontSize: "auto" }), 24, "left"],
    [node("h", "shape", { kind: "rect" }), 16, "center"],
    [node("c", "code", {}), 13, "left"],
    [node("f", "frame", { title: "F" }), 14, "left"],
  ])("%# %s edits at its own size and alignment", (n, size, align) => {
    const t = editTypography(n, "body");
    expect(t.fontSize).toBe(size);
    expect(t.textAlign).toBe(align);
  });

  it("a frame title edits at 16 px at every zoom, in a box 160 … 520 wide above the frame", () => {
    const frame = node("f", "frame", { title: "F" }, { width: 2000 });
    for (const zoom of [0.5, 2]) {
      const v = { x: 10, y: 20, zoom };
      expect(plainScreenFontSize(frame, editTypography(frame, "body"), zoom)).toBe(16);
      const box = plainEditBox(frame, "body", v);
      expect(box.width).toBe(520);
      expect(box.top).toBe(100 * zoom + 20 - 16 - 4);
    }
    expect(plainEditBox({ ...frame, width: 100 }, "body", { x: 0, y: 0, zoom: 0.5 }).width).toBe(160);
  });
});

describe("code keys", () => {
  it.each([
    // value, caret (or selection), key → value, caret
    ["ab", [1, 1], "tab", "a  b", 3],
    ["abcd", [1, 3], "tab", "a  d", 3],
    ["    x", [5, 5], "shiftTab", "  x", 3],
    ["a\n  b", [4, 4], "shiftTab", "a\nb", 2],
    ["a\n  b", [3, 3], "shiftTab", "a\nb", 2],
    ["    return x", [12, 12], "enter", "    return x\n    ", 17],
    ["\n  y", [0, 0], "enter", "\n\n  y", 1],
    ["\tif x", [5, 5], "enter", "\tif x\n\t", 7],
    ["ab", [0, 2], "enter", "\n", 1],
  ] as const)("%j at %j with %s", (value, [start, end], key, want, caret) => {
    const edit = key === "tab" ? codeTab(value, start, end) : key === "enter" ? codeEnter(value, start, end) : codeOutdent(value, start);
    expect(edit).toEqual({ value: want, caret });
  });

  it("Shift+Tab on a line with one leading space changes nothing", () => {
    expect(codeOutdent(" x", 2)).toBeNull();
  });
});

describe("the editor element", () => {
  mountEachTest();
  let editing: TextEditingHook;
  let editor: BoardEditor;

  function Harness() {
    editing = useTextEditing(editor);
    return <InlineEditor editor={editor} editing={editing} view={{ w: 800, h: 600 }} codeScrollY={0} onCodeScroll={() => {}} onCopyPlainText={() => {}} />;
  }
  const load = (nodes: BoardNode[], zoom = 1) => {
    editor = new BoardEditor();
    editor.load({ version: 1, nodes }, { ...defaultMeta(), viewport: { x: 0, y: 0, zoom } });
    renderInLocale(<Harness />);
  };
  const key = (el: Element, init: KeyboardEventInit) =>
    act(() => {
      el.dispatchEvent(new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init }));
    });

  it("lays a sticky's rich box over it at zoom 0.5, and Escape discards the typing", () => {
    load([node("sticky_1", "sticky", { text: "old" })], 0.5);
    act(() => editing.beginEdit("sticky_1"));
    const shell = host.querySelector<HTMLElement>(".nookpane-inline-edit-shell")!;
    const box = host.querySelector<HTMLElement>(".nookpane-inline-edit-rich")!;
    expect([shell.style.left, shell.style.width, shell.style.height]).toEqual(["50px", "100px", "100px"]);
    expect([box.style.width, box.style.height, box.style.transform]).toEqual(["200px", "200px", "scale(0.5)"]);
    expect(box.textContent).toBe("old");
    box.innerHTML = "typed";
    key(box, { key: "Escape" });
    expect(editing.editingId).toBeNull();
    expect(host.querySelector(".nookpane-inline-edit-rich")).toBeNull();
    expect(editor.getNode("sticky_1")!.props.text).toBe("old");
  });

  it("Escape in a code block keeps the typed code; leaving for the selection toolbar keeps the edit open", () => {
    const toolbar = document.createElement("button");
    toolbar.className = "nookpane-sel-toolbar";
    document.body.append(toolbar);
    load([node("code_1", "code", { text: "a" })]);
    act(() => editing.beginEdit("code_1"));
    const area = host.querySelector<HTMLTextAreaElement>("textarea.nookpane-code-edit-input")!;
    expect(host.querySelector("canvas.nookpane-code-edit-mirror")).not.toBeNull();
    act(() => editing.setEditDraft("a\n  b"));
    act(() => {
      area.focus();
      toolbar.focus();
    });
    expect(editing.editingId).toBe("code_1");
    // The caret moves with the change, so a key typed straight after lands after the inserted spaces.
    area.setSelectionRange(1, 1);
    key(area, { key: "Tab" });
    expect([area.value, area.selectionStart]).toEqual(["a  \n  b", 3]);
    key(area, { key: "Escape" });
    expect(editing.editingId).toBeNull();
    expect(editor.getNode("code_1")!.props.text).toBe("a  \n  b");
    toolbar.remove();
  });

  it("a paste keeps the pasted page's text and styles, nothing of its markup that could run", () => {
    load([node("sticky_1", "sticky", { text: "" })]);
    act(() => editing.beginEdit("sticky_1"));
    const box = host.querySelector<HTMLElement>(".nookpane-inline-edit-rich")!;
    const data = new DataTransfer();
    data.setData("text/html", '<img src=x onerror="window.__nookpanePasted=1"><b>bold</b><a href="javascript:alert(1)">link</a>');
    data.setData("text/plain", "boldlink");
    const paste = new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true });
    act(() => void box.dispatchEvent(paste));
    expect(paste.defaultPrevented).toBe(true);
    expect(box.querySelector("img, [onerror], a")).toBeNull();
    expect(box.textContent).toBe("boldlink");
    act(() => editing.commitEdit());
    expect(editor.getNode("sticky_1")!.props.runs).toEqual([{ text: "bold", bold: true }, { text: "link" }]);
  });

  it("a locked sticky opens read-only: typing, Enter and Delete are refused", () => {
    load([node("sticky_1", "sticky", { text: "keep" }, { locked: true })]);
    act(() => editing.beginEdit("sticky_1"));
    const box = host.querySelector<HTMLElement>(".nookpane-inline-edit-rich")!;
    expect(box.getAttribute("contenteditable")).toBe("false");
    expect(box.getAttribute("aria-readonly")).toBe("true");
    for (const k of ["x", "Enter", "Delete", "Backspace"]) {
      const e = new KeyboardEvent("keydown", { key: k, bubbles: true, cancelable: true });
      act(() => void box.dispatchEvent(e));
      expect(e.defaultPrevented, k).toBe(true);
    }
  });

  it("an answer's collapsed card shows only its header", () => {
    load([node("sticky_1", "sticky", { text: "body", aiRole: "answer", aiMeta: { summary: "Sum", bodyCollapsed: true } })]);
    act(() => editing.beginEdit("sticky_1"));
    expect(host.querySelector(".nookpane-answer-overlay-header")!.textContent).toBe("Sum");
    expect(host.querySelector(".nookpane-inline-edit-answer")).toBeNull();
  });
});
