// @vitest-environment happy-dom
import { act } from "react";
import { describe, expect, it, vi } from "vitest";
import { host, mountEachTest, renderInLocale as render } from "../../testing/mount";
import { DiskChangedDialog, UnsavedDialog } from "./BoardFileDialogs";
import { PasswordDialog, passwordProblem, passwordStrength } from "./PasswordDialog";

mountEachTest();

const buttons = () => [...host.querySelectorAll<HTMLButtonElement>(".nookpane-modal-actions button")];

describe("unsaved dialog", () => {
  it("names the file, orders its buttons and falls back to Untitled", () => {
    const calls: string[] = [];
    render(<UnsavedDialog fileLabel="" onSave={() => calls.push("save")} onDiscard={() => calls.push("discard")} onCancel={() => calls.push("cancel")} />);
    expect(host.querySelector("[role=dialog]")?.getAttribute("aria-labelledby")).toBe("nookpane-unsaved-title");
    expect(host.querySelector("#nookpane-unsaved-title")?.textContent).toBe("Save changes?");
    expect(host.querySelector(".nookpane-modal-body")?.textContent).toBe("“Untitled” has unsaved changes. Save before continuing?");
    expect(buttons().map((b) => [b.dataset.unsavedAction, b.className])).toEqual([
      ["discard", "nookpane-btn"],
      ["cancel", "nookpane-btn"],
      ["save", "nookpane-btn nookpane-btn-primary"],
    ]);
    buttons().forEach((b) => act(() => b.click()));
    expect(calls).toEqual(["discard", "cancel", "save"]);
  });

  it("takes Escape before any other window listener", () => {
    const onCancel = vi.fn();
    const other = vi.fn();
    window.addEventListener("keydown", other, true);
    render(<UnsavedDialog fileLabel="Plan" onSave={() => {}} onDiscard={() => {}} onCancel={onCancel} />);
    const event = new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true });
    act(() => void window.dispatchEvent(event));
    window.removeEventListener("keydown", other, true);
    expect(onCancel).toHaveBeenCalledTimes(1);
    expect(event.defaultPrevented).toBe(true);
    // The other capture listener was added first, so it runs; bubbling listeners never see the key.
    const bubbling = vi.fn();
    window.addEventListener("keydown", bubbling);
    act(() => void window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true })));
    window.removeEventListener("keydown", bubbling);
    expect(bubbling).not.toHaveBeenCalled();
  });

  it("shows the disk-change question in Chinese with Reload as its main button", () => {
    render(<DiskChangedDialog fileLabel="计划" onReload={() => {}} onKeep={() => {}} onSaveAs={() => {}} />, "zh-CN");
    expect(host.querySelector("#nookpane-disk-changed-title")?.textContent).toBe("磁盘上的文件已变更");
    expect(buttons().map((b) => b.textContent)).toEqual(["继续编辑", "另存为…", "重新加载"]);
  });
});

describe("password dialog", () => {
  it.each([
    ["", 0],
    ["1234567", 0],
    ["12345678", 1],
    ["123456789012", 2],
    ["1234567890123456", 3],
  ])("rates %j as %i", (password, strength) => {
    expect(passwordStrength(password)).toBe(strength);
  });

  it.each([
    { mode: "set", password: "", confirmation: "", problem: "pro.password.empty" },
    { mode: "set", password: "1234567", confirmation: "1234567", problem: "pro.password.tooShort" },
    { mode: "set", password: "12345678", confirmation: "12345679", problem: "pro.password.mismatch" },
    { mode: "set", password: "12345678", confirmation: "12345678", problem: null },
    { mode: "unlock", password: "x", confirmation: "", problem: null },
    { mode: "unlock", password: "", confirmation: "", problem: "pro.password.empty" },
  ] as const)("$mode: $password / $confirmation → $problem", ({ mode, password, confirmation, problem }) => {
    expect(passwordProblem(mode, password, confirmation)).toBe(problem);
  });

  it("names the product in the set description and refuses a short password on submit", () => {
    const onSubmit = vi.fn();
    render(<PasswordDialog open mode="set" boardName="Plan" onSubmit={onSubmit} onCancel={() => {}} />);
    expect(host.querySelector(".nookpane-modal-body")?.textContent).toBe(
      "At least 8 characters. Forgetting it is unrecoverable — Nookpane has no backdoor.",
    );
    act(() => host.querySelector<HTMLFormElement>("form")!.requestSubmit());
    expect(host.querySelector("[role=alert]")?.textContent).toBe("Enter the password");
    expect(onSubmit).not.toHaveBeenCalled();
  });

  it("ignores a press on the overlay while busy and cancels on one otherwise", () => {
    const onCancel = vi.fn();
    render(<PasswordDialog open mode="unlock" boardName="Plan" busy onSubmit={() => {}} onCancel={onCancel} />);
    const overlay = host.querySelector<HTMLElement>(".nookpane-password-overlay")!;
    act(() => void overlay.dispatchEvent(new PointerEvent("pointerdown", { bubbles: true })));
    expect(onCancel).not.toHaveBeenCalled();
    render(<PasswordDialog open mode="unlock" boardName="Plan" onSubmit={() => {}} onCancel={onCancel} />);
    act(() => void overlay.dispatchEvent(new PointerEvent("pointerdown", { bubbles: true })));
    expect(onCancel).toHaveBeenCalledTimes(1);
  });
});
