// @vitest-environment happy-dom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createActionRegistry, editorActions } from "../../actions";
import { BoardEditor } from "../../board";
import type { BoardNode } from "../../board/types";
import { LocaleProvider } from "../../settings/messages";
import { getActiveOverlay, resetOverlaysForTests } from "../overlays";
import { ContextMenu, type ContextMenuProps } from "./ContextMenu";
import type { ContextMenuState } from "./contextMenuEntries";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

function sticky(id: string, extra: Partial<BoardNode> = {}): BoardNode {
  return { id, type: "sticky", x: 0, y: 0, width: 100, height: 100, rotation: 0, zIndex: 0, props: { text: id }, ...extra };
}

let host: HTMLDivElement;
let root: Root;
let editor: BoardEditor;
let props: ContextMenuProps;

function render(state: ContextMenuState | null, extra: Partial<ContextMenuProps> = {}) {
  props = { ...props, ...extra, state };
  act(() =>
    root.render(
      <LocaleProvider locale="en" onLocaleChange={() => {}}>
        <ContextMenu {...props} />
      </LocaleProvider>,
    ),
  );
}

const menus = () => [...document.querySelectorAll(".nookpane-ctx-menu")];
const entry = (key: string) => document.querySelector<HTMLButtonElement>(`.nookpane-ctx-menu:not(.is-exiting) [data-ctx-entry="${key}"]`);
const click = (el: Element | null) => act(() => (el as HTMLElement).click());

beforeEach(() => {
  vi.useFakeTimers();
  resetOverlaysForTests();
  host = document.createElement("div");
  document.body.appendChild(host);
  root = createRoot(host);
  editor = new BoardEditor();
  editor.load({ version: 1, nodes: [sticky("a"), sticky("b", { locked: true })] }, editor.getMeta());
  const actions = createActionRegistry();
  actions.register(editorActions(editor));
  props = {
    editor,
    state: null,
    keymap: null,
    actions,
    onClose: vi.fn(() => render(null)),
    onRequestEdit: vi.fn(),
    onOpenLocalPath: vi.fn(),
    copyIncludeBackground: true,
    onCopyIncludeBackgroundChange: vi.fn((on: boolean) => render(props.state, { copyIncludeBackground: on })),
    onMarkSelection: vi.fn(),
    starred: false,
  };
});

afterEach(() => {
  act(() => root.unmount());
  host.remove();
  vi.useRealTimers();
});

describe("ContextMenu", () => {
  it("keeps one menu for the same place, and lets the old one exit when another opens", () => {
    editor.setSelection(["a"]);
    render({ x: 10, y: 20, nodeId: "a" });
    expect(menus()).toHaveLength(1);
    expect(document.querySelector(".nookpane-ctx-backdrop")).not.toBeNull();
    expect(getActiveOverlay()).toBe("context-menu");

    render({ x: 10.2, y: 19.8, nodeId: "a" });
    expect(menus().map((m) => m.className)).toEqual(["nookpane-ctx-menu"]);

    render({ x: 300, y: 200, nodeId: null, worldX: 0, worldY: 0 });
    expect(menus().map((m) => m.classList.contains("is-exiting"))).toEqual([true, false]);
    act(() => vi.advanceTimersByTime(139));
    expect(menus()).toHaveLength(2);
    act(() => vi.advanceTimersByTime(1));
    expect(menus()).toHaveLength(1);

    render(null);
    expect(menus()[0].classList.contains("is-exiting")).toBe(true);
    expect(document.querySelector(".nookpane-ctx-backdrop")).toBeNull();
    act(() => vi.advanceTimersByTime(140));
    expect(menus()).toHaveLength(0);
  });

  it("runs Delete from the action registry and closes", () => {
    editor.setSelection(["a"]);
    render({ x: 10, y: 20, nodeId: "a" });
    expect(entry("ctx.delete")?.textContent).toBe("DeleteDel");
    click(entry("ctx.delete"));
    expect(editor.getNode("a")).toBeUndefined();
    expect(props.onClose).toHaveBeenCalledTimes(1);
  });

  it("shows the node menu for a locked target without Edit, and unlocks it", () => {
    editor.setSelection(["b"]);
    render({ x: 10, y: 20, nodeId: "b" });
    expect(entry("ctx.edit")).toBeNull();
    expect(entry("ctx.lock")).toBeNull();
    click(entry("ctx.unlock"));
    expect(editor.getNode("b")?.locked).toBeFalsy();
  });

  it("shows the canvas menu on an empty spot with nothing selected, and sets the background", () => {
    render({ x: 10, y: 20, nodeId: null, worldX: 5, worldY: 6 });
    expect(document.querySelector(".nookpane-ctx-menu")?.getAttribute("data-ctx-menu")).toBe("canvas");
    // Nothing to undo yet: the entry is there but greyed.
    expect(entry("ctx.undo")?.disabled).toBe(true);
    click(entry("bg.dots"));
    expect(editor.getBackground()).toBe("dots");
    expect(props.onClose).toHaveBeenCalled();
    render({ x: 10, y: 20, nodeId: null, worldX: 500, worldY: 600 });
    click(entry("ctx.createKanban"));
    const board = editor.getScene().nodes.find((n) => n.type === "kanbanBoard");
    expect([board?.x, board?.y]).toEqual([500, 600]);
  });

  it("keeps the menu open while the background flag is flipped; the copy then uses it", () => {
    const onCopyAsImage = vi.fn();
    editor.setSelection(["a"]);
    render({ x: 10, y: 20, nodeId: "a" }, { onCopyAsImage });
    click(entry("ctx.copyImage"));
    const flag = () => document.querySelector('[data-ctx-entry="ctx.includeBackground"]');
    expect(flag()?.textContent).toBe("✓ Include background");
    click(flag());
    expect(props.onClose).not.toHaveBeenCalled();
    expect(flag()?.textContent).toBe("Include background");
    click(document.querySelector('[data-ctx-scale="2"]'));
    expect(onCopyAsImage).toHaveBeenCalledWith(2, false);
    expect(props.onClose).toHaveBeenCalledTimes(1);
  });

  it("closes on a press outside it, but not on a right press or a press inside", () => {
    editor.setSelection(["a"]);
    render({ x: 10, y: 20, nodeId: "a" });
    const press = (target: EventTarget, button: number) =>
      act(() => {
        target.dispatchEvent(new PointerEvent("pointerdown", { button, bubbles: true }));
      });
    press(document.body, 2);
    press(menus()[0], 0);
    expect(props.onClose).not.toHaveBeenCalled();
    press(document.body, 0);
    expect(props.onClose).toHaveBeenCalledTimes(1);
  });
});
