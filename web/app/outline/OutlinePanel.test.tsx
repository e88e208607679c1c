// @vitest-environment happy-dom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { BoardEditor } from "../../board";
import type { BoardNode } from "../../board/types";
import { LocaleProvider } from "../../settings/messages";
import { resetOverlaysForTests } from "../overlays";
import { OutlinePanel, type OutlinePanelProps } from "./OutlinePanel";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

function node(id: string, type: string, extra: Partial<BoardNode> = {}, props: Record<string, unknown> = {}): BoardNode {
  return { id, type, x: 0, y: 0, width: 100, height: 100, rotation: 0, zIndex: 0, props, ...extra };
}

let host: HTMLDivElement;
let root: Root;
let editor: BoardEditor;
let props: OutlinePanelProps;

function render(extra: Partial<OutlinePanelProps> = {}) {
  props = { ...props, ...extra, rev: editor.sceneRev, selectedIds: editor.getSelection() };
  act(() =>
    root.render(
      <LocaleProvider locale="en" onLocaleChange={() => {}}>
        <OutlinePanel {...props} />
      </LocaleProvider>,
    ),
  );
}

function load(nodes: BoardNode[]) {
  editor.load({ version: 1, nodes }, editor.getMeta());
  render();
}

const rowIds = () => [...document.querySelectorAll("[data-outline-row]")].map((r) => r.getAttribute("data-outline-row"));
const list = () => document.querySelector<HTMLElement>(".nookpane-outline-list")!;
const search = () => document.querySelector<HTMLInputElement>("[data-outline-search]")!;
const key = (target: EventTarget, k: string) =>
  act(() => {
    target.dispatchEvent(new KeyboardEvent("keydown", { key: k, bubbles: true, cancelable: true }));
  });
