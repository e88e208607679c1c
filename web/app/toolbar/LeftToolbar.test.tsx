// @vitest-environment happy-dom
import { act, useState } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { BoardEditor, PALETTES } from "../../board";
import { DRAWING_PRESETS_KEY } from "../../settings/drawingPresets";
import { LocaleProvider } from "../../settings/messages";
import { getActiveOverlay, resetOverlaysForTests } from "../overlays";
import { addKanbanAtCentre, addWebRemote, INVALID_WEB_ADDRESS, localWebTitle } from "./insertions";
import { LeftToolbar } from "./LeftToolbar";
import { useToolbarState } from "./useToolbarState";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const palette = PALETTES.light.content;

/** The toolbar with the board shell's state around it, as the shell wires it. */
function Harness(props: { onWeb: (address: string) => void; onSnapshot: (s: { tool: string; creation: unknown }) => void }) {
  const [tool, setTool] = useState("select");
  const s = useToolbarState(tool, palette);
  props.onSnapshot({ tool, creation: s.creation });
  return (
    <LeftToolbar tool={tool} stickyFill={s.stickyFill} shapeKind={s.shapeKind} framePreset={s.framePreset}
      drawingPresets={s.drawingPresets} palette={palette} stickyOpen={s.stickyOpen} shapesOpen={s.shapesOpen}
      penOpen={s.penOpen} framesOpen={s.framesOpen} onToolChange={setTool} onStickyFillChange={s.setStickyFill}
      onShapeKindChange={s.setShapeKind} onFramePresetChange={s.setFramePreset} onStickyOpenChange={s.setStickyOpen}
      onShapesOpenChange={s.setShapesOpen} onPenOpenChange={s.setPenOpen} onFramesOpenChange={s.setFramesOpen}
      onDrawingPresetsChange={s.onDrawingPresetsChange} onAddWebRemote={props.onWeb} />
  );
}

