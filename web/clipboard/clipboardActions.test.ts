import { beforeEach, describe, expect, it, vi } from "vitest";
import { BoardEditor, addSticky } from "../board";
import { createClipboardActions } from "./clipboardActions";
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
});
