// @vitest-environment happy-dom
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { WorkspaceEntry } from "../../board/workspace";
import { host, mountEachTest, renderInLocale } from "../../testing/mount";
import { WorkspacePanel, type WorkspacePanelProps } from "./WorkspacePanel";
import { entryDetail, formatEntrySize, rowMenuPosition } from "./panelModel";
import { isOverWorkspacePanel } from "./panelDrop";

mountEachTest();

const entry = (rel: string, extra: Partial<WorkspaceEntry> = {}): WorkspaceEntry => ({
  path: `/w/${rel}`,
  rel,
  name: rel.replace(/^.*\//, "").replace(/\.nook$/i, ""),
  size: 2048,
  modifiedMs: 0,
  locked: false,
  ...extra,
});

const ENTRIES = [entry("Plan.nook"), entry("trips/Rome.nook"), entry("secret.nook", { locked: true })];

function props(over: Partial<WorkspacePanelProps> = {}): WorkspacePanelProps {
  return {
    open: true,
    dir: "/w",
    entries: ENTRIES,
    loading: false,
    error: null,
    onSelectTab: vi.fn(),
    onPickDir: vi.fn(),
    onRefresh: vi.fn(),
    onOpen: vi.fn(),
    onOpenInNewTab: vi.fn(),
    onRename: vi.fn(),
    onOpenMany: vi.fn(),
    onExportSelected: vi.fn(),
    requestThumb: vi.fn(async (e: WorkspaceEntry) => `blob:${e.name}`),
    ...over,
  };
}

// Rows come into view at once.
class SeeingObserver {
  constructor(private readonly callback: IntersectionObserverCallback) {}
  observe() {
    this.callback([{ isIntersecting: true } as IntersectionObserverEntry], this as unknown as IntersectionObserver);
  }
  disconnect() {}
}
beforeEach(() => vi.stubGlobal("IntersectionObserver", SeeingObserver));
afterEach(() => vi.unstubAllGlobals());

const rows = () => [...host.querySelectorAll<HTMLElement>(".nookpane-workspace-row")];
const row = (rel: string) => host.querySelector<HTMLElement>(`[data-workspace-path="/w/${rel}"]`)!;
const button = (cls: string) => host.querySelector<HTMLButtonElement>(`.${cls}`)!;
const mouse = (el: Element, type: string, init: MouseEventInit = {}) =>
  act(() => void el.dispatchEvent(new MouseEvent(type, { bubbles: true, cancelable: true, ...init })));

async function show(p: WorkspacePanelProps) {
  renderInLocale(<WorkspacePanel {...p} />);
  await act(async () => {});
}

describe("row text", () => {
  it.each([
    [0, ""],
    [512, "512 B"],
    [1024, "1 KB"],
    [1536, "2 KB"],
    [1024 * 1024 - 1, "1024 KB"],
    [1024 * 1024, "1.0 MB"],
    [5.25 * 1024 * 1024, "5.3 MB"],
  ])("size %d reads %j", (bytes, text) => {
    expect(formatEntrySize(bytes)).toBe(text);
  });

  it("joins size and local time, leaving out what is unknown", () => {
    const ms = new Date(2026, 2, 4, 7, 5).getTime();
    expect(entryDetail({ size: 2048, modifiedMs: ms })).toBe("2 KB · 03-04 07:05");
    expect(entryDetail({ size: 0, modifiedMs: ms })).toBe("03-04 07:05");
    expect(entryDetail({ size: 10, modifiedMs: 0 })).toBe("10 B");
  });

  it.each([
    [500, 300, 1000, 800, 500, 300],
    [990, 790, 1000, 800, 790, 700],
    [2, 3, 1000, 800, 8, 8],
  ])("menu at (%d, %d) in %dx%d stays inside at (%d, %d)", (x, y, w, h, ex, ey) => {
    expect(rowMenuPosition(x, y, w, h)).toEqual({ x: ex, y: ey });
  });
});

describe("WorkspacePanel", () => {
  it("draws nothing when closed, and tells an empty folder from no folder", async () => {
    await show(props({ open: false }));
    expect(host.innerHTML).toBe("");
    await show(props({ entries: [] }));
    expect(host.textContent).toContain("No boards to show");
    await show(props({ entries: [], dir: "" }));
    expect(host.textContent).toContain("No workspace folder");
    expect(host.textContent).toContain("Pick a folder to use as the workspace");
    expect(button("nookpane-workspace-refresh").disabled).toBe(true);
    await show(props({ loading: true, error: "read dir /w: Permission denied" }));
    expect(host.textContent).toContain("Scanning…");
    expect(host.textContent).toContain("read dir /w: Permission denied");
    expect(button("nookpane-workspace-refresh").disabled).toBe(true);
  });

  it("filters rows by name or folder path and counts the matches", async () => {
    await show(props());
    const field = host.querySelector<HTMLInputElement>(".nookpane-workspace-search")!;
    const type = (text: string) =>
      act(() => {
        const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
        setter.call(field, text);
        field.dispatchEvent(new Event("input", { bubbles: true }));
      });
    type("  TRIPS ");
    expect(rows().map((r) => r.dataset.workspacePath)).toEqual(["/w/trips/Rome.nook"]);
    expect(host.querySelector(".nookpane-workspace-count")!.textContent).toBe("1");
    type("plan");
    expect(rows().map((r) => r.dataset.workspacePath)).toEqual(["/w/Plan.nook"]);
    type("nothing");
    expect(rows()).toHaveLength(0);
    expect(host.textContent).toContain("No boards to show");
  });

  it("asks for each thumbnail once and never for an encrypted board", async () => {
    const p = props();
    await show(p);
    await show({ ...p, entries: [...ENTRIES] });
    expect(p.requestThumb).toHaveBeenCalledTimes(2);
    expect(vi.mocked(p.requestThumb).mock.calls.map(([e]) => e.name).sort()).toEqual(["Plan", "Rome"]);
    expect(row("Plan.nook").querySelector("img")!.getAttribute("src")).toBe("blob:Plan");
    expect(row("secret.nook").querySelector("[title='Encrypted board']")).not.toBeNull();
    await show({ ...p, entries: [entry("Plan.nook", { modifiedMs: 99 }), ...ENTRIES.slice(1)] });
    expect(p.requestThumb).toHaveBeenCalledTimes(3);
  });

  it("selects by click, toggles with Ctrl or Shift, and opens and exports the selection", async () => {
    const p = props();
    await show(p);
    mouse(row("Plan.nook"), "click");
    mouse(row("trips/Rome.nook"), "click", { ctrlKey: true });
    expect(host.textContent).toContain("2 selected");
    mouse(row("Plan.nook"), "click", { shiftKey: true });
    expect(rows().filter((r) => r.classList.contains("is-active")).map((r) => r.dataset.workspacePath)).toEqual(["/w/trips/Rome.nook"]);
    mouse(row("Plan.nook"), "click", { metaKey: true });
    mouse(button("nookpane-workspace-open-selected"), "click");
    expect(p.onOpenMany).toHaveBeenCalledWith(["/w/trips/Rome.nook", "/w/Plan.nook"]);
    act(() => {
      const format = host.querySelector<HTMLSelectElement>(".nookpane-workspace-format")!;
      format.value = "pdf";
      format.dispatchEvent(new Event("change", { bubbles: true }));
      const scale = host.querySelector<HTMLSelectElement>(".nookpane-workspace-scale")!;
      scale.value = "2";
      scale.dispatchEvent(new Event("change", { bubbles: true }));
    });
    mouse(button("nookpane-workspace-export"), "click");
    expect(p.onExportSelected).toHaveBeenCalledWith(["/w/trips/Rome.nook", "/w/Plan.nook"], { format: "pdf", scale: 2 });
    mouse(row("Plan.nook"), "click");
    expect(host.textContent).toContain("1 selected");
  });

  it("starts from the given selection and drops paths that leave the folder", async () => {
    const p = props({ initialSelected: ["/w/Plan.nook", "/w/trips/Rome.nook"] });
    await show(p);
    expect(host.textContent).toContain("2 selected");
    await show({ ...p, entries: ENTRIES.slice(1) });
    expect(host.textContent).toContain("1 selected");
    mouse(button("nookpane-workspace-export"), "click");
    expect(p.onExportSelected).toHaveBeenCalledWith(["/w/trips/Rome.nook"], { format: "png", scale: 1 });
    await show({ ...p, entries: [] });
    expect(button("nookpane-workspace-export").disabled).toBe(true);
    expect(button("nookpane-workspace-open-selected").disabled).toBe(true);
  });

  it("opens on double click, in a new tab on middle click, and offers the row menu", async () => {
    const p = props();
    await show(p);
    mouse(row("Plan.nook"), "dblclick");
    expect(p.onOpen).toHaveBeenCalledWith("/w/Plan.nook");
    mouse(row("trips/Rome.nook"), "auxclick", { button: 1 });
    expect(p.onOpenInNewTab).toHaveBeenCalledWith("/w/trips/Rome.nook");

    mouse(row("Plan.nook"), "contextmenu", { clientX: 5000, clientY: 5000 });
    const menu = host.querySelector<HTMLElement>(".nookpane-workspace-menu")!;
    expect(menu.style.left).toBe(`${window.innerWidth - 210}px`);
    expect([...menu.querySelectorAll("button")].map((b) => b.textContent)).toEqual(["Open in new tab", "Rename"]);
    mouse(menu.querySelectorAll("button")[1], "click");
    expect(p.onRename).toHaveBeenCalledWith("/w/Plan.nook");
    expect(host.querySelector(".nookpane-workspace-menu")).toBeNull();

    mouse(row("Plan.nook"), "contextmenu", { clientX: 20, clientY: 20 });
    act(() => void window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" })));
    expect(host.querySelector(".nookpane-workspace-menu")).toBeNull();
    mouse(row("Plan.nook"), "contextmenu", { clientX: 20, clientY: 20 });
    act(() => void document.body.dispatchEvent(new Event("pointerdown", { bubbles: true })));
    expect(host.querySelector(".nookpane-workspace-menu")).toBeNull();

    await show(props({ onOpenInNewTab: undefined, onRename: undefined }));
    mouse(row("Plan.nook"), "contextmenu", { clientX: 20, clientY: 20 });
    expect(host.querySelector(".nookpane-workspace-menu")).toBeNull();
  });

  it("shows the folder hint while another program drags files over it, and opens the first dropped folder", async () => {
    const listeners = new Map<string, (event: { event: string; payload: unknown }) => void>();
    (globalThis as Record<string, unknown>).__nookpaneBridge = {
      token: "t",
      invoke: async (_key: string, args: { path?: string }) => ({ size: 0, mtime: null, isDirectory: args.path === "/home/u/trips", isFile: false }),
      createChannel: () => 0,
      removeChannel: () => {},
      listen: (name: string, handler: (event: { event: string; payload: unknown }) => void) => (listeners.set(name, handler), () => listeners.delete(name)),
    };
    try {
      const onDropDir = vi.fn();
      await show(props({ onDropDir }));
      host.querySelector(".nookpane-workspace")!.getBoundingClientRect = () => ({ left: 0, top: 40, right: 420, bottom: 800, width: 420, height: 760 }) as DOMRect;
      await vi.waitFor(() => expect(listeners.size).toBe(2));
      const emit = (name: string, payload: unknown) => act(() => listeners.get(name)!({ event: name, payload }));
      const hint = () => host.querySelector(".nookpane-workspace-drop")?.textContent ?? null;
      for (const [drag, shown] of [
        [{ phase: "over", x: 100, y: 100, files: true }, "Drop a folder to open as workspace"],
        [{ phase: "over", x: 600, y: 100, files: true }, null],
        [{ phase: "over", x: 100, y: 100, files: false }, null],
        [{ phase: "over", x: 100, y: 100, files: true }, "Drop a folder to open as workspace"],
        [{ phase: "leave", x: 100, y: 100, files: false }, null],
      ] as const) {
        emit("nookpane-native-drag", drag);
        expect(hint()).toBe(shown);
      }
      emit("nookpane-native-drop", { x: 100, y: 100, paths: [], imagePaths: [], urls: [] });
      emit("nookpane-native-drop", { x: 100, y: 100, paths: ["/home/u/a.txt", "/home/u/trips"], imagePaths: [], urls: [] });
      await vi.waitFor(() => expect(onDropDir).toHaveBeenCalledWith("/home/u/trips"));
      // A drop that named nothing is the board's to report, not a folder drop.
      expect(onDropDir).toHaveBeenCalledTimes(1);
    } finally {
      delete (globalThis as Record<string, unknown>).__nookpaneBridge;
    }
  });

  it("claims drops from other programs that land on it", async () => {
    await show(props());
    const panel = host.querySelector(".nookpane-workspace")!;
    panel.getBoundingClientRect = () => ({ left: 0, top: 40, right: 420, bottom: 800, width: 420, height: 760 }) as DOMRect;
    expect(isOverWorkspacePanel(840, 80, 2)).toBe(true);
    expect(isOverWorkspacePanel(420, 800, 1)).toBe(true);
    expect(isOverWorkspacePanel(421, 100, 1)).toBe(false);
    expect(isOverWorkspacePanel(100, 20, 1)).toBe(false);
  });
});
