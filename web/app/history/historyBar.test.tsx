// @vitest-environment happy-dom
import { act } from "react";
import { describe, expect, it, vi } from "vitest";
import { host, mountEachTest, renderInLocale as render } from "../../testing/mount";
import { HistoryBar, formatHistoryBytes, type HistoryBarProps } from "./HistoryBar";

mountEachTest();

function props(patch: Partial<HistoryBarProps> = {}): HistoryBarProps {
  return {
    open: true, enabled: true, previewSeq: null, baseSeq: null,
    snapshots: [1, 2, 3].map((seq) => ({ seq, createdAt: "2026-01-0" + seq + "T10:00:00.000Z", basedOn: null })),
    usage: { bytes: 2048, count: 3 }, assets: [],
    onClose: vi.fn(), onEnable: vi.fn(), onPreview: vi.fn(), onLatest: vi.fn(), onEditFrom: vi.fn(), onDelete: vi.fn(), onCleanup: vi.fn(),
    ...patch,
  };
}

const buttonLabels = () => [...host.querySelectorAll("button")].map((b) => b.textContent);

describe("history bar", () => {
  it.each([
    [0, "0 B"], [1023, "1023 B"], [1024, "1 KB"], [1_048_575, "1023 KB"], [1_048_576, "1.0 MB"], [1_073_741_824, "1.00 GB"],
  ])("%d bytes show as %s", (bytes, text) => {
    expect(formatHistoryBytes(bytes)).toBe(text);
  });

  it("offers to turn history on while it is off, and nothing while closed", () => {
    const p = props({ enabled: false });
    render(<HistoryBar {...p} />);
    act(() => host.querySelector<HTMLButtonElement>(".nookpane-btn-primary")!.click());
    expect(p.onEnable).toHaveBeenCalled();
    render(<HistoryBar {...props({ open: false })} />);
    expect(host.innerHTML).toBe("");
  });

  it("shows the newest version by default; a preview adds its badge, edit-from and delete", () => {
    const p = props();
    render(<HistoryBar {...p} />);
    expect(host.querySelector<HTMLInputElement>("input[type=range]")!.value).toBe("3");
    expect(host.querySelector("[data-history-action=delete]")).toBeNull();
    expect(host.querySelector(".nookpane-history-usage")?.textContent).toBe("2 KB / 2 GB · 3 / 200 snapshots");
    act(() => [...host.querySelectorAll<HTMLButtonElement>(".nookpane-history-tick")][0].click());
    expect(p.onPreview).toHaveBeenCalledWith(1);

    render(<HistoryBar {...props({ ...p, previewSeq: 2, baseSeq: 1 })} />);
    expect([...host.querySelectorAll(".nookpane-history-badge")].map((b) => b.textContent)).toEqual(["Previewing v2", "Editing from v1"]);
    expect(host.querySelector(".nookpane-history-tick.is-active")?.textContent).toBe("v2");
    act(() => host.querySelector<HTMLButtonElement>("[data-history-action=delete]")!.click());
    expect(p.onDelete).toHaveBeenCalledWith(2);
    expect(buttonLabels()).toContain("Edit from v2");
  });

  it("lists stored asset versions with the versions that use them", () => {
    render(<HistoryBar {...props({ assets: [{ id: "img_1", ext: ".png", bytes: 10, refs: [1, 3] }, { id: "abcdef01", ext: "", bytes: 5, refs: [] }] })} />);
    act(() => [...host.querySelectorAll<HTMLButtonElement>(".nookpane-history-actions button")].at(-1)!.click());
    expect([...host.querySelectorAll(".nookpane-history-assets li")].map((li) => li.textContent)).toEqual([
      "img_1.png 10 B v1 · v3",
      "abcdef01 5 B 1 unreferenced · 5 B",
    ]);
  });
});
