// @vitest-environment happy-dom
import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { LocaleProvider } from "../../settings/messages";
import { journalScene } from "../../canvas/sceneJournal";
import { getActiveOverlay, openOverlay, resetOverlaysForTests } from "../overlays";
import { FloatingChromeBoundary } from "./FloatingChromeBoundary";
import { KanbanListQuickAddLayer, quickAddNodes } from "./KanbanQuickAdd";
import { SelectionToolbar, type SelectionToolbarProps } from "./SelectionToolbar";
import { editorWith, node } from "./testBoard";
import { host, mountEachTest, root } from "../../testing/mount";

// Registered before the mount, so it runs after the unmount.
afterEach(() => resetOverlaysForTests());
mountEachTest();

const rect = { x: 300, y: 300, w: 200, h: 100 };

function board() {
  return editorWith([
    node("s1", "sticky", { fill: "#FFF9B1", fillSlot: "swatch:Light Yellow", text: "a" }),
    node("s2", "sticky", { fill: "#FFF9B1", fillSlot: "swatch:Light Yellow" }, { locked: true }),
    node("sh", "shape", { fill: "#ffffff", kind: "rect", href: "https://old.example" }),
    node("pdf", "pdf", { srcPath: "/a.pdf" }),
  ]);
}

function show(editor: ReturnType<typeof board>, over: Partial<SelectionToolbarProps> = {}) {
  act(() =>
    root.render(
      <LocaleProvider locale="en" onLocaleChange={() => {}}>
        <SelectionToolbar editor={editor} screenRect={rect} editingId={null} dimmed={false} leftInset={0} starred={false} onToggleStar={() => {}} {...over} />
      </LocaleProvider>,
    ),
  );
}

const click = (el: Element | null) => act(() => (el as HTMLElement).click());
const button = (title: string) => host.querySelector(`button[title="${title}"]`);

