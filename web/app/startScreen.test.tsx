// @vitest-environment happy-dom
import { act } from "react";
import { describe, expect, it, vi } from "vitest";
import { LocaleProvider } from "../settings/messages";
import { StartScreen } from "./StartScreen";
import type { StartScreenProps } from "./StartScreen";
import { cardMenuPosition, formatStartDate, orderWorkspaceEntries, workspaceCardSub } from "./startScreen";
import type { WorkspaceEntry } from "./startScreen";
import { host, mountEachTest, root } from "../testing/mount";

const entry = (path: string, modifiedMs: number): WorkspaceEntry => ({ path, rel: path, name: path, size: 1, modifiedMs, locked: false });

describe("start screen rules", () => {
  it("orders a workspace's boards by recent use, then newest first, reading paths without case", () => {
    const entries = [entry("/w/c.nook", 5), entry("/w/a.nook", 1), entry("/w/d.nook", 9), entry("/w/b.nook", 2)];
    const order = orderWorkspaceEntries(entries, ["\\W\\B.nook", "/w/a.nook"]).map((e) => e.path);
    expect(order).toEqual(["/w/b.nook", "/w/a.nook", "/w/d.nook", "/w/c.nook"]);
  });

  it.each([
    ["far lower-right corner", 5000, 5000, { left: 1024 - 228, top: 768 - 92 }],
    ["upper-left corner", 2, 3, { left: 8, top: 8 }],
    ["middle", 300, 200, { left: 300, top: 200 }],
  ])("keeps the card menu inside the window: %s", (_label, x, y, expected) => {
    expect(cardMenuPosition(x, y, 1024, 768)).toEqual(expected);
  });

  it("formats dates and leaves invalid ones empty; a workspace card's line drops empty parts", () => {
    expect(formatStartDate("not a date")).toBe("");
    expect(formatStartDate("")).toBe("");
    expect(formatStartDate("2026-02-03T04:05:00Z", "en")).toMatch(/Feb/);
    expect(workspaceCardSub(null, "Feb 3")).toBe("Feb 3");
    expect(workspaceCardSub("3 boards", "Feb 3")).toBe("3 boards · Feb 3");
  });
});

