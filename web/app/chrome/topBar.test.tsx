// @vitest-environment happy-dom
import { act } from "react";
import { describe, expect, it, vi } from "vitest";
import { host, mountEachTest, renderInLocale, root } from "../../testing/mount";
import { getActiveOverlay, openOverlay, resetOverlaysForTests } from "../overlays";
import { TopBar, type TopBarProps } from "./TopBar";
import { useTopBarAutoHide } from "./topBarAutoHide";
import type { WindowApi } from "./WindowControls";

const browserWindow: WindowApi = {
  inShell: () => false,
  isMaximized: async () => false,
  onResized: async () => () => {},
  minimize: async () => {},
  toggleMaximize: async () => {},
  close: async () => {},
};

mountEachTest();

const render = (props: TopBarProps) => renderInLocale(<TopBar windowApi={browserWindow} {...props} />);
const q = <T extends Element = HTMLElement>(sel: string) => host.querySelector(sel) as T | null;
const click = (el: Element | null) => act(() => (el as HTMLElement).click());
const menu = () => q(".nookpane-nookpane-menu");
const menuOpen = () => menu() !== null && !menu()!.classList.contains("is-exiting");
const openMenu = () => click(q(".nookpane-brand"));
const key = (target: EventTarget, k: string) => act(() => void target.dispatchEvent(new KeyboardEvent("keydown", { key: k, bubbles: true, cancelable: true })));
const type = (input: HTMLInputElement, value: string) =>
  act(() => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(input, value);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });
const menuText = () =>
  [...host.querySelectorAll(".nookpane-menu-group")].map((g) => [...g.querySelectorAll(".nookpane-menu-label")].map((l) => l.textContent));

describe("renaming in the brand menu", () => {
  const startRename = (onRenameTitle: (t: string) => void) => {
    render({ title: "Plan", titleHint: "/boards/Plan.nook", onRenameTitle });
    openMenu();
    click(q(".nookpane-menu-rename"));
    const input = q<HTMLInputElement>(".nookpane-menu-title-input")!;
    expect(input.value).toBe("Plan");
    expect(document.activeElement).toBe(input);
    return input;
  };

  it.each([
    ["Enter", "  New  ", "New"],
    ["blur", "  New  ", "New"],
    ["Enter", "   ", null],
    ["blur", "Plan ", null],
  ])("%s with %j commits %j", (how, text, expected) => {
    const onRename = vi.fn();
    const input = startRename(onRename);
    type(input, text);
    if (how === "Enter") key(input, "Enter");
    else act(() => input.dispatchEvent(new FocusEvent("focusout", { bubbles: true })));
    expect(onRename.mock.calls).toEqual(expected ? [[expected]] : []);
    // A real rename closes the menu; a blank or unchanged one leaves it open with the old name.
    expect(menuOpen()).toBe(expected === null);
    if (expected === null) expect(q(".nookpane-menu-title")!.textContent).toBe("Plan");
  });

  it("Escape closes the menu, drops the draft and gives the focus back to the brand button", () => {
    const onRename = vi.fn();
    const input = startRename(onRename);
    type(input, "Other");
    const later = vi.fn();
    window.addEventListener("keydown", later);
    key(input, "Escape");
    window.removeEventListener("keydown", later);
    expect(later).not.toHaveBeenCalled();
    expect(menuOpen()).toBe(false);
    expect(document.activeElement).toBe(q(".nookpane-brand"));
    act(() => input.dispatchEvent(new FocusEvent("focusout", { bubbles: true })));
    expect(onRename).not.toHaveBeenCalled();
  });

  it("a press outside cancels the rename even when the input's blur follows it", () => {
    const onRename = vi.fn();
    const input = startRename(onRename);
    type(input, "Other");
    act(() => void document.body.dispatchEvent(new PointerEvent("pointerdown", { bubbles: true })));
    act(() => input.dispatchEvent(new FocusEvent("focusout", { bubbles: true })));
    expect(onRename).not.toHaveBeenCalled();
    expect(menuOpen()).toBe(false);
  });
});

