// @vitest-environment happy-dom
// The update flow against a host of our own: when an offer is shown, what turning it down remembers, the
// download's progress and failures, and the dialog in each of its phases.
import { act } from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { mountEachTest, renderInLocale, root } from "../../testing/mount";
import { formatByteSize } from "./byteSize";
import { UpdateDialog, type UpdateDialogProps } from "./UpdateDialog";
import {
  RELEASE_PAGE_URL,
  SILENT_CHECK_DELAY_MS,
  SKIPPED_VERSION_KEY,
  useUpdater,
  type ShellUpdate,
  type Updater,
  type UpdaterShell,
} from "./useUpdater";

mountEachTest({ fakeTimers: true });
beforeEach(() => localStorage.clear());

const q = (sel: string) => document.querySelector(sel) as HTMLElement | null;

function fakeShell() {
  let nextRid = 1;
  const shell = {
    installKind: vi.fn<UpdaterShell["installKind"]>(async () => "installed"),
    appVersion: vi.fn<UpdaterShell["appVersion"]>(async () => "0.2.3"),
    check: vi.fn<UpdaterShell["check"]>(async () => ({ version: "0.2.4", currentVersion: "0.2.3", body: "Faster", rid: nextRid++ })),
    downloadAndInstall: vi.fn<UpdaterShell["downloadAndInstall"]>(async () => {}),
    close: vi.fn<UpdaterShell["close"]>(async () => {}),
    restart: vi.fn<UpdaterShell["restart"]>(async () => {}),
    openUrl: vi.fn<UpdaterShell["openUrl"]>(async () => {}),
  };
  return shell;
}

function mountUpdater(shell: UpdaterShell | undefined) {
  const out: { current: Updater } = { current: null as unknown as Updater };
  const onToast = vi.fn();
  function Probe() {
    out.current = useUpdater({ locale: "en", onToast, shell });
    return null;
  }
  act(() => root.render(<Probe />));
  return { out, onToast };
}

const settle = () => act(async () => {});
const silentCheck = () => act(async () => void vi.advanceTimersByTime(SILENT_CHECK_DELAY_MS));

