// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from "vitest";
import { BoardEditor } from "../../board/editor/BoardEditor";
import { defaultMeta } from "../../board/model";
import { addText } from "../../board/ops/create";
import type { BoardNode } from "../../board/types";
import { fitSize } from "./fitText";
import { createTextEditing } from "./textEditing";
import { sanitizeRichHtml, selectionOffsets, selectOffsets } from "./richDom";

const node = (id: string, type: string, props: Record<string, unknown>, extra: Partial<BoardNode> = {}): BoardNode =>
  ({ id, type, x: 0, y: 0, width: 200, height: 200, rotation: 0, zIndex: 500000, props, ...extra }) as BoardNode;

const detachers: (() => void)[] = [];
afterEach(() => {
  while (detachers.length) detachers.pop()!();
  document.body.innerHTML = "";
});

function setup(nodes: BoardNode[] = []) {
  const editor = new BoardEditor();
  editor.load({ version: 1, nodes }, defaultMeta());
  const frames: (() => void)[] = [];
  const editing = createTextEditing(editor, (fn) => frames.push(fn));
  detachers.push(editing.attach());
  /** Mounts the rich box as the in-place editor does and types into it. */
  const mount = () => {
    const el = document.createElement("div");
    el.contentEditable = "true";
    document.body.append(el);
    editing.editRichRef(el);
    return el;
  };
  const type = (el: HTMLElement, html: string) => {
    el.innerHTML = html;
    editing.setEditHtml(el.innerHTML);
    editing.pushEditingText();
  };
  const undoDepth = () => editor.snapshotUndoState().undo.length;
  return { editor, editing, mount, type, undoDepth, frames };
}

describe("fitSize", () => {
  it.each([
    // natural width, natural height → size: whole cells of 32, 192 … 480 wide, at least 32 high
    [10, 10, 192, 32],
    [191, 30, 224, 32],
    [222, 31, 224, 64],
    [1000, 95, 480, 128],
  ])("content %s × %s fits %s × %s", (w, h, width, height) => {
    expect(fitSize(w, h)).toEqual({ width, height });
  });
});

describe("editing a text node", () => {
  it("deletes a new text node left empty, also when cancelled", () => {
    const { editor, editing, mount } = setup();
    const id = addText(editor, 10, 10);
    editing.beginEdit(id);
    mount();
    editing.commitEdit();
    expect(editor.getNode(id)).toBeUndefined();
    expect(editing.getState().editingId).toBeNull();

    const other = addText(editor, 10, 10);
    editing.beginEdit(other);
    mount();
    editing.cancelEdit();
    expect(editor.getNode(other)).toBeUndefined();
  });

  it("typing and committing is one undo step, and undo removes all of the typing", () => {
    const { editor, editing, mount, type, undoDepth } = setup();
    const id = addText(editor, 10, 10);
    const before = undoDepth();
    editing.beginEdit(id);
    const el = mount();
    type(el, "he");
    type(el, "hello");
    type(el, "hello<br>world");
    expect(editor.getNode(id)!.props.text).toBe("hello\nworld");
    editing.commitEdit();
    expect(undoDepth()).toBe(before + 1);
    expect(editor.getNode(id)!.props.text).toBe("hello\nworld");
    editor.undo();
    expect(editor.getNode(id)!.props.text).toBe("");
  });

  it("Escape after typing takes the typing back and deletes the node it leaves empty", () => {
    const { editor, editing, mount, type, undoDepth } = setup();
    const id = addText(editor, 10, 10);
    const before = undoDepth();
    editing.beginEdit(id);
    type(mount(), "draft");
    editing.cancelEdit();
    expect(editor.getNode(id)).toBeUndefined();
    // The typing left nothing to undo; only the deletion is a step of its own.
    expect(undoDepth()).toBe(before + 1);
  });

  it("opens with the node's runs, caret at the end, and keeps a node with text as one undo step", () => {
    const { editor, editing, mount, undoDepth } = setup([node("text_1", "text", { text: "ab", runs: [{ text: "a", bold: true }, { text: "b" }] })]);
    editing.beginEdit("text_1");
    const el = mount();
    expect(el.innerHTML).toContain("font-weight:700");
    expect(document.activeElement).toBe(el);
    expect(selectionOffsets(el)).toEqual({ start: 2, end: 2 });
    el.innerHTML += "c";
    editing.commitEdit();
    expect(editor.getNode("text_1")!.props.text).toBe("abc");
    expect(undoDepth()).toBe(1);
  });
});