describe("selection toolbar", () => {
  it("picks a fill for the unlocked sticky of two, in one undo step", () => {
    const e = board();
    e.setSelection(["s1", "s2"]);
    show(e);
    click(button("Fill color"));
    click(host.querySelector('.nookpane-swatch[title="Red"]'));
    expect(e.getNode("s1")!.props.fillSlot).toBe("swatch:Red");
    expect(e.getNode("s2")!.props.fillSlot).toBe("swatch:Light Yellow");
    e.undo();
    expect(e.getNode("s1")!.props.fillSlot).toBe("swatch:Light Yellow");
  });

  it("an opacity slider dragged through several values leaves one undo step", () => {
    const e = board();
    e.setSelection(["s1"]);
    show(e);
    click(button("Fill color"));
    const slider = () => host.querySelector<HTMLInputElement>('.nookpane-color-alpha input[type="range"]')!;
    act(() => void slider().dispatchEvent(new PointerEvent("pointerdown", { bubbles: true })));
    for (const v of ["80", "60", "40"]) {
      act(() => {
        Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(slider(), v);
        slider().dispatchEvent(new Event("input", { bubbles: true }));
      });
    }
    act(() => void window.dispatchEvent(new PointerEvent("pointerup")));
    expect(e.getNode("s1")!.props.opacity).toBe(0.4);
    e.undo();
    expect(e.getNode("s1")!.props.opacity).toBeUndefined();
    expect(e.canUndo).toBe(false);
  });

  it("an emoji picked while the note is not edited goes to the end of its text, in its last run's style", () => {
    const e = editorWith([node("s", "sticky", { text: "ab", runs: [{ text: "a" }, { text: "b", bold: true }] })]);
    e.setSelection(["s"]);
    show(e as never);
    click(button("Add emoji"));
    click(host.querySelector(".nookpane-emoji-cell"));
    const p = e.getNode("s")!.props;
    expect(p.text).toBe("ab😀");
    expect(p.runs).toEqual([{ text: "a" }, { text: "b😀", bold: true }]);
    expect(host.querySelector(".nookpane-emoji-flyout")).toBeNull();
  });

  it("a mixed selection shows only the common buttons and publishes the groups both kinds have", () => {
    const e = board();
    e.setSelection(["s1", "sh", "pdf"]);
    show(e);
    const bar = host.querySelector(".nookpane-sel-toolbar")!;
    expect(bar.getAttribute("data-nookpane-toolbar-groups")).toBe("arrange,common");
    expect(button("Fill color")).toBeNull();
    expect(button("Create frame around the selection")).not.toBeNull();
  });

  it("locks a partly locked selection, and unlocks one that is all locked", () => {
    const e = board();
    e.setSelection(["s1", "s2"]);
    show(e);
    click(host.querySelectorAll('button[title="Lock"]')[0]);
    expect([e.getNode("s1")!.locked, e.getNode("s2")!.locked]).toEqual([true, true]);
    act(() => e.emit());
    click(host.querySelectorAll('button[title="Lock"]')[0]);
    expect([e.getNode("s1")!.locked, e.getNode("s2")!.locked]).toEqual([false, false]);
  });

  it("saves a link, closes the form when the selection changes, and gives way to another overlay", () => {
    const e = board();
    e.setSelection(["sh"]);
    show(e);
    click(button("Insert link"));
    const input = host.querySelector<HTMLInputElement>(".nookpane-link-flyout input")!;
    expect(input.value).toBe("https://old.example");
    expect(getActiveOverlay()).toBe("selection-panel");
    act(() => openOverlay("settings", () => {}));
    expect(host.querySelector(".nookpane-link-flyout")).toBeNull();

    click(button("Insert link"));
    act(() => e.setSelection(["s1"]));
    show(e);
    expect(host.querySelector(".nookpane-link-flyout")).toBeNull();
    expect(e.getNode("sh")!.props.href).toBe("https://old.example");
  });

  it("opens a toolbar link through the given opener only as a cleaned address", () => {
    const e = board();
    e.setSelection(["sh"]);
    const onOpenLink = vi.fn();
    show(e, { onOpenLink });
    click(button("Insert link"));
    const input = host.querySelector<HTMLInputElement>(".nookpane-link-flyout input")!;
    act(() => {
      const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
      set.call(input, "www.example.com");
      input.dispatchEvent(new Event("input", { bubbles: true }));
    });
    click([...host.querySelectorAll(".nookpane-link-flyout button")].find((b) => b.textContent === "Open")!);
    expect(onOpenLink).toHaveBeenCalledWith("https://www.example.com");
  });

  it("the more button asks for the context menu below itself for the node", () => {
    const e = board();
    e.setSelection(["sh"]);
    const onOpenContextMenu = vi.fn();
    show(e, { onOpenContextMenu });
    click(button("More"));
    expect(onOpenContextMenu).toHaveBeenCalledWith(expect.objectContaining({ nodeId: "sh" }));
  });
});

describe("floating chrome boundary", () => {
  function Boom(): never {
    throw new Error("boom");
  }

  it("hides a failing bar with a message and tries again once its key changes", () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const render = (key: string, fail: boolean) =>
      act(() =>
        root.render(
          <FloatingChromeBoundary label="selection toolbar" resetKey={key}>
            {fail ? <Boom /> : <span className="ok" />}
          </FloatingChromeBoundary>,
        ),
      );
    render("a", true);
    expect(host.innerHTML).toBe("");
    expect(error.mock.calls.some((c) => String(c[0]).includes("[nookpane] floating chrome crashed (selection toolbar)"))).toBe(true);
    render("a", false);
    expect(host.querySelector(".ok")).toBeNull();
    render("b", false);
    expect(host.querySelector(".ok")).not.toBeNull();
    error.mockRestore();
  });
});