describe("useUpdater", () => {
  it("offers a newer version after the quiet check; turning it down keeps later quiet checks quiet for it only", async () => {
    const shell = fakeShell();
    let { out } = mountUpdater(shell);
    await settle();
    expect(out.current.currentVersion).toBe("0.2.3");
    expect(out.current.portable).toBe(false);
    expect(out.current.open).toBe(false);
    await silentCheck();
    expect(out.current.open).toBe(true);
    expect(out.current.info).toEqual({ version: "0.2.4", currentVersion: "0.2.3", notes: "Faster" });
    expect(out.current.latestVersion).toBe("0.2.4");
    act(() => out.current.dismiss());
    expect(out.current.open).toBe(false);
    expect(localStorage.getItem(SKIPPED_VERSION_KEY)).toBe("0.2.4");
    expect(shell.close).toHaveBeenCalledWith(expect.objectContaining({ rid: 1 }));

    // The next start: the quiet check skips 0.2.4 and frees its offer, but asking by hand still offers it.
    ({ out } = mountUpdater(shell));
    await silentCheck();
    expect(out.current.open).toBe(false);
    expect(shell.close).toHaveBeenLastCalledWith(expect.objectContaining({ rid: 2 }));
    await act(async () => out.current.checkNow());
    expect(out.current.open).toBe(true);
    expect(out.current.info?.version).toBe("0.2.4");

    // A newer version than the one turned down is offered by the quiet check again.
    shell.check.mockResolvedValue({ version: "0.2.5", rid: 9 });
    ({ out } = mountUpdater(shell));
    await silentCheck();
    expect(out.current.open).toBe(true);
    expect(out.current.info?.version).toBe("0.2.5");
  });

  it("runs one check at a time, and says so when nothing is newer or the check failed (quietly when silent)", async () => {
    let answer: (value: ShellUpdate | null) => void = () => {};
    const shell = fakeShell();
  shell.check.mockImplementation(() => new Promise<ShellUpdate | null>((resolve) => (answer = resolve)));
    const { out, onToast } = mountUpdater(shell);
    await settle();
    act(() => {
      out.current.checkNow();
      out.current.checkNow();
    });
    expect(out.current.checking).toBe(true);
    await act(async () => answer(null));
    expect(shell.check).toHaveBeenCalledTimes(1);
    expect(out.current.checking).toBe(false);
    expect(out.current.latestVersion).toBe("0.2.3");
    expect(onToast).toHaveBeenLastCalledWith("You are on the latest version", undefined);

    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    shell.check.mockRejectedValue("update feed answered HTTP 500");
    await silentCheck();
    expect(onToast).toHaveBeenCalledTimes(1);
    await act(async () => out.current.checkNow());
    expect(onToast).toHaveBeenLastCalledWith("Update check failed", "error");

    // A feed that never answers counts as a failed check after the time limit.
    shell.check.mockImplementation(() => new Promise(() => {}));
    act(() => out.current.checkNow());
    await act(async () => void vi.advanceTimersByTime(15_000));
    expect(onToast).toHaveBeenCalledTimes(3);
    expect(out.current.checking).toBe(false);
    warn.mockRestore();
  });

  it("downloads with progress, restarts, and keeps the dialog open with the error for a retry", async () => {
    const shell = fakeShell();
    shell.downloadAndInstall.mockImplementationOnce(async (_u, onEvent) => {
      onEvent({ event: "Started", data: { contentLength: 1000 } });
      onEvent({ event: "Progress", data: { chunkLength: 400 } });
      onEvent({ event: "Progress", data: { chunkLength: 250 } });
      throw "update signature does not match the package";
    });
    const { out } = mountUpdater(shell);
    await silentCheck();
    await act(async () => out.current.install());
    expect(out.current.phase).toBe("error");
    expect(out.current.error).toBe("update signature does not match the package");
    expect(out.current.progress).toEqual({ downloaded: 650, total: 1000 });
    expect(out.current.open).toBe(true);
    expect(shell.restart).not.toHaveBeenCalled();

    shell.downloadAndInstall.mockImplementationOnce(async (update, onEvent) => {
      expect(update.rid).toBe(1);
      onEvent({ event: "Started", data: {} });
      onEvent({ event: "Progress", data: { chunkLength: 10 } });
      onEvent({ event: "Finished" });
    });
    await act(async () => out.current.install());
    expect(out.current.phase).toBe("installing");
    expect(out.current.progress).toEqual({ downloaded: 10, total: null });
    expect(shell.restart).toHaveBeenCalledTimes(1);
  });

  it("sends a portable copy to the release page, which turns the version down", async () => {
    const shell = fakeShell();
    shell.installKind.mockResolvedValue("portable");
    const { out } = mountUpdater(shell);
    await silentCheck();
    expect(out.current.portable).toBe(true);
    await act(async () => out.current.openPage());
    expect(shell.openUrl).toHaveBeenCalledWith(RELEASE_PAGE_URL);
    expect(out.current.open).toBe(false);
    expect(localStorage.getItem(SKIPPED_VERSION_KEY)).toBe("0.2.4");
  });

  it("outside the desktop program counts as portable and the quiet check fails without a word", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const { out, onToast } = mountUpdater(undefined);
    await silentCheck();
    warn.mockRestore();
    expect(out.current.portable).toBe(true);
    expect(out.current.open).toBe(false);
    expect(out.current.currentVersion).toBe("0.0.0");
    expect(onToast).not.toHaveBeenCalled();
  });
});