describe("brand menu contents", () => {
  it("offers only what the start screen passes: File {New, Open} and App {Settings, Check, About}", () => {
    const f = () => {};
    render({ title: "Start", onNew: f, onOpen: f, onAiSettings: f, settingsOpen: true, onCheckUpdates: f, onAbout: f, onToggleAlwaysOnTop: f });
    openMenu();
    expect(menuText()).toEqual([
      ["File", "New", "Open"],
      ["App", "Settings", "Check for updates…", "About"],
    ]);
    expect(q(".nookpane-menu-sep")).toBeNull();
    // The settings entry and the settings button both show the dialog as open.
    const settingsEntry = [...host.querySelectorAll(".nookpane-menu-item")].find((e) => e.textContent?.includes("Settings"))!;
    expect(settingsEntry.querySelector(".nookpane-menu-check")!.textContent).toBe("✓");
    expect(q(".nookpane-topbar-settings")!.getAttribute("aria-pressed")).toBe("true");
    expect(q(".nookpane-menu-title")!.hasAttribute("disabled")).toBe(true);
  });

  it("is the active overlay while open, so another surface opening closes it", () => {
    resetOverlaysForTests();
    render({ title: "Plan" });
    openMenu();
    expect(getActiveOverlay()).toBe("topbar-menu");
    act(() => void openOverlay("context-menu", () => {}));
    expect(menuOpen()).toBe(false);
    expect(getActiveOverlay()).toBe("context-menu");
  });

  it("runs a chosen entry once and closes the menu", () => {
    const toggle = vi.fn();
    render({ title: "Plan", showFileNames: true, onToggleShowFileNames: toggle, onHome: () => {} });
    openMenu();
    expect(menuText()).toEqual([["View", "Show file names"]]);
    expect(q(".nookpane-menu-check")!.textContent).toBe("✓");
    expect(q(".nookpane-menu-sep")).not.toBeNull();
    click(q(".nookpane-menu-item"));
    expect(toggle).toHaveBeenCalledTimes(1);
    expect(menuOpen()).toBe(false);
  });

  it("shows the hierarchy from two crumbs on, the outer ones as buttons", () => {
    const navigate = vi.fn();
    render({ title: "Inner", zoomPercent: 150, status: "Ready" });
    openMenu();
    expect(q(".nookpane-menu-crumbs")).toBeNull();
    expect(q(".nookpane-menu-title")!.textContent).toBe("Inner");
    expect(q(".nookpane-menu-meta")!.textContent).toBe("150%Ready");
    render({ title: "Inner", breadcrumbs: [{ id: "root", label: "Outer" }, { id: "b", label: "Inner" }], onBreadcrumbNavigate: navigate });
    expect(q(".nookpane-menu-crumb.is-current")!.textContent).toBe("Inner");
    click(q("button.nookpane-menu-crumb"));
    expect(navigate).toHaveBeenCalledWith("root");
    expect(menuOpen()).toBe(false);
  });
});

describe("top bar auto-hide", () => {
  let api: ReturnType<typeof useTopBarAutoHide>;
  function Slot(props: { enabled: boolean; hold: boolean }) {
    api = useTopBarAutoHide(props.enabled, props.hold);
    return null;
  }
  const mount = (enabled: boolean, hold = false) => act(() => root.render(<Slot enabled={enabled} hold={hold} />));

  it("hides a second after the pointer leaves, not before; coming back within it keeps it shown", () => {
    vi.useFakeTimers();
    mount(true);
    expect(api.open).toBe(true);
    act(() => api.onPointerLeave());
    act(() => void vi.advanceTimersByTime(900));
    act(() => api.onPointerEnter());
    act(() => void vi.advanceTimersByTime(5000));
    expect(api.open).toBe(true);
    act(() => api.onPointerLeave());
    act(() => void vi.advanceTimersByTime(999));
    expect(api.open).toBe(true);
    act(() => void vi.advanceTimersByTime(1));
    expect(api.open).toBe(false);
    // The chrome hold brings it back and keeps a later leave from hiding it.
    mount(true, true);
    expect(api.open).toBe(true);
    act(() => api.onPointerLeave());
    act(() => void vi.advanceTimersByTime(2000));
    expect(api.open).toBe(true);
  });

  it("does nothing while auto-hide is off", () => {
    vi.useFakeTimers();
    mount(false);
    act(() => api.onPointerLeave());
    act(() => void vi.advanceTimersByTime(2000));
    expect(api.open).toBe(true);
  });
});
