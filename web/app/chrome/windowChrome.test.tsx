// @vitest-environment happy-dom
import { act } from "react";
import { createRoot } from "react-dom/client";
import { describe, expect, it, vi } from "vitest";
import { LocaleProvider } from "../../settings/messages";
import { onCaptionMouseDown, type CaptionWindow } from "./windowCaption";
import { WindowControls, type WindowApi } from "./WindowControls";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

function topBar() {
  const bar = document.createElement("header");
  bar.innerHTML = `<span class="title">Board <b>name</b></span><button class="menu">≡</button><input class="rename">
    <a href="#">link</a><div class="nookpane-tab"><span>tab</span></div>`;
  document.body.append(bar);
  return bar;
}

describe("window caption", () => {
  const bar = topBar();
  const q = (sel: string) => bar.querySelector(sel)!;
  it.each([
    ["empty stretch, primary", () => bar, 0, 1, true, "drag"],
    ["text node inside the title", () => q(".title b").firstChild!, 0, 1, true, "drag"],
    ["empty stretch, double click", () => bar, 0, 2, true, "maximize"],
    ["menu button", () => q(".menu"), 0, 1, true, null],
    ["title input", () => q(".rename"), 0, 2, true, null],
    ["link", () => q("a"), 0, 1, true, null],
    ["inside a board tab", () => q(".nookpane-tab span"), 0, 1, true, null],
    ["middle button", () => bar, 1, 1, true, null],
    ["right button", () => bar, 2, 1, true, null],
    ["plain browser", () => bar, 0, 1, false, null],
  ])("%s", async (_name, target, button, detail, inShell, expected) => {
    const calls: string[] = [];
    const win: CaptionWindow = {
      inShell: () => inShell,
      startDragging: async () => void calls.push("drag"),
      toggleMaximize: async () => void calls.push("maximize"),
    };
    const preventDefault = vi.fn();
    onCaptionMouseDown({ button, detail, target: target(), preventDefault }, win);
    await Promise.resolve();
    expect(calls).toEqual(expected ? [expected] : []);
    expect(preventDefault).toHaveBeenCalledTimes(expected === "maximize" ? 1 : 0);
  });

  it("logs a refused request as a warning", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    onCaptionMouseDown({ button: 0, detail: 1, target: bar, preventDefault() {} }, {
      inShell: () => true,
      startDragging: () => Promise.reject(new Error("no display")),
      toggleMaximize: async () => {},
    });
    await new Promise((r) => setTimeout(r, 0));
    expect(warn).toHaveBeenCalledWith("nookpane window:", expect.any(Error));
    warn.mockRestore();
  });
});

describe("window buttons", () => {
  function mount(api: WindowApi) {
    const el = document.createElement("div");
    const root = createRoot(el);
    act(() => root.render(<LocaleProvider locale="en" onLocaleChange={() => {}}><WindowControls api={api} /></LocaleProvider>));
    return { el, root };
  }
  function fakeApi(inShell = true) {
    let maximized = false;
    const handlers: (() => void)[] = [];
    let resolveSubscription: ((stop: () => void) => void) | null = null;
    const stops = { count: 0 };
    const api: WindowApi = {
      inShell: () => inShell,
      isMaximized: async () => maximized,
      onResized: (h) => new Promise((resolve) => {
        handlers.push(h);
        resolveSubscription = resolve;
      }),
      minimize: async () => {},
      toggleMaximize: async () => {
        maximized = !maximized;
      },
      close: async () => {},
    };
    return {
      api,
      stops,
      resize: () => handlers.forEach((h) => h()),
      settle: () => resolveSubscription?.(() => void stops.count++),
    };
  }

  it("follows the maximised state through resize events", async () => {
    const f = fakeApi();
    const { el, root } = mount(f.api);
    await act(async () => f.settle());
    const middle = () => el.querySelectorAll("button")[1];
    expect(middle().getAttribute("aria-label")).toBe("Maximize");
    await act(async () => middle().click());
    expect(middle().getAttribute("aria-label")).toBe("Maximize"); // only a resize tells
    await act(async () => f.resize());
    expect(middle().getAttribute("aria-label")).toBe("Restore");
    act(() => root.unmount());
    expect(f.stops.count).toBe(1);
  });

  it("releases a subscription that is set up only after unmount", async () => {
    const f = fakeApi();
    const { root } = mount(f.api);
    act(() => root.unmount());
    await act(async () => f.settle());
    expect(f.stops.count).toBe(1);
  });

  it("shows nothing in a plain browser", () => {
    const { el } = mount(fakeApi(false).api);
    expect(el.innerHTML).toBe("");
  });
});