describe("UpdateDialog", () => {
  const info = { version: "0.2.4", currentVersion: "0.2.3", notes: "" };
  function show(props: Partial<UpdateDialogProps>) {
    const handlers = { onClose: vi.fn(), onInstall: vi.fn(), onOpenPage: vi.fn() };
    renderInLocale(<UpdateDialog open info={info} portable={false} phase="idle" progress={null} error={null} {...handlers} {...props} />);
    return handlers;
  }
  const escape = () => act(() => void window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", cancelable: true })));
  const pressBackdrop = () => act(() => void q(".nookpane-update-backdrop")!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true })));
  const buttons = () => [...document.querySelectorAll(".nookpane-update-actions button")].map((b) => b.textContent);

  it("offers the versions, the notes as text and Install; Escape, the backdrop and Later close it", () => {
    const h = show({ info: { ...info, notes: "<b>Faster</b>" } });
    expect(q(".nookpane-update-versions")!.textContent).toBe("v0.2.3 → v0.2.4");
    expect(q("[data-update-notes]")!.textContent).toBe("<b>Faster</b>");
    expect(buttons()).toEqual(["Later", "Install and restart"]);
    escape();
    pressBackdrop();
    act(() => (document.querySelector(".nookpane-update-actions button") as HTMLElement).click());
    expect(h.onClose).toHaveBeenCalledTimes(3);
    act(() => (document.querySelector(".nookpane-btn-primary") as HTMLElement).click());
    expect(h.onInstall).toHaveBeenCalledTimes(1);
  });

  it.each([
    { progress: { downloaded: 1536, total: null }, label: "1.5 KB", fill: "is-indeterminate", size: null },
    { progress: { downloaded: 512, total: 2048 }, label: "25%", fill: "25%", size: "512 B / 2.0 KB" },
    { progress: { downloaded: 3_000_000, total: 2_097_152 }, label: "100%", fill: "100%", size: "2.9 MB / 2.0 MB" },
  ])("shows the download of $progress.downloaded of $progress.total bytes and cannot be closed meanwhile", ({ progress, label, fill, size }) => {
    const h = show({ phase: "downloading", progress });
    expect(q(".nookpane-update-progress-label")!.textContent).toBe(`Downloading…${label}`);
    const bar = q(".nookpane-update-progress-fill")!;
    if (fill === "is-indeterminate") expect(bar.classList.contains(fill)).toBe(true);
    else expect(bar.style.width).toBe(fill);
    expect(q(".nookpane-update-progress-size")?.textContent ?? null).toBe(size);
    escape();
    pressBackdrop();
    expect(h.onClose).not.toHaveBeenCalled();
    expect(buttons()).toEqual([]);
  });

  it("shows the installation, the error with Retry, and the portable hint with the release page", () => {
    show({ phase: "installing" });
    expect(q(".nookpane-update-installing")!.textContent).toBe("Installing…");
    expect(buttons()).toEqual([]);
    const failed = show({ phase: "error", error: "update package is 5 bytes, not the announced 9" });
    expect(q(".nookpane-update-error")!.textContent).toBe("Update failed: update package is 5 bytes, not the announced 9");
    expect(buttons()).toEqual(["Later", "Retry"]);
    act(() => (document.querySelector(".nookpane-btn-primary") as HTMLElement).click());
    expect(failed.onInstall).toHaveBeenCalledTimes(1);
    const portable = show({ portable: true });
    expect(q(".nookpane-update-hint")).not.toBeNull();
    expect(buttons()).toEqual(["Later", "Open release page"]);
    act(() => (document.querySelector(".nookpane-btn-primary") as HTMLElement).click());
    expect(portable.onOpenPage).toHaveBeenCalledTimes(1);
  });

  it("renders nothing without an offer", () => {
    show({ info: null });
    expect(q(".nookpane-update-dialog")).toBeNull();
  });
});

it.each([
  [0, ""], [-1, ""], [Number.NaN, ""], [Infinity, ""], [null, ""],
  [1023, "1023 B"], [1024, "1.0 KB"], [1_048_575, "1024.0 KB"], [1_048_576, "1.0 MB"],
])("formatByteSize(%s) is %j", (n, text) => {
  expect(formatByteSize(n)).toBe(text);
});
