import { describe, expect, it, vi } from "vitest";
import type { ToastOptions } from "../Toast";
import { createSaveWithFeedback } from "./saveFeedback";

function harness() {
  const toasts: { message: string | null | undefined; options?: ToastOptions }[] = [];
  const save = createSaveWithFeedback({ setToast: (message, options) => toasts.push({ message, options }), t: (key) => `<${key}>` });
  return { toasts, save, last: () => toasts[toasts.length - 1] };
}

const longError = Array.from({ length: 50 }, (_, i) => `line ${i}\n\tsome   detail`).join("\n");

describe("saveWithFeedback", () => {
  it.each([
    { name: "a save that worked", run: async () => true, result: true, toast: "<save.saved>", tone: "success" },
    { name: "a dismissed save dialog", run: async () => Promise.reject(new Error("SAVE CANCELLED by user")), result: false, toast: "<save.cancelled>", tone: undefined },
    { name: "a plain false", run: async () => false, result: false, toast: "<save.failed>", tone: "error" },
    { name: "a thrown text", run: async () => Promise.reject("disk full"), result: false, toast: "<save.failed>：disk full", tone: "error" },
  ])("reports $name", async ({ run, result, toast, tone }) => {
    const { save, last } = harness();
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    expect(await save(run)).toBe(result);
    expect(last().message).toBe(toast);
    expect(last().options?.tone).toBe(tone);
    warn.mockRestore();
  });

  it("shows a long multi-line failure as one line of at most 200 characters", async () => {
    const { save, last } = harness();
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    await save(async () => {
      throw new Error(longError);
    });
    const shown = last().message!.slice("<save.failed>：".length);
    expect(shown).toHaveLength(200);
    expect(shown).not.toMatch(/\s{2}|\n|\t/);
    expect(shown.startsWith("line 0 some detail line 1")).toBe(true);
    expect(warn).toHaveBeenCalledWith("[nookpane] save failed", expect.any(Error));
    warn.mockRestore();
  });

  it("holds a cancellable toast while saving; Cancel reports cancelled unless the file was written", async () => {
    const { save, toasts, last } = harness();
    let finish!: (ok: boolean) => void;
    const pending = save(() => new Promise<boolean>((resolve) => (finish = resolve)));
    expect(toasts[0]).toMatchObject({ message: "<save.saving>", options: { persist: true, progress: null } });
    toasts[0].options!.action!.run();
    expect(last()).toMatchObject({ message: "<save.cancelling>", options: { persist: true, progress: null } });
    finish(false);
    expect(await pending).toBe(false);
    expect(last().message).toBe("<save.cancelled>");

    const written = save(() => new Promise<boolean>((resolve) => (finish = resolve)));
    last().options!.action!.run();
    finish(true);
    expect(await written).toBe(true);
    expect(last().message).toBe("<save.saved>");
  });
});
