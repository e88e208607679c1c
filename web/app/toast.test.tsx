// @vitest-environment happy-dom
import { act } from "react";
import { describe, expect, it, vi } from "vitest";
import { LocaleProvider } from "../settings/messages";
import { host, mountEachTest, root } from "../testing/mount";
import { Toast, ViewSlotHoldIndicator, toastState } from "./Toast";
import type { ToastProps, ViewSlotHold } from "./Toast";

mountEachTest({ fakeTimers: true });

const noop = () => {};
const show = (props: Partial<ToastProps>) =>
  act(() => root.render(<Toast message="Saving…" onDismiss={noop} {...props} />));

describe("Toast", () => {
  it.each([
    ["1.7", { progress: 1.7 }, "100%"],
    ["-0.2", { progress: -0.2 }, "0%"],
    ["0.25", { progress: 0.25 }, "25%"],
    ["null", { progress: null }, "indeterminate"],
    ["absent", {}, "none"],
  ])("progress %s shows %s", (_label, options, expected) => {
    const state = toastState("Saving…", options);
    show({ progress: state.progress });
    const fill = host.querySelector<HTMLElement>(".nookpane-toast-fill");
    if (expected === "none") expect(host.querySelector(".nookpane-toast-track")).toBeNull();
    else if (expected === "indeterminate") expect(fill?.className).toContain("is-indeterminate");
    else expect(fill?.style.width).toBe(expected);
  });

  it("dismisses a plain toast after 3,200 ms, never a persistent one", () => {
    const onDismiss = vi.fn();
    show({ onDismiss, durationMs: 0 });
    act(() => vi.advanceTimersByTime(10000));
    expect(onDismiss).not.toHaveBeenCalled();
    show({ message: "Saved", onDismiss });
    act(() => vi.advanceTimersByTime(3199));
    expect(onDismiss).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(1));
    expect(onDismiss).toHaveBeenCalledTimes(1);
  });

  it("plays the exit with the old text when cleared, and calls no dismissal afterwards", () => {
    const onDismiss = vi.fn();
    show({ message: "Copied", onDismiss, tone: "success" });
    act(() => vi.advanceTimersByTime(1000));
    show({ message: null, onDismiss });
    const el = host.querySelector(".nookpane-toast")!;
    expect(el.className).toBe("nookpane-toast is-success is-exiting");
    expect(el.textContent).toContain("Copied");
    act(() => vi.advanceTimersByTime(140));
    expect(host.querySelector(".nookpane-toast")).toBeNull();
    act(() => vi.advanceTimersByTime(5000));
    expect(onDismiss).not.toHaveBeenCalled();
  });

  it("shows the action only with both label and callback, and the click stays inside", () => {
    show({ actionLabel: "Cancel" });
    expect(host.querySelector(".nookpane-toast-action")).toBeNull();
    const run = vi.fn();
    const outside = vi.fn();
    document.body.addEventListener("click", outside);
    show({ actionLabel: "Cancel", onAction: run, tone: "error" });
    expect(host.querySelector(".nookpane-toast")!.className).toBe("nookpane-toast is-error");
    act(() => host.querySelector<HTMLButtonElement>(".nookpane-toast-action")!.click());
    expect(run).toHaveBeenCalledTimes(1);
    expect(outside).not.toHaveBeenCalled();
    document.body.removeEventListener("click", outside);
  });
});

describe("toastState", () => {
  it("replaces every field, clearing what the call leaves out", () => {
    expect(toastState("a", { persist: true, progress: null })).toEqual({ message: "a", persist: true, progress: null });
    expect(toastState("b")).toEqual({ message: "b", persist: false });
    expect(toastState(null, { persist: true })).toEqual({ message: null, persist: false });
  });
});

describe("ViewSlotHoldIndicator", () => {
  const render = (hold: ViewSlotHold | null) =>
    act(() =>
      root.render(
        <LocaleProvider locale="en" onLocaleChange={noop}>
          <ViewSlotHoldIndicator hold={hold} />
        </LocaleProvider>,
      ),
    );
  const el = () => host.querySelector<HTMLElement>(".nookpane-viewslot-hold")!;
  const fill = () => host.querySelector<HTMLElement>(".nookpane-viewslot-hold-fill")!;

  it("turns on at once, pauses and fades 160 ms after release, and restarts for a new hold", () => {
    render(null);
    expect(el().className).toBe("nookpane-viewslot-hold");
    render({ slot: "3", startedAt: 100 });
    expect(el().className).toContain("is-on");
    expect(el().textContent).toContain("Hold Alt+3 to save this view…");
    const firstFill = fill();
    render(null);
    expect(fill().style.animationPlayState).toBe("paused");
    act(() => vi.advanceTimersByTime(100));
    render({ slot: "4", startedAt: 900 });
    act(() => vi.advanceTimersByTime(100));
    expect(el().className).toContain("is-on");
    expect(fill()).not.toBe(firstFill);
    render(null);
    act(() => vi.advanceTimersByTime(159));
    expect(el().className).toContain("is-on");
    expect(el().textContent).toContain("Alt+4");
    act(() => vi.advanceTimersByTime(1));
    expect(el().className).toBe("nookpane-viewslot-hold");
  });
});