describe("kanban quick-add", () => {
  const list = (id: string, x: number) => node(id, "kanbanGroup", { title: "List", cardIds: [], widthCells: 8 }, { x, y: 0, width: 320, height: 200, zIndex: 1 });

  it("adds a card without selecting it, and steps aside where another node covers the badge", () => {
    const e = editorWith([list("l1", 0), list("l2", 400), node("cover", "sticky", {}, { x: 600, y: 0, width: 100, height: 100, zIndex: 5 })]);
    act(() =>
      root.render(
        <LocaleProvider locale="en" onLocaleChange={() => {}}>
          <KanbanListQuickAddLayer editor={e} dimmed={false} />
        </LocaleProvider>,
      ),
    );
    const hit = (id: string) => host.querySelector<HTMLButtonElement>(`[data-group-id="${id}"]`)!;
    expect(hit("l1").style.visibility).toBe("visible");
    expect(hit("l2").style.visibility).toBe("hidden");
    click(hit("l1"));
    const cards = e.getScene().nodes.filter((n) => n.type === "kanbanCard");
    expect(cards.map((c) => c.props.parentId)).toEqual(["l1"]);
    expect(e.getSelection()).toEqual([]);
  });

  it("keeps each kind's sorted badges over pans and changes to other nodes, and follows changes to its own", () => {
    const board = node("b1", "kanbanBoard", { title: "Board", groupIds: [] }, { x: 0, y: 400, width: 600, height: 300, zIndex: 0 });
    const e = editorWith([{ ...list("l1", 0), zIndex: 3 }, board, { ...list("l2", 400), zIndex: 2 }, node("s", "sticky", {})]);
    const stop = journalScene(e);
    const lists = () => quickAddNodes(e, "kanbanGroup");
    const ids = () => [lists(), quickAddNodes(e, "kanbanBoard")].map((nodes) => nodes.map((n) => n.id));
    expect(ids()).toEqual([["l2", "l1"], ["b1"]]);
    const first = lists();
    e.setViewport({ x: 50, y: 20, zoom: 2 });
    e.commit((_d, t) => void (t.node("s")!.x = 90));
    expect(lists()).toBe(first);
    e.commit((d) => void d.nodes.push(list("l3", 800)));
    expect(ids()).toEqual([["l3", "l2", "l1"], ["b1"]]);
    e.commit((_d, t) => void (t.node("l3")!.zIndex = 999999));
    expect(ids()).toEqual([["l2", "l1", "l3"], ["b1"]]);
    stop();
  });
});

describe("image scale field", () => {
  const typeInto = (input: HTMLInputElement, text: string) =>
    act(() => {
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(input, text);
      input.dispatchEvent(new Event("input", { bubbles: true }));
    });
  const key = (input: HTMLInputElement, k: string) => act(() => void input.dispatchEvent(new KeyboardEvent("keydown", { key: k, bubbles: true })));

  const nextFrame = () => act(async () => void (await new Promise((r) => requestAnimationFrame(r))));

  it("Enter applies once though the field then loses the focus; Escape applies nothing", async () => {
    const e = editorWith([node("i", "image", { pixelWidth: 1000, pixelHeight: 500 }, { x: 100, y: 100, width: 250, height: 125 })]);
    e.setSelection(["i"]);
    show(e as never);
    const field = () => host.querySelector<HTMLInputElement>(".nookpane-img-scale-num")!;
    expect(field().value).toBe("25");
    act(() => field().focus());
    typeInto(field(), "200");
    key(field(), "Enter");
    act(() => field().blur());
    expect([e.getNode("i")!.width, e.getNode("i")!.height]).toEqual([2000, 1000]);
    e.undo();
    expect(e.getNode("i")!.width).toBe(250);
    expect(e.canUndo).toBe(false);

    await nextFrame();
    act(() => field().focus());
    typeInto(field(), "50");
    key(field(), "Escape");
    act(() => field().blur());
    expect(e.getNode("i")!.width).toBe(250);
    expect(field().value).toBe("25");
  });
});