describe("an edit that changes nothing", () => {
  it.each([
    ["a sticky with plain text", node("s", "sticky", { text: "a\nb" })],
    ["a sticky with styled runs", node("s", "sticky", { text: "ab", runs: [{ text: "a", bold: true }, { text: "b", color: "#ff0000" }] })],
    ["a coloured text node", node("s", "text", { text: "ab", color: "#123456" })],
  ])("leaves no undo step: %s", (_name, n) => {
    const { editor, editing, mount, undoDepth } = setup([n]);
    editing.beginEdit("s");
    mount();
    editing.commitEdit();
    expect(undoDepth()).toBe(0);
    expect(editor.getNode("s")!.props).toEqual(n.props);
  });
});

describe("editing other kinds", () => {
  it("writes each kind's draft to its own property in one undo step, and Escape writes nothing", () => {
    const cases: [BoardNode, string, string?][] = [
      [node("sticky_1", "sticky", { text: "old" }), "text"],
      [node("frame_1", "frame", { title: "old" }), "title"],
      [node("connector_1", "connector", { label: "old" }), "label"],
      [node("shape_1", "shape", { kind: "rect", text: "old" }), "text"],
      [node("code_1", "code", { text: "old" }), "text"],
      [node("kanbanCard_1", "kanbanCard", { summary: "s", body: "old" }), "body"],
      [node("kanbanCard_2", "kanbanCard", { summary: "old", body: "b" }), "summary", "summary"],
    ];
    for (const [n, key, field] of cases) {
      const { editor, editing, mount, undoDepth } = setup([n]);
      editing.beginEdit(n.id, field as "summary" | undefined);
      expect(editing.getState().editingId).toBe(n.id);
      if (n.type === "sticky") mount().innerHTML = "new";
      else {
        expect(editing.getState().editDraft).toBe("old");
        editing.setEditDraft("new");
      }
      editing.cancelEdit();
      expect(editor.getNode(n.id)!.props[key], n.id).toBe("old");
      editing.beginEdit(n.id, field as "summary" | undefined);
      if (n.type === "sticky") mount().innerHTML = "new";
      else editing.setEditDraft("new");
      editing.commitEdit();
      expect(editor.getNode(n.id)!.props[key], n.id).toBe("new");
      expect(undoDepth(), n.id).toBe(1);
    }
  });

  it("opens locked notes read-only and writes nothing; locked frames and answers being revealed do not open", () => {
    const { editor, editing, mount } = setup([
      node("sticky_1", "sticky", { text: "keep" }, { locked: true }),
      node("frame_1", "frame", { title: "F" }, { locked: true }),
      node("sticky_2", "sticky", { text: "…", aiRole: "answer", aiMeta: { revealing: true } }),
    ]);
    editing.beginEdit("frame_1");
    editing.beginEdit("sticky_2");
    expect(editing.getState().editingId).toBeNull();
    editing.beginEdit("sticky_1");
    expect(editing.getState()).toMatchObject({ editingId: "sticky_1", editReadOnly: true });
    mount().innerHTML = "changed";
    editing.commitEdit();
    expect(editor.getNode("sticky_1")!.props.text).toBe("keep");
    expect(editor.snapshotUndoState().undo.length).toBe(0);
  });

  it("a sticky emptied in the editor keeps no stray line break", () => {
    const { editor, editing, mount } = setup([node("sticky_1", "sticky", { text: "x" })]);
    editing.beginEdit("sticky_1");
    mount().innerHTML = "<br>";
    editing.commitEdit();
    expect(editor.getNode("sticky_1")!.props).toMatchObject({ text: "", runs: [] });
  });

  it("expands a collapsed card to edit its body", () => {
    const { editor, editing } = setup([node("kanbanCard_1", "kanbanCard", { summary: "s", body: "b", collapsed: true })]);
    editing.beginEdit("kanbanCard_1");
    expect(editor.getNode("kanbanCard_1")!.props.collapsed).toBe(false);
  });

  it("ends the edit when its node is undone away", () => {
    const { editor, editing } = setup();
    const id = addText(editor, 0, 0, "x");
    editing.beginEdit(id);
    editor.undo();
    expect(editing.getState().editingId).toBeNull();
  });
});