function type(text: string) {
  const field = search();
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
  act(() => {
    setter.call(field, text);
    field.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

beforeEach(() => {
  resetOverlaysForTests();
  host = document.createElement("div");
  document.body.appendChild(host);
  root = createRoot(host);
  editor = new BoardEditor();
  // The panel's own selections reach the shell as a new render, as the board shell does on each change.
  editor.subscribe(() => render());
  props = {
    editor,
    open: true,
    rev: 0,
    selectedIds: [],
    viewport: { x: 0, y: 0, zoom: 1 },
    viewSize: { w: 800, h: 600 },
    onClose: vi.fn(),
    onJump: vi.fn(),
    onSelect: vi.fn((id: string) => editor.setSelection([id])),
    searchFocusTick: 0,
  };
});

afterEach(() => {
  act(() => root.unmount());
  host.remove();
});

describe("OutlinePanel", () => {
  it("renders only the rows in view and ten beyond, and follows the scroll", () => {
    load(Array.from({ length: 200 }, (_, i) => node(`n${String(i).padStart(3, "0")}`, "sticky")));
    // The list is not measured here, so it counts as 420 px: 15 rows in view and 20 more.
    let ids = rowIds();
    expect([ids.length, ids[0], ids.at(-1)]).toEqual([35, "n000", "n034"]);
    act(() => {
      list().scrollTop = 100 * 28;
      list().dispatchEvent(new Event("scroll"));
    });
    ids = rowIds();
    expect([ids[0], ids.at(-1)]).toEqual(["n090", "n124"]);
    expect(document.querySelector<HTMLElement>('[data-outline-row="n090"]')!.style.top).toBe(`${90 * 28}px`);
    act(() => {
      list().scrollTop = 199 * 28;
      list().dispatchEvent(new Event("scroll"));
    });
    expect(rowIds().at(-1)).toBe("n199");
  });

  it("scrolls a selection made elsewhere into the middle third, and leaves one already there", () => {
    const matchMedia = vi.spyOn(window, "matchMedia").mockReturnValue({ matches: true } as MediaQueryList);
    load(Array.from({ length: 200 }, (_, i) => node(`n${String(i).padStart(3, "0")}`, "sticky", { y: i })));
    act(() => editor.setSelection(["n150"]));
    // Coming from above, the row's centre lands at two thirds of the 420 px list.
    expect(list().scrollTop).toBe(150 * 28 + 14 - 280);
    const settled = list().scrollTop;
    act(() => editor.setSelection(["n149"]));
    expect(list().scrollTop).toBe(settled);
    // Of several, the topmost node leads; going up it lands at one third.
    act(() => editor.setSelection(["n120", "n100"]));
    expect(list().scrollTop).toBe(100 * 28 + 14 - 140);
    matchMedia.mockRestore();
  });

  it("walks the rows with the arrow keys: Down from nothing takes the first, a group row selects its members", () => {
    load([node("a", "sticky"), node("g1", "shape", { groupId: "g" }), node("g2", "shape", { groupId: "g" }), node("b", "text")]);
    expect(rowIds()).toEqual(["a", "group:g", "g1", "g2", "b"]);
    key(list(), "ArrowDown");
    expect(editor.getSelection()).toEqual(["a"]);
    key(list(), "ArrowDown");
    expect(editor.getSelection()).toEqual(["g1", "g2"]);
    key(list(), "ArrowDown");
    expect(editor.getSelection()).toEqual(["g1"]);
    key(list(), "ArrowUp");
    key(list(), "ArrowUp");
    expect(editor.getSelection()).toEqual(["a"]);
    expect(props.onJump).toHaveBeenCalledTimes(5);
    // Left and Right are the list's, and do nothing.
    const outside = vi.fn();
    window.addEventListener("keydown", outside);
    key(list(), "ArrowRight");
    window.removeEventListener("keydown", outside);
    expect(outside).not.toHaveBeenCalled();
    expect(editor.getSelection()).toEqual(["a"]);
  });

  it("expands the list that hides a card selected elsewhere, and Enter on a row jumps to it", () => {
    load([
      node("board", "kanbanBoard", {}, { groupIds: ["list"] }),
      node("list", "kanbanGroup", {}, { cardIds: ["card"], parentId: "board" }),
      node("card", "kanbanCard", {}, { parentId: "list", summary: "the card" }),
    ]);
    act(() => (document.querySelector('[data-outline-row="list"] .nookpane-outline-chevron') as HTMLElement).click());
    expect(rowIds()).toEqual(["board", "list"]);
    act(() => editor.setSelection(["card"]));
    expect(rowIds()).toEqual(["board", "list", "card"]);
    const row = document.querySelector<HTMLElement>('[data-outline-row="card"]')!;
    expect(row.getAttribute("aria-selected")).toBe("true");
    act(() => row.focus());
    key(row, "Enter");
    expect(props.onJump).toHaveBeenCalledTimes(1);
  });

  it("takes Escape in order: the search text, then the type menu, then the panel", () => {
    load([node("a", "sticky", {}, { text: "alpha" }), node("b", "sticky", {}, { text: "beta" })]);
    render({ searchFocusTick: 1 });
    expect(document.activeElement).toBe(search());
    type("zzz");
    expect(document.querySelector(".nookpane-outline-empty")?.textContent).toBe("No objects match");
    key(search(), "Escape");
    expect(search().value).toBe("");
    act(() => document.querySelector<HTMLElement>('[data-outline-filter="type"]')!.click());
    expect(document.querySelector("[data-outline-type]")).not.toBeNull();
    key(search(), "Escape");
    expect(document.querySelector("[data-outline-type]")).toBeNull();
    expect(props.onClose).not.toHaveBeenCalled();
    key(search(), "Escape");
    expect(props.onClose).toHaveBeenCalledTimes(1);
  });

  it("filters by search, group number and type, and says why the list is empty", () => {
    load([
      node("s", "sticky", {}, { text: "Alpha note" }),
      node("c", "code", {}, { text: "x = 1" }),
      node("p", "shape", { groupId: "g1" }),
      node("q", "shape", { groupId: "g2" }, { text: "beta" }),
    ]);
    type("alpha");
    expect(rowIds()).toEqual(["s"]);
    expect(document.querySelector(".nookpane-sidebar-count")?.textContent).toBe("1 / 6");
    type("组2");
    expect(rowIds()).toEqual(["group:g2"]);
    type("");
    act(() => document.querySelector<HTMLElement>('[data-outline-filter="type"]')!.click());
    const sticky = document.querySelector<HTMLElement>('[data-outline-type="sticky"]')!;
    act(() => sticky.click());
    expect(rowIds()).toEqual(["s"]);
    act(() => {
      sticky.dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, cancelable: true }));
    });
    expect(sticky.getAttribute("aria-checked")).toBe("false");
    // Only stickies excluded: the code block, which the menu does not offer, shows again.
    expect(rowIds()).toEqual(["c", "group:g1", "p", "group:g2", "q"]);
    load([]);
    expect(document.querySelector(".nookpane-outline-empty")?.textContent).toBe("This board is empty");
  });

  it("selects ranges with Shift without scrolling, and a Ctrl-click on a group row takes its members out", () => {
    load([node("a", "sticky"), node("g1", "shape", { groupId: "g" }), node("g2", "shape", { groupId: "g" }), node("b", "text")]);
    const row = (id: string) => document.querySelector<HTMLElement>(`[data-outline-row="${id}"]`)!;
    const clickRow = (id: string, init: MouseEventInit = {}) =>
      act(() => {
        row(id).dispatchEvent(new MouseEvent("click", { bubbles: true, ...init }));
      });
    clickRow("a");
    expect(props.onSelect).toHaveBeenCalledWith("a");
    clickRow("b", { shiftKey: true });
    expect(editor.getSelection()).toEqual(["a", "g1", "g2", "b"]);
    clickRow("group:g", { ctrlKey: true });
    expect(editor.getSelection()).toEqual(["a", "b"]);
  });
});