describe("StartScreen", () => {
  mountEachTest();

  const render = (overrides: Partial<StartScreenProps>) => {
    const props: StartScreenProps = {
      recent: [],
      getThumbnail: async () => null,
      onNew: () => {},
      onOpen: () => {},
      onOpenRecent: () => {},
      ...overrides,
    };
    act(() =>
      root.render(
        <LocaleProvider locale="en" onLocaleChange={() => {}}>
          <StartScreen {...props} />
        </LocaleProvider>,
      ),
    );
  };
  const recent = [{ path: "/b/Plan.nook", title: "Plan", openedAt: "2026-02-03T04:05:00Z" }];
  const rightClick = (el: Element) =>
    act(() => {
      el.dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, cancelable: true, clientX: 10, clientY: 10 }));
    });

  it("shows both empty texts, and no workspace button or section without their actions", () => {
    render({ onOpenRecentWorkspace: () => {} });
    expect([...host.querySelectorAll(".nookpane-start-empty")].map((e) => e.textContent)).toEqual(["No recent boards yet", "No recent workspaces"]);
    render({});
    expect(host.querySelector(".nookpane-start-workspace-btn")).toBeNull();
    expect(host.querySelector('[data-section="recent-workspaces"]')).toBeNull();
  });

  it("offers kept unsaved work only when there is some: a card restores it, × discards it without restoring", () => {
    const onRecover = vi.fn();
    const onDiscardRecovery = vi.fn();
    render({ recoveries: [], onRecover, onDiscardRecovery });
    expect(host.querySelector('[data-section="recoveries"]')).toBeNull();
    const recoveries = [
      { key: "0badf00d-Plan.nook", title: "Plan", path: "/b/Plan.nook", savedAt: "2026-02-03T04:05:00Z" },
      { key: "12345678-inst", title: "", path: "", savedAt: "" },
    ];
    render({ recoveries, onRecover, onDiscardRecovery });
    const section = host.querySelector('[data-section="recoveries"]')!;
    expect(section.querySelector(".nookpane-start-section-title")?.textContent).toBe("Unsaved work from last time");
    expect([...section.querySelectorAll(".nookpane-start-card-name")].map((e) => e.textContent)).toEqual(["Plan", "Untitled"]);
    const removes = section.querySelectorAll<HTMLElement>(".nookpane-start-card-remove");
    expect(removes[0].title).toBe("Discard");
    act(() => removes[1].click());
    expect(onDiscardRecovery).toHaveBeenCalledWith("12345678-inst");
    expect(onRecover).not.toHaveBeenCalled();
    act(() => section.querySelector<HTMLElement>(".nookpane-start-card-main")!.click());
    expect(onRecover).toHaveBeenCalledWith("0badf00d-Plan.nook");
  });

  it("removes a card with × without opening it", () => {
    const onOpenRecent = vi.fn();
    const onRemoveRecent = vi.fn();
    render({ recent, onOpenRecent, onRemoveRecent });
    act(() => (host.querySelector(".nookpane-start-card-remove") as HTMLElement).click());
    expect(onRemoveRecent).toHaveBeenCalledWith("/b/Plan.nook");
    expect(onOpenRecent).not.toHaveBeenCalled();
  });

  it("opens a card on a primary click only", () => {
    const onOpenRecent = vi.fn();
    render({ recent, onOpenRecent });
    const main = host.querySelector(".nookpane-start-card-main") as HTMLElement;
    act(() => {
      main.dispatchEvent(new PointerEvent("pointerdown", { bubbles: true, button: 2 }));
      main.click();
    });
    expect(onOpenRecent).not.toHaveBeenCalled();
    act(() => {
      main.dispatchEvent(new PointerEvent("pointerdown", { bubbles: true, button: 0 }));
      main.click();
    });
    expect(onOpenRecent).toHaveBeenCalledWith("/b/Plan.nook");
  });

  it("offers the card menu only when both of its actions exist, and closes it on a press outside", () => {
    render({ recent, onCopyPath: () => {} });
    rightClick(host.querySelector(".nookpane-start-card")!);
    expect(host.querySelector(".nookpane-start-menu")).toBeNull();

    const onRevealPath = vi.fn();
    render({ recent, onCopyPath: () => {}, onRevealPath });
    rightClick(host.querySelector(".nookpane-start-card")!);
    const items = host.querySelectorAll(".nookpane-start-menu-item");
    expect(items).toHaveLength(2);
    act(() => (items[1] as HTMLElement).click());
    expect(onRevealPath).toHaveBeenCalledWith("/b/Plan.nook");
    expect(host.querySelector(".nookpane-start-menu")).toBeNull();

    rightClick(host.querySelector(".nookpane-start-card")!);
    act(() => {
      window.dispatchEvent(new Event("pointerdown"));
    });
    expect(host.querySelector(".nookpane-start-menu")).toBeNull();
  });

  it("shows a workspace card's count and date, and drops a thumbnail that answers for a former path", async () => {
    let answer: (src: string) => void = () => {};
    const getThumbnail = vi.fn((path: string) =>
      path === "/w/one/a.nook" ? new Promise<string | null>((resolve) => (answer = resolve)) : Promise.resolve(null),
    );
    const ws = (previewPath: string) => [{ path: "/w/one", name: "one", openedAt: "2026-02-03T04:05:00Z", count: 3, previewPath }];
    render({ recentWorkspaces: ws("/w/one/a.nook"), onOpenRecentWorkspace: () => {}, getThumbnail });
    expect(host.querySelector(".is-workspace .nookpane-start-card-sub")!.textContent).toMatch(/^3 boards · Feb/);
    render({ recentWorkspaces: ws("/w/one/b.nook"), onOpenRecentWorkspace: () => {}, getThumbnail });
    await act(async () => answer("blob:old"));
    expect(host.querySelector(".nookpane-start-card-thumb img")).toBeNull();
    expect(host.querySelector(".nookpane-start-card-fallback")!.textContent).toBe("▤");
  });

  it("lists a workspace's boards in their order, with now for an unknown time and without a menu", () => {
    const onOpen = vi.fn();
    render({
      onCopyPath: () => {},
      onRevealPath: () => {},
      workspaceMode: {
        dir: "/w/one",
        name: "one",
        entries: [entry("/w/one/a.nook", 0), entry("/w/one/b.nook", 5)],
        boards: ["/w/one/b.nook"],
        onOpen,
        onNewBoard: () => {},
        onRefresh: () => {},
        onExit: () => {},
        onManage: () => {},
      },
    });
    const names = [...host.querySelectorAll(".nookpane-start-card-name")].map((e) => e.textContent);
    expect(names).toEqual(["/w/one/b.nook", "/w/one/a.nook"]);
    expect(host.querySelectorAll(".nookpane-start-card-sub")[1].textContent).not.toBe("");
    rightClick(host.querySelector(".nookpane-start-card")!);
    expect(host.querySelector(".nookpane-start-menu")).toBeNull();
    act(() => (host.querySelector(".nookpane-start-card-main") as HTMLElement).click());
    expect(onOpen).toHaveBeenCalledWith("/w/one/b.nook");
  });
});
