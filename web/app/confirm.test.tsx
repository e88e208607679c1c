// @vitest-environment happy-dom
import { act } from "react";
import { createRoot } from "react-dom/client";
import type { Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { LocaleProvider } from "../settings/messages";
import { ConfirmHost, peekConfirm, requestConfirm, resetConfirmForTests, settleConfirm } from "./confirm";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let host: HTMLDivElement;
let root: Root;

beforeEach(() => {
  resetConfirmForTests();
  host = document.createElement("div");
  document.body.appendChild(host);
  root = createRoot(host);
  act(() =>
    root.render(
      <LocaleProvider locale="zh-CN" onLocaleChange={() => {}}>
        <ConfirmHost />
      </LocaleProvider>,
    ),
  );
});

afterEach(() => {
  act(() => root.unmount());
  host.remove();
});

const dialog = () => host.querySelector<HTMLElement>(".nookpane-modal");
const button = (action: string) => host.querySelector<HTMLButtonElement>(`[data-confirm-action="${action}"]`)!;

describe("confirmation queue", () => {
  it("answers requests oldest first, showing the next once the first is settled", async () => {
    let first!: Promise<boolean>;
    let second!: Promise<boolean>;
    act(() => {
      first = requestConfirm({ title: "One", confirmLabel: "Yes" });
      second = requestConfirm({ title: "Two", body: "Sure?", confirmLabel: "Delete", cancelLabel: "Keep", danger: true });
    });
    expect(dialog()!.dataset.confirmId).toBe("1");
    expect(host.querySelector(".nookpane-modal-body")).toBeNull();
    expect(button("cancel").textContent).toBe("取消");
    expect(button("confirm").className).toBe("nookpane-btn nookpane-btn-primary");

    act(() => button("confirm").click());
    await expect(first).resolves.toBe(true);
    expect(dialog()!.dataset.confirmId).toBe("2");
    expect(host.querySelector(".nookpane-modal-body")!.textContent).toBe("Sure?");
    expect(button("cancel").textContent).toBe("Keep");
    expect(button("confirm").className).toBe("nookpane-btn nookpane-btn-danger");

    act(() => button("cancel").click());
    await expect(second).resolves.toBe(false);
    expect(dialog()).toBeNull();
  });

  it("takes Escape on the window before the page sees it and answers no", async () => {
    const inPage = vi.fn();
    host.addEventListener("keydown", inPage);
    let answer!: Promise<boolean>;
    act(() => {
      answer = requestConfirm({ title: "Reset?", confirmLabel: "Reset" });
    });
    act(() => {
      host.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true }));
    });
    await expect(answer).resolves.toBe(false);
    expect(inPage).not.toHaveBeenCalled();
  });

  it("does nothing when settling an empty queue, and a press on the backdrop answers nothing", () => {
    expect(() => settleConfirm(true)).not.toThrow();
    act(() => {
      void requestConfirm({ title: "Stay", confirmLabel: "Ok" });
    });
    act(() => host.querySelector<HTMLElement>(".nookpane-modal-backdrop")!.click());
    expect(peekConfirm()?.opts.title).toBe("Stay");
  });
});