describe("LeftToolbar", () => {
  let host: HTMLDivElement;
  let root: Root;
  let state: { tool: string; creation: any };
  const onWeb = vi.fn();
  beforeEach(() => {
    localStorage.clear();
    resetOverlaysForTests();
    host = document.createElement("div");
    document.body.appendChild(host);
    root = createRoot(host);
    act(() =>
      root.render(
        <LocaleProvider locale="en" onLocaleChange={() => {}}>
          <Harness onWeb={onWeb} onSnapshot={(s) => (state = s)} />
        </LocaleProvider>,
      ),
    );
  });
  afterEach(() => {
    act(() => root.unmount());
    host.remove();
    onWeb.mockReset();
  });

  const q = <T extends Element = HTMLElement>(sel: string) => host.querySelector(sel) as T | null;
  const click = (el: Element | null) => act(() => (el as HTMLElement).click());
  const toolButton = (id: string) => q(`[data-tool-button="${id}"]`);
  const typeInto = (input: HTMLInputElement, value: string) =>
    act(() => {
      const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
      setter.call(input, value);
      input.dispatchEvent(new Event("input", { bubbles: true }));
    });

  it("picks a sticky colour with its slot, a shape kind and a frame preset for the next node", () => {
    click(toolButton("sticky"));
    expect(getActiveOverlay()).toBe("left:sticky");
    click(q('.nookpane-sticky-palette [aria-label="Blue"]'));
    expect(q(".nookpane-sticky-palette")).toBeNull();
    click(toolButton("shapes"));
    click(q('[data-shape="diamond"]'));
    expect(state.tool).toBe("shape");
    expect(toolButton("shapes")!.textContent).toBe("Diamond");
    click(toolButton("frame"));
    click(q('[data-frame="a4"]'));
    expect(state.tool).toBe("frame");
    const blue = palette.stickySwatches.find((s) => s.name === "Blue")!.hex;
    expect(state.creation).toMatchObject({ stickyFill: blue, stickyFillSlot: "swatch:Blue", shapeKind: "diamond", framePreset: "a4" });
  });

  it("edits a preset's width by double click, clamping what is typed, and stores it", () => {
    click(toolButton("pen"));
    expect(state.tool).toBe("pen");
    const second = q('.nookpane-pen-preset[data-preset="1"]')!;
    act(() => second.dispatchEvent(new MouseEvent("dblclick", { bubbles: true })));
    const field = q<HTMLInputElement>(".nookpane-pen-width")!;
    const stored: number[] = [];
    for (const text of ["0", "100", "", "abc"]) {
      typeInto(field, text);
      stored.push(JSON.parse(localStorage.getItem(DRAWING_PRESETS_KEY)!).pen[1].width);
    }
    expect(stored).toEqual([1, 64, 1, 1]);
    expect(state.creation.inkBrush).toMatchObject({ strokeWidth: 1, strokeSlot: "role:pen:1" });
  });

  it("hides the presets for the erasers and shows the highlighter's with the highlighter", () => {
    click(toolButton("pen"));
    click(q('[data-mode="eraser"]'));
    expect(q(".nookpane-pen-presets")).toBeNull();
    expect(toolButton("pen")!.textContent).toBe("Eraser");
    click(q('[data-mode="highlighter"]'));
    expect(q(".nookpane-pen-presets-title")!.textContent).toBe("Highlighter presets");
    click(q('.nookpane-pen-preset[data-preset="2"]'));
    expect(state.creation.inkBrush).toMatchObject({ opacity: 0.4, strokeWidth: 22, strokeSlot: "role:highlighter:2" });
  });

  it("closes every flyout on a press outside the toolbar, not on one inside it", () => {
    click(toolButton("web"));
    click(toolButton("sticky"));
    expect(q(".nookpane-sticky-palette")).not.toBeNull();
    act(() => q(".nookpane-web-menu input")!.dispatchEvent(new PointerEvent("pointerdown", { bubbles: true })));
    expect(q(".nookpane-web-menu")).not.toBeNull();
    act(() => document.body.dispatchEvent(new PointerEvent("pointerdown", { bubbles: true })));
    expect(q(".nookpane-sticky-palette")).toBeNull();
    expect(q(".nookpane-web-menu")).toBeNull();
    expect(getActiveOverlay()).toBeNull();
  });

  it("adds a web address with Enter and closes the form; Escape closes it without adding", () => {
    click(toolButton("web"));
    const field = q<HTMLInputElement>(".nookpane-web-menu input")!;
    expect(document.activeElement).toBe(field);
    typeInto(field, "example.com");
    act(() => field.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true })));
    expect(onWeb).toHaveBeenCalledWith("example.com");
    expect(q(".nookpane-web-menu")).toBeNull();
    click(toolButton("web"));
    typeInto(q<HTMLInputElement>(".nookpane-web-menu input")!, "other.org");
    act(() => q(".nookpane-web-menu input")!.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true })));
    expect(q(".nookpane-web-menu")).toBeNull();
    expect(onWeb).toHaveBeenCalledTimes(1);
    // The draft stays for the next time the form opens.
    click(toolButton("web"));
    expect(q<HTMLInputElement>(".nookpane-web-menu input")!.value).toBe("other.org");
  });

  it("disables the buttons whose action the window does not offer", () => {
    expect((toolButton("video") as HTMLButtonElement).disabled).toBe(true);
    expect((toolButton("image") as HTMLButtonElement).disabled).toBe(true);
  });
});

describe("insertions around the middle of the view", () => {
  const view = { w: 1000, h: 800 };
  it.each([
    ["example.com", "https://example.com", null],
    ["HTTP://x.y", "HTTP://x.y", null],
    ["  ", null, null],
    ["http://", null, INVALID_WEB_ADDRESS],
  ])("%j adds %j", (text, url, toastText) => {
    const editor = new BoardEditor();
    editor.setViewport({ x: 100, y: 0, zoom: 2 });
    const toast = vi.fn();
    expect(addWebRemote(editor, text, view, toast)).toBe(url !== null);
    const nodes = editor.getScene().nodes;
    if (url === null) expect(nodes).toEqual([]);
    else {
      // The view's centre is world (200, 200); the 820 × 620 card is centred on it.
      expect(nodes).toHaveLength(1);
      expect(nodes[0]).toMatchObject({ type: "web", x: 200 - 410, y: 200 - 310, props: { mode: "remote", url } });
    }
    expect(toast.mock.calls).toEqual(toastText ? [[toastText]] : []);
  });

  it("puts a new kanban board around the middle of the view", () => {
    const editor = new BoardEditor();
    editor.setViewport({ x: 100, y: 0, zoom: 2 });
    const id = addKanbanAtCentre(editor, view);
    expect(editor.getNode(id)).toMatchObject({ type: "kanbanBoard", x: 200 - 146, y: 200 - 106 });
  });

  it("titles a local page by its file name without the HTML ending", () => {
    expect(["notes.HTML", "a.htm", "page.html.bak", "index"].map(localWebTitle)).toEqual(["notes", "a", "page.html.bak", "index"]);
  });
});
