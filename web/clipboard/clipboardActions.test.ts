import { beforeEach, describe, expect, it, vi } from "vitest";
import { BoardEditor, addSticky } from "../board";
import { createClipboardActions, pasteStatus } from "./clipboardActions";
import { copySelectionAdaptive, pasteAdaptive } from "./shellClipboard";

// The desktop clipboard as one text slot, as the host would hold it.
const desktop = vi.hoisted(() => ({ text: "", files: [] as string[], png: null as Uint8Array | null }));
vi.mock("./nativeClipboard", () => ({
  writeTextToClipboard: async (text: string) => void (desktop.text = text),
  getClipboardText: async () => desktop.text,
  getClipboardFiles: async () => desktop.files,
  getClipboardPng: async () => desktop.png,
  claimClipboardImage: async () => 1,
  submitClipboardPng: async () => {},
  cancelClipboardImage: async () => {},
}));

// Drawing a board's thumbnail needs a web view; the card itself is what these tests look at.
vi.mock("../canvas/media/nestedBoardThumb", async () => {
  const { addNestedBoard } = await import("../board");
  return { addNestedBoardWithThumb: async (editor: BoardEditor, path: string, x: number, y: number) => addNestedBoard(editor, x, y, path) };
});

function setup() {
  const editor = new BoardEditor();
  const status: (string | null)[] = [];
  const clipboard = createClipboardActions({
    editor,
    setStatus: (s) => status.push(s),
    setToast: () => {},
    getDoc: () => null,
    t: (key) => key,
  });
  return { editor, clipboard, status };
}

describe("desktop copy and paste", () => {
  beforeEach(() => Object.assign(desktop, { text: "", files: [], png: null }));

  it("pastes the board's own nodes, not a text node, after copying text in this window", async () => {
    const { editor, clipboard } = setup();
    const id = addSticky(editor, 0, 0, "hello");
    editor.setSelection([id]);
    copySelectionAdaptive(editor, clipboard);
    await vi.waitFor(() => expect(desktop.text).toBe("hello"));
    expect(await pasteAdaptive(editor, clipboard, { x: 500, y: 500 })).toBe("internal");
    expect(editor.getScene().nodes.map((n) => n.type)).toEqual(["sticky", "sticky"]);
  });

  it("pastes text from another program as a text node sized by its lines, centred on the point", async () => {
    const { editor, clipboard, status } = setup();
    desktop.text = "  abcdefghij \n";
    expect(await pasteAdaptive(editor, clipboard, { x: 100, y: 200 })).toBe("os");
    const [node] = editor.getScene().nodes;
    expect([node.type, node.props.text, node.x, node.y, node.width, node.height]).toEqual(["text", "abcdefghij", 20, 180, 160, 40]);
    expect(status).toContain("Pasted text");
    expect(editor.canUndo && (editor.undo(), editor.getScene().nodes.length)).toBe(0);
  });

  it("pasted files gather round the point and the status says what was placed", async () => {
    desktop.files = ["/b/plan.nook", "/f/a.txt", "/f/b.zip"];
    const { editor, clipboard, status } = setup();
    expect(await clipboard.handlePasteOsFiles({ x: 0, y: 0 })).toBe(true);
    const nodes = editor.getScene().nodes;
    expect(nodes.map((n) => n.type)).toEqual(["nestedBoard", "fileLink", "fileLink"]);
    expect(editor.getSelection()).toEqual(nodes.map((n) => n.id));
    const left = Math.min(...nodes.map((n) => n.x)), top = Math.min(...nodes.map((n) => n.y));
    const right = Math.max(...nodes.map((n) => n.x + n.width)), bottom = Math.max(...nodes.map((n) => n.y + n.height));
    expect([(left + right) / 2, (top + bottom) / 2]).toEqual([0, 0]);
    expect(status.at(-1)).toBe("Pasted 1 board(s), 2 file(s)");
  });

  it.each([
    [[2, 0, 1], "Pasted 2 image(s), 1 file(s)"],
    [[0, 3, 0], "Pasted 3 board(s)"],
    [[0, 0, 0], "Pasted "],
  ] as const)("status lines for %o", ([a, b, c], paste) => {
    expect(pasteStatus(a, b, c)).toBe(paste);
  });
});
