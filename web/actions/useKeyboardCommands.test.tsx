// @vitest-environment happy-dom
import { act } from "react";
import { createRoot } from "react-dom/client";
import { beforeEach, describe, expect, it } from "vitest";
import { BoardEditor } from "../board";
import { resetKeymapStoreForTests, setShortcutBinding } from "../settings/keymapStore";
import { createActionRegistry } from "./registry";
import { useKeyboardCommands, type KeyboardCommandsHost } from "./useKeyboardCommands";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

beforeEach(() => {
  localStorage.clear();
  resetKeymapStoreForTests();
});

describe("useKeyboardCommands", () => {
  it("runs window keys through the shell's actions, follows keymap changes and lets go on unmount", () => {
    const actions = createActionRegistry();
    const tools: string[] = [];
    const noop = () => {};
    const host = {
      editor: new BoardEditor(),
      editingId: null,
      tool: "select",
      size: { w: 800, h: 600 },
      actions,
      setTool: (t: unknown) => tools.push(String(t)),
      t: (k: string) => k,
    } as unknown as KeyboardCommandsHost;
    for (const name of ["setShapeKind", "setShapesOpen", "setStickyOpen", "setPenOpen", "setFramesOpen", "beginEdit", "cancelEdit",
      "flushAndSave", "flushAndSaveAs", "copySelectionAdaptive", "cutSelectionAdaptive", "handlePaste", "focusSelection",
      "openLocalPath", "pickImage", "pickVideo", "onToggleSidebar", "onFindText"]) (host as unknown as Record<string, unknown>)[name] = noop;
    function Shell() {
      useKeyboardCommands(host);
      return null;
    }
    const el = document.createElement("div");
    const root = createRoot(el);
    act(() => root.render(<Shell />));
    const press = (key: string) => window.dispatchEvent(new KeyboardEvent("keydown", { key, code: `Key${key.toUpperCase()}`, cancelable: true }));
    press("h");
    expect(actions.enabled("tool.hand")).toBe(true);
    setShortcutBinding("tool.hand", { key: "k" });
    press("h");
    press("k");
    act(() => root.unmount());
    press("k");
    expect(tools).toEqual(["hand", "hand"]);
    expect(actions.get("tool.hand")).toBeUndefined();
  });
});
