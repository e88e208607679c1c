import { describe, expect, it } from "vitest";
import { BoardTabs } from "./boardTabs";
import { FakeTabSession, FakeTextures, MemoryWorkspaceStore } from "./fakeTabSession";
import { AUTO_RESTORE_DELAY_MS, WorkspaceTabsKeeper } from "./workspaceTabs";

function setup() {
  const session = new FakeTabSession();
  for (const path of ["/w/a.nook", "/w/b.nook", "/v/c.nook", "/x/o.nook"]) session.files.set(path, { content: path });
  const store = new MemoryWorkspaceStore(session);
  store.tabs.set("/w", { paths: ["/w/a.nook", "/w/b.nook"], activePath: "/w/b.nook" });
  store.tabs.set("/v", { paths: ["/v/c.nook"], activePath: null });
  const tabs = new BoardTabs({ session, textures: new FakeTextures(), holdOpenPath: () => {}, workspace: store });
  const timers: { run: () => void; ms: number; cancelled: boolean }[] = [];
  const keeper = new WorkspaceTabsKeeper({
    tabs,
    schedule: (run, ms) => {
      const timer = { run, ms, cancelled: false };
      timers.push(timer);
      return () => (timer.cancelled = true);
    },
  });
  const fire = async () => {
    for (const timer of timers.splice(0)) if (!timer.cancelled) timer.run();
    await new Promise((resolve) => setTimeout(resolve, 0));
  };
  const paths = () => tabs.tabs.map((t) => t.snap?.opened.path ?? t.path ?? "start");
  const detach = keeper.attach();
  return { session, store, tabs, keeper, timers, fire, paths, detach };
}

describe("remembered workspace tabs", () => {
  it("restores the stored folder's tabs once, a moment after start-up, without writing over them first", async () => {
    const { store, tabs, keeper, timers, fire, paths, session } = setup();
    keeper.setFolder("/w");
    await tabs.newStartTab();
    expect(store.getWorkspaceTabs("/w").paths).toEqual(["/w/a.nook", "/w/b.nook"]);
    expect(timers.map((t) => t.ms)).toEqual([AUTO_RESTORE_DELAY_MS]);
    await fire();
    expect(paths()).toEqual(["start", "start", "/w/a.nook", "/w/b.nook"]);
    expect(session.loaded?.path).toBe("/w/b.nook");

    // From now on the list follows the tabs.
    await tabs.activateTab(tabs.tabs[2].id);
    expect(store.getWorkspaceTabs("/w")).toEqual({ paths: ["/w/a.nook", "/w/b.nook"], activePath: "/w/a.nook" });
    keeper.setFolder("");
    keeper.setFolder("/w/");
    expect(timers).toHaveLength(0);
  });

  it("schedules the start-up restore again when it is detached and attached anew, as a remount does", async () => {
    const { keeper, timers, fire, paths, detach } = setup();
    keeper.setFolder("/w");
    detach();
    expect(timers[0].cancelled).toBe(true);
    keeper.attach();
    keeper.setFolder("/w");
    await fire();
    expect(paths()).toEqual(["start", "/w/a.nook", "/w/b.nook"]);
  });

  it("opening another folder restores it at once and drops the scheduled restore of the old one", async () => {
    const { keeper, fire, paths, session } = setup();
    keeper.setFolder("/w");
    await keeper.opened("/w", "/v");
    expect(paths()).toEqual(["start", "/v/c.nook"]);
    keeper.setFolder("/v");
    await fire();
    expect(paths()).toEqual(["start", "/v/c.nook"]);
    expect(session.loaded?.path).toBe("/v/c.nook");
  });

  it("keeps a dirty tab when another workspace opens, and does not restore the open folder a second time", async () => {
    const { tabs, keeper, paths, session } = setup();
    keeper.stopAutomatic();
    keeper.setFolder("/x");
    await tabs.openInTab(() => session.doOpenPath("/x/o.nook", { keepLock: true }));
    session.edit("unsaved");
    await keeper.opened("/x", "/w");
    await tabs.snapshotActiveTab();
    expect(paths()).toEqual(["/x/o.nook", "/w/a.nook", "/w/b.nook"]);
    expect(tabs.tabs[0].dirty).toBe(true);

    const log = session.log.length;
    await keeper.opened("/w/", "/w");
    expect(session.log.slice(log)).toEqual([]);
    expect(paths()).toEqual(["/x/o.nook", "/w/a.nook", "/w/b.nook"]);
  });
});
