// @vitest-environment happy-dom
import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { BoardNode, Scene } from "../../board/types";
import { host, mountEachTest, renderInLocale as render } from "../../testing/mount";
import { EXPORT_DIR_KEY, ExportDialog, type ExportDialogProps } from "./ExportDialog";

// The pixels are the renderer's business; here a render waits for the test's go-ahead and answers four bytes.
const gate = vi.hoisted(() => ({ release: [] as (() => void)[] }));
vi.mock("./render", async (original) => ({
  ...(await original<typeof import("./render")>()),
  renderNodesToPng: async () => {
    await new Promise<void>((resolve) => gate.release.push(resolve));
    return { blob: new Blob([new Uint8Array(4)]), width: 10, height: 10, bytes: 4, fileName: "", shrunk: false };
  },
}));

mountEachTest();
afterEach(() => localStorage.clear());

const frame = (id: string, title: string, width = 1000): BoardNode => ({
  id, type: "frame", x: 0, y: 0, width, height: 800 - 26, rotation: 0, zIndex: 100000, props: { title },
});

function setup(over: Partial<ExportDialogProps> = {}, scene: Scene = { version: 1, nodes: [frame("f1", "One"), frame("f2", "Two")] }) {
  const written: string[] = [];
  const props: ExportDialogProps = {
    open: true, onClose: vi.fn(), boardName: "Trip", getScene: () => scene, getSelection: () => ["f1"], pickDir: async () => "/picked",
    io: { listDir: async () => [], writeFile: async (path) => void written.push(path) }, onToast: vi.fn(), ...over,
  };
  render(<ExportDialog {...props} />);
  return { props, written };
}

const q = <T extends Element>(sel: string) => host.querySelector<T>(sel)!;
const click = (el: Element) => act(() => (el as HTMLElement).click());
const flush = () => act(async () => void (await new Promise((r) => setTimeout(r, 0))));
const typeDir = (value: string) =>
  act(() => {
    const input = q<HTMLInputElement>("[data-export-dir]");
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(input, value);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });

describe("export dialog", () => {
  it("previews the files and the first one's size, and warns when the budget clamps the scale", () => {
    setup({ getSelection: () => ["big"] }, { version: 1, nodes: [frame("big", "Big", 10000), frame("f2", "Two")] });
    expect(q("[data-export-count]").textContent).toBe("1 file(s)");
    expect(host.textContent).toContain("First: 10064×838");
    click(q("[data-export-scale='8']"));
    expect(host.textContent).toContain("Over pixel budget: exporting at 1.6x");
    expect(host.textContent).toContain("First: 16102×1341");
    click(q("input[value='all-frames']"));
    expect(q("[data-export-count]").textContent).toBe("2 file(s)");
  });

  it("asks for a folder first; a typed folder is used but only a browsed one is remembered", async () => {
    const { written } = setup();
    click(q("[data-export-start]"));
    expect(q("[role=alert]").textContent).toBe("Choose an output folder first");
    typeDir("/typed");
    click(q("[data-export-start]"));
    await flush();
    gate.release.splice(0).forEach((go) => go());
    await flush();
    expect(written).toEqual(["/typed/Trip-Selection-01.png"]);
    expect(localStorage.getItem(EXPORT_DIR_KEY)).toBeNull();
    click(q(".nookpane-export-dir button"));
    await flush();
    expect(q<HTMLInputElement>("[data-export-dir]").value).toBe("/picked");
    expect(localStorage.getItem(EXPORT_DIR_KEY)).toBe("/picked");
  });

  it("opens on the remembered folder, locks its controls while running and stops at the next frame when cancelled", async () => {
    localStorage.setItem(EXPORT_DIR_KEY, "/remembered");
    const { props, written } = setup();
    expect(q<HTMLInputElement>("[data-export-dir]").value).toBe("/remembered");
    click(q("input[value='all-frames']"));
    click(q("[data-export-start]"));
    await flush();
    expect(host.textContent).toContain("Exporting 0 / 2 One");
    expect(q<HTMLButtonElement>(".nookpane-export-close").disabled).toBe(true);
    expect(q<HTMLFieldSetElement>(".nookpane-export-group").disabled).toBe(true);
    act(() => void q(".nookpane-export-overlay").dispatchEvent(new PointerEvent("pointerdown", { bubbles: true })));
    expect(props.onClose).not.toHaveBeenCalled();
    click([...host.querySelectorAll("button")].find((b) => b.textContent === "Cancel export")!);
    gate.release.splice(0).forEach((go) => go());
    await flush();
    expect(written).toEqual(["/remembered/Trip-One-01.png"]);
    expect(props.onToast).toHaveBeenCalledWith("Cancelled — 1 file(s) kept");
    expect(q("[data-export-result]").textContent).toContain("Cancelled — 1 file(s) kept");
  });
});
