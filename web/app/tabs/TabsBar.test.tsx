// @vitest-environment happy-dom
import { act } from "react";
import { describe, expect, it, vi } from "vitest";
import { host, mountEachTest, renderInLocale, root } from "../../testing/mount";
import { TAB_CLOSE_MS, TabsBar } from "./TabsBar";
import type { TabsBarProps } from "./TabsBar";

mountEachTest({ fakeTimers: true });

function render(overrides: Partial<TabsBarProps> = {}) {
  const props: TabsBarProps = {
    tabs: [
      { id: "tab-start", kind: "start", title: "Start", dirty: false },
      { id: "tab-1", kind: "board", title: "Plan", dirty: true },
    ],
    activeId: "tab-1",
    onActivate: vi.fn(),
    onRequestClose: vi.fn(async () => true),
    onClose: vi.fn(),
    onNewTab: vi.fn(),
    ...overrides,
  };
  renderInLocale(<TabsBar {...props} />);
  return props;
}

const tab = (id: string) => host.querySelector<HTMLElement>(`[data-tab-id="${id}"]`)!;

async function flush() {
  await act(async () => {
    await Promise.resolve();
  });
}

describe("TabsBar", () => {
  it("marks the active tab, its kind and its unsaved changes", () => {
    render();
    expect(tab("tab-1").className).toBe("nookpane-tab is-board is-active");
    expect(tab("tab-1").getAttribute("aria-selected")).toBe("true");
    expect(tab("tab-1").tabIndex).toBe(0);
    expect(tab("tab-start").tabIndex).toBe(-1);
    expect(tab("tab-1").querySelector(".nookpane-tab-dirty")?.getAttribute("title")).toBe("Unsaved changes");
    expect(tab("tab-start").querySelector(".nookpane-tab-dirty")).toBeNull();
    expect(tab("tab-start").querySelector(".nookpane-tab-icon")?.textContent).toBe("▦");
  });

  it("closes a tab only after its closing animation, and only once when asked twice", async () => {
    const props = render();
    const close = tab("tab-1").querySelector<HTMLButtonElement>(".nookpane-tab-close")!;
    act(() => {
      close.click();
      close.click();
    });
    await flush();
    expect(props.onRequestClose).toHaveBeenCalledTimes(1);
    expect(props.onActivate).not.toHaveBeenCalled();
    expect(tab("tab-1").classList.contains("is-closing")).toBe(true);
    act(() => tab("tab-1").dispatchEvent(new KeyboardEvent("keydown", { key: "Delete", bubbles: true })));
    await flush();
    act(() => vi.advanceTimersByTime(TAB_CLOSE_MS - 1));
    expect(props.onClose).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(1));
    expect(props.onClose).toHaveBeenCalledTimes(1);
    expect(props.onClose).toHaveBeenCalledWith("tab-1");
  });

  it.each([
    { name: "Delete", event: () => new KeyboardEvent("keydown", { key: "Delete", bubbles: true }) },
    { name: "Ctrl+W", event: () => new KeyboardEvent("keydown", { key: "w", ctrlKey: true, bubbles: true }) },
    { name: "a middle click", event: () => new MouseEvent("auxclick", { button: 1, bubbles: true }) },
  ])("$name asks to close; a refusal keeps the tab", async ({ event }) => {
    const props = render({ onRequestClose: vi.fn(async () => false) });
    act(() => tab("tab-start").dispatchEvent(event()));
    await flush();
    expect(props.onRequestClose).toHaveBeenCalledWith("tab-start");
    act(() => vi.advanceTimersByTime(TAB_CLOSE_MS));
    expect(props.onClose).not.toHaveBeenCalled();
    expect(tab("tab-start").classList.contains("is-closing")).toBe(false);
  });

  it("activates on click, Enter and Space, and adds a tab with +", () => {
    const props = render();
    act(() => tab("tab-start").click());
    act(() => tab("tab-start").dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true })));
    act(() => tab("tab-start").dispatchEvent(new KeyboardEvent("keydown", { key: " ", bubbles: true })));
    expect(props.onActivate).toHaveBeenCalledTimes(3);
    act(() => host.querySelector<HTMLButtonElement>(".nookpane-tab-add")!.click());
    expect(props.onNewTab).toHaveBeenCalledTimes(1);
  });

  it("drops a pending close when the strip goes away", async () => {
    const props = render();
    act(() => tab("tab-1").querySelector<HTMLButtonElement>(".nookpane-tab-close")!.click());
    await flush();
    act(() => root.render(<></>));
    act(() => vi.advanceTimersByTime(TAB_CLOSE_MS));
    expect(props.onClose).not.toHaveBeenCalled();
  });
});