describe("rich text while editing", () => {
  it("bold with nothing selected makes the whole text bold; with a selection only that range", () => {
    const { editor, editing, mount, frames } = setup([node("sticky_1", "sticky", { text: "abcd" })]);
    editing.beginEdit("sticky_1");
    const el = mount();
    el.blur();
    document.getSelection()!.removeAllRanges();
    editing.handleToggleRichBool("sticky_1", "bold");
    editing.commitEdit();
    expect(editor.getNode("sticky_1")!.props.runs).toEqual([{ text: "abcd", bold: true }]);

    editing.beginEdit("sticky_1");
    const again = mount();
    selectOffsets(again, { start: 1, end: 3 });
    editing.handleToggleRichBool("sticky_1", "bold");
    frames.forEach((f) => f());
    expect(selectionOffsets(again)).toEqual({ start: 1, end: 3 });
    editing.commitEdit();
    expect(editor.getNode("sticky_1")!.props.runs).toEqual([{ text: "a", bold: true }, { text: "bc" }, { text: "d", bold: true }]);
  });
});

describe("markup that reaches the rich editor", () => {
  it("keeps text, styles and allowed links and drops everything that could run or load", () => {
    const html = sanitizeRichHtml(
      '<img src=x onerror="window.__hit=1">a<script>window.__hit=2</script><b onclick="x">b</b>' +
        '<span style="color:red;background-image:url(https://x/);font-weight:700;font-family:url(x)" class="c">c</span>' +
        '<span style="color:expression(alert(1));font-size:12px">s</span>' +
        '<a href="java\tscript:alert(1)">d</a><a href="https://ok.example/" target="_blank">e</a>' +
        '<iframe srcdoc="<script>1</script>"></iframe><svg><a href="javascript:1">f</a></svg><font color=red>g</font>',
    );
    expect(html).toBe('a<b>b</b><span style="color:red;font-weight:700">c</span><span style="font-size:12px">s</span><a>d</a><a href="https://ok.example/">e</a>g');
  });

  it("an image with an error handler in a board's text or an answer stays inert in the editor", async () => {
    const hostile = '<img src="x" onerror="window.__nookpaneHit=1">';
    const { editing, mount } = setup([
      node("sticky_1", "sticky", { text: hostile }),
      node("text_1", "text", { text: hostile, aiRole: "answer", aiMeta: {} }),
      node("text_2", "text", { text: "x", runs: [{ text: "x", color: `red"><img src=x onerror="window.__nookpaneHit=2` }] }),
    ]);
    for (const id of ["sticky_1", "text_1", "text_2"]) {
      editing.beginEdit(id);
      const el = mount();
      expect(el.querySelector("img"), id).toBeNull();
      expect(el.querySelector("[onerror]"), id).toBeNull();
      editing.cancelEdit();
    }
    await new Promise((r) => setTimeout(r, 20));
    expect((window as { __nookpaneHit?: number }).__nookpaneHit).toBeUndefined();
  });
});
