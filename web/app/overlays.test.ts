import { beforeEach, describe, expect, it, vi } from "vitest";
import {
  closeActiveOverlay,
  closeAllOverlays,
  closeOverlay,
  getActiveOverlay,
  handleOverlayEscape,
  openOverlay,
  resetOverlaysForTests,
  subscribeOverlays,
  toggleOverlay,
} from "./overlays";

beforeEach(() => resetOverlaysForTests());

describe("overlay registry", () => {
  it("opening B closes A once, before B is stored, and notifies once", () => {
    const order: string[] = [];
    subscribeOverlays(() => order.push(`notify:${getActiveOverlay()}`));
    const closeA = vi.fn(() => order.push(`closeA:${getActiveOverlay()}`));
    const closeSelf = openOverlay("context-menu", closeA);
    order.length = 0;
    openOverlay("settings", () => {});
    expect(order).toEqual(["closeA:null", "notify:settings"]);
    expect(closeA).toHaveBeenCalledTimes(1);
    // A's owner then unregisters itself: nothing is left to close and nobody hears of it.
    closeSelf();
    expect(order).toHaveLength(2);
    expect(getActiveOverlay()).toBe("settings");
  });

  it("reopening the active id swaps its callback without running the old one", () => {
    const first = vi.fn();
    const second = vi.fn();
    const listener = vi.fn();
    openOverlay("about", first);
    subscribeOverlays(listener);
    openOverlay("about", second);
    expect(first).not.toHaveBeenCalled();
    expect(listener).toHaveBeenCalledTimes(1);
    expect(closeActiveOverlay()).toBe(true);
    expect(second).toHaveBeenCalledTimes(1);
    expect(first).not.toHaveBeenCalled();
  });

  it("closing an unknown id notifies nobody; closeActiveOverlay with nothing open is false", () => {
    const listener = vi.fn();
    subscribeOverlays(listener);
    closeOverlay("left:pen");
    expect(closeActiveOverlay()).toBe(false);
    expect(listener).not.toHaveBeenCalled();
  });

  it("notifies before it runs the callback, and honours the callback flag", () => {
    const order: string[] = [];
    subscribeOverlays(() => order.push("notify"));
    openOverlay("agents", () => order.push("close"));
    order.length = 0;
    closeOverlay("agents");
    expect(order).toEqual(["notify", "close"]);

    const skipped = vi.fn();
    openOverlay("left:shapes", skipped);
    order.length = 0;
    closeAllOverlays(false);
    expect(skipped).not.toHaveBeenCalled();
    expect(order).toEqual(["notify"]);
    expect(getActiveOverlay()).toBeNull();
    closeAllOverlays();
    expect(order).toEqual(["notify"]);
  });

  it("toggles an id closed with its callback", () => {
    const cb = vi.fn();
    toggleOverlay("selection-panel", cb);
    expect(getActiveOverlay()).toBe("selection-panel");
    toggleOverlay("selection-panel", cb);
    expect(getActiveOverlay()).toBeNull();
    expect(cb).toHaveBeenCalledTimes(1);
  });
});

describe("Escape", () => {
  const key = (target: unknown) => {
    const event = { key: "Escape", target, preventDefault: vi.fn(), stopPropagation: vi.fn() };
    return event as unknown as KeyboardEvent & { preventDefault: ReturnType<typeof vi.fn> };
  };

  it.each([
    ["a button", { tagName: "BUTTON", getAttribute: (): string | null => null }, true],
    ["a text field", { tagName: "INPUT", getAttribute: (): string | null => null }, false],
    ["a text area", { tagName: "TEXTAREA", getAttribute: (): string | null => null }, false],
    ["an editable element", { tagName: "DIV", isContentEditable: true, getAttribute: (): string | null => "true" }, false],
  ])("pressed in %s closes the overlay: %s", (_label, target, closes) => {
    const onClose = vi.fn();
    openOverlay("settings", onClose);
    const event = key(target);
    expect(handleOverlayEscape(event)).toBe(closes);
    expect(onClose).toHaveBeenCalledTimes(closes ? 1 : 0);
    expect(event.preventDefault).toHaveBeenCalledTimes(closes ? 1 : 0);
  });
});
