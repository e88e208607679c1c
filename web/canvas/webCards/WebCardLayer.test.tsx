// @vitest-environment happy-dom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { BoardEditor } from "../../board";
import { addWeb } from "../../board/ops/create";
import type { WebProps } from "../../board/types";
import { WebCardLayer } from "./WebCardLayer";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

describe("WebCardLayer", () => {
  let host: HTMLDivElement;
  let root: Root;
  let editor: BoardEditor;
  const onOpenLink = vi.fn();
  const q = <T extends Element = HTMLElement>(sel: string) => host.querySelector<T>(sel);
  const props = (id: string) => editor.getNode(id)!.props as WebProps;

  beforeEach(() => {
    host = document.createElement("div");
    document.body.appendChild(host);
    root = createRoot(host);
    editor = new BoardEditor();
    act(() =>
      root.render(
        <WebCardLayer editor={editor} navigating={false} onOpenLink={onOpenLink} onZoomAt={() => {}}
          screenRectFor={(id) => {
            const n = editor.getNode(id);
            return n ? { x: n.x, y: n.y, w: n.width, h: n.height } : null;
          }} />,
      ),
    );
  });
  afterEach(() => {
    act(() => root.unmount());
    host.remove();
    onOpenLink.mockReset();
  });

  const key = (el: Element, k: string) => act(() => void el.dispatchEvent(new KeyboardEvent("keydown", { key: k, bubbles: true })));

  it("frames only web addresses from the board, sandboxed, without reading the clipboard", () => {
    act(() => void addWeb(editor, 10, 20, { mode: "remote", url: "https://example.com/" }));
    const frame = q<HTMLIFrameElement>("iframe")!;
    expect(frame.getAttribute("src")).toBe("https://example.com/");
    expect(frame.getAttribute("sandbox")).toBe("allow-scripts allow-same-origin allow-forms allow-modals allow-popups allow-downloads");
    expect(frame.getAttribute("allow")).not.toContain("clipboard-read");
    expect(q("[data-web-card]")!.style.left).toBe("10px");

    act(() => void addWeb(editor, 0, 0, { mode: "remote", url: "javascript:alert(1)" }));
    act(() => void addWeb(editor, 0, 0, { mode: "local", assetId: "web_00000001" }));
    expect(host.querySelectorAll("iframe")).toHaveLength(1);
    expect(host.textContent).toContain("本地 HTML 尚未载入");
  });

  it("navigates from the address field and keeps the text of an unusable address", () => {
    let id = "";
    act(() => void (id = addWeb(editor, 0, 0, { mode: "remote", url: "https://a.example/" })));
    const field = q<HTMLInputElement>(".nookpane-web-address")!;
    const type = (text: string) => {
      act(() => {
        Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(field, text);
        field.dispatchEvent(new Event("input", { bubbles: true }));
      });
    };
    type("b.example/page");
    key(field, "Enter");
    expect(props(id)).toMatchObject({ url: "https://b.example/page", title: "b.example", history: ["https://a.example/", "https://b.example/page"], historyIndex: 1 });
    type("nonsense");
    key(field, "Enter");
    expect(field.value).toBe("nonsense");
    expect(props(id).url).toBe("https://b.example/page");
    act(() => q<HTMLButtonElement>('button[title="后退（地址栏历史）"]')!.click());
    expect(props(id).url).toBe("https://a.example/");
    act(() => q<HTMLButtonElement>('button[title="在浏览器中打开"]')!.click());
    expect(onOpenLink).toHaveBeenCalledWith("https://a.example/");
  });

  it("enters interactive mode on a double click; Escape in the field restores it and stays interactive", () => {
    act(() => void addWeb(editor, 0, 0, { mode: "remote", url: "https://a.example/" }));
    act(() => void q(".nookpane-web-shield")!.dispatchEvent(new MouseEvent("dblclick", { bubbles: true })));
    expect(q(".nookpane-web-card")!.classList).toContain("is-interactive");
    const field = q<HTMLInputElement>(".nookpane-web-address")!;
    act(() => {
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(field, "c.example");
      field.dispatchEvent(new Event("input", { bubbles: true }));
    });
    key(field, "Escape");
    expect(field.value).toBe("https://a.example/");
    expect(q(".nookpane-web-card")!.classList).toContain("is-interactive");
    key(document.body, "Escape");
    expect(q(".nookpane-web-card")!.classList).not.toContain("is-interactive");
    expect(editor.getSelection()).toEqual([]);
  });

  it("zooms the selected card with Ctrl and plus or minus", () => {
    let id = "";
    act(() => void (id = addWeb(editor, 0, 0, { mode: "remote", url: "https://a.example/" })));
    act(() => editor.setSelection([id]));
    act(() => void window.dispatchEvent(new KeyboardEvent("keydown", { key: "=", ctrlKey: true })));
    expect(props(id).zoom).toBeCloseTo(1.1);
    expect(q(".nookpane-web-zoom")!.textContent).toBe("110%");
  });
});
