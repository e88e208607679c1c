import { describe, expect, it, vi } from "vitest";
import { BoardTabs } from "./boardTabs";
import type { WorkspaceTabsStore } from "./boardTabs";
import { FakeTabSession, FakeTextures, MemoryWorkspaceStore } from "./fakeTabSession";

function setup(files: Record<string, string> = { "/b/a.nook": "A", "/b/b.nook": "B", "/b/c.nook": "C" }) {
  const session = new FakeTabSession();
  for (const [path, content] of Object.entries(files)) session.files.set(path, { content, assets: [`img_${content}`] });
  const textures = new FakeTextures();
  const held: string[] = [];
  const tabs = new BoardTabs({ session, textures, holdOpenPath: (path) => held.push(path) });
  const open = (path: string) => () => session.doOpenPath(path, { keepLock: true });
  return { session, textures, tabs, held, open };
}

/** Tabs A, B, C opened from the start page, the last one active. */
async function threeTabs() {
  const s = setup();
  await s.tabs.openInTab(s.open("/b/a.nook"));
  await s.tabs.openInTab(s.open("/b/b.nook"));
  await s.tabs.openInTab(s.open("/b/c.nook"));
  return s;
}

const ids = (tabs: BoardTabs) => tabs.tabs.map((t) => t.id);

describe("board tabs", () => {
  it("brings a dirty board back with its unsaved content and dirty mark after a round trip", async () => {
    const { session, tabs, open } = setup();
    await tabs.openInTab(open("/b/a.nook"));
    await tabs.openInTab(open("/b/b.nook"));
    await tabs.activateTab(ids(tabs)[0]);
    session.edit("A edited");

    await tabs.activateTab(ids(tabs)[1]);
    expect(session.loaded?.content).toBe("B");
    expect(tabs.find(ids(tabs)[0])).toMatchObject({ dirty: true, title: "a" });
    expect(tabs.getState().activeDirty).toBe(false);

    await tabs.activateTab(ids(tabs)[0]);
    expect(session.loaded).toMatchObject({ path: "/b/a.nook", content: "A edited" });
    expect(await session.isDirty()).toBe(true);
    expect(tabs.getState().activeDirty).toBe(true);
  });

  it("drops a second open or switch that starts while one runs", async () => {
    const { session, tabs, open } = setup();
    let release!: () => void;
    session.gate = new Promise((resolve) => (release = resolve));
    const first = tabs.openInTab(open("/b/a.nook"));
    expect(tabs.getState().chromeHold).toBe(true);
    expect(await tabs.openInTab(open("/b/b.nook"))).toBe(false);
    expect(await tabs.activateTab("tab-start")).toBe(true); // already active: nothing to do
    release();
    expect(await first).toBe(true);
    expect(session.log).toEqual(["open /b/a.nook keep"]);
    expect(tabs.tabs).toHaveLength(1);
    expect(tabs.getState().chromeHold).toBe(false);
  });

  it("replaces the board of a tab whose start page shows, and adds a tab for an open from a board", async () => {
    const { session, tabs, open } = setup();
    await tabs.openInTab(open("/b/a.nook"));
    expect(ids(tabs)).toEqual(["tab-start"]);
    await tabs.openInTab(open("/b/b.nook"));
    expect(ids(tabs)).toEqual(["tab-start", "tab-1"]);
    tabs.goHome();
    await tabs.openInTab(open("/b/c.nook"));
    expect(ids(tabs)).toEqual(["tab-start", "tab-1"]);
    expect(tabs.find("tab-1")?.snap?.opened.path).toBe("/b/c.nook");
    expect(session.shown).toBe("board");
  });

  it("takes back the tab of an open that failed, so no tab pairs a file with another board", async () => {
    const { session, tabs, open } = setup();
    expect(await tabs.openInTab(open("/b/missing.nook"))).toBe(false);
    expect(tabs.tabs).toEqual([{ id: "tab-start", kind: "start", title: "", dirty: false, snap: null }]);
    expect(session.shown).toBe("start");

    await tabs.openInTab(open("/b/a.nook"));
    expect(await tabs.openInTab(open("/b/missing.nook"))).toBe(false);
    expect(ids(tabs)).toEqual(["tab-start"]);
    expect(tabs.activeTab()?.snap?.opened.path).toBe("/b/a.nook");
  });

  it("returns to the active tab's own board from its start page without loading it again", async () => {
    const { session, tabs, open } = setup();
    await tabs.openInTab(open("/b/a.nook"));
    session.edit("A edited");
    tabs.goHome();
    expect(await tabs.openRecentBoard("/b/a.nook")).toBe(true);
    expect(session.loaded?.content).toBe("A edited");
    expect(session.log).toEqual(["open /b/a.nook keep"]);
  });

  it("holds an open over a dirty board at its start page for the unsaved dialog", async () => {
    const { session, tabs, held, open } = setup();
    await tabs.openInTab(open("/b/a.nook"));
    session.edit("A edited");
    tabs.goHome();
    expect(await tabs.openRecentBoard("/b/b.nook")).toBe(false);
    expect(held).toEqual(["/b/b.nook"]);
  });

  it("switches to the tab that already holds a recent board instead of opening it again", async () => {
    const { session, tabs } = await threeTabs();
    await tabs.openRecentBoard("/b/b.nook");
    expect(tabs.activeId).toBe(ids(tabs)[1]);
    expect(session.log.filter((l) => l.startsWith("open"))).toHaveLength(3);
  });

  it.each([
    { name: "the active middle tab", close: 1, active: 1, expected: 1 },
    { name: "the active last tab", close: 2, active: 2, expected: 1 },
    { name: "a background tab", close: 0, active: 2, expected: 1 },
  ])("closing $name activates the tab that slides into place", async ({ close, active, expected }) => {
    const { session, tabs } = await threeTabs();
    await tabs.activateTab(ids(tabs)[active]);
    const before = ids(tabs);
    const closedPath = ["/b/a.nook", "/b/b.nook", "/b/c.nook"][close];
    await tabs.closeTab(before[close]);
    expect(ids(tabs)).toEqual(before.filter((_, i) => i !== close));
    expect(tabs.activeId).toBe(ids(tabs)[expected]);
    expect(session.loaded?.path).toBe(tabs.activeTab()?.snap?.opened.path);
    expect(session.log).toContain(`release ${closedPath}`);
  });

  it("leaves a fresh start tab with a new id when the only tab closes", async () => {
    const { session, tabs, open } = setup();
    await tabs.openInTab(open("/b/a.nook"));
    await tabs.closeTab("tab-start");
    expect(tabs.tabs).toEqual([{ id: "tab-1", kind: "start", title: "", dirty: false, snap: null }]);
    expect(tabs.activeId).toBe("tab-1");
    expect(session.shown).toBe("start");
    expect(session.log).toContain("release /b/a.nook");
  });

  it("opens an unloaded neighbour from its file when the active tab closes", async () => {
    const { session } = setup();
    const workspace: WorkspaceTabsStore = {
      getWorkspaceTabs: () => ({ paths: ["/b/a.nook", "/b/b.nook"], activePath: "/b/a.nook" }),
      setWorkspaceTabs: vi.fn(),
      getWorkspaceBoards: () => [],
      exists: async () => true,
    };
    const withWorkspace = new BoardTabs({ session, textures: new FakeTextures(), holdOpenPath: () => {}, workspace });
    await withWorkspace.restoreWorkspaceTabs("/b");
    expect(withWorkspace.tabs.map((t) => [t.title, t.unloaded ?? false])).toEqual([
      ["", false],
      ["a", false],
      ["b", true],
    ]);
    await withWorkspace.closeTab(withWorkspace.activeId);
    expect(session.loaded?.path).toBe("/b/b.nook");
    expect(withWorkspace.activeTab()).toMatchObject({ title: "b", snap: { opened: { path: "/b/b.nook" } } });
  });

  it("adds two start tabs for two quick clicks on +", async () => {
    const { tabs } = setup();
    await Promise.all([tabs.newStartTab(), tabs.newStartTab()]);
    expect(ids(tabs)).toEqual(["tab-start", "tab-1", "tab-2"]);
  });

  it("keeps the active tab among the owners of live textures and trims the rest to three", async () => {
    const { tabs, textures } = await threeTabs();
    await tabs.newStartTab();
    await tabs.activateTab(ids(tabs)[1]);
    tabs.syncTextures(["img_B"]);
    expect(textures.active).toBe(ids(tabs)[1]);
    expect(textures.trims.at(-1)).toEqual({ owners: ids(tabs), keep: ids(tabs)[1], limit: 3 });
    expect([...textures.owners.get(ids(tabs)[0])!]).toEqual(["img_A"]);
    await tabs.closeTab(ids(tabs)[0]);
    expect(textures.owners.has("tab-start")).toBe(false);
  });
});

describe("workspace tabs", () => {
  const store = (paths: string[], exists: (p: string) => boolean): WorkspaceTabsStore => ({
    getWorkspaceTabs: () => ({ paths, activePath: null }),
    setWorkspaceTabs: vi.fn(),
    getWorkspaceBoards: () => [],
    exists: async (p) => exists(p),
  });

  it("keeps the open tabs when every remembered file is gone", async () => {
    const { session, textures } = setup();
    const tabs = new BoardTabs({ session, textures, holdOpenPath: () => {}, workspace: store(["/w/x.nook"], () => false) });
    await tabs.openInTab(() => session.doOpenPath("/b/a.nook", { keepLock: true }));
    await tabs.restoreWorkspaceTabs("/w");
    expect(tabs.tabs.map((t) => t.snap?.opened.path)).toEqual(["/b/a.nook"]);
  });

  it("never drops a tab with unsaved work, and releases the clean ones it replaces", async () => {
    const { session, textures } = setup({ "/b/a.nook": "A", "/b/b.nook": "B", "/w/x.nook": "X" });
    const workspace = store(["/w/x.nook"], () => true);
    const tabs = new BoardTabs({ session, textures, holdOpenPath: () => {}, workspace });
    await tabs.openInTab(() => session.doOpenPath("/b/a.nook", { keepLock: true }));
    await tabs.openInTab(() => session.doOpenPath("/b/b.nook", { keepLock: true }));
    session.edit("B edited");
    await tabs.activateTab("tab-start");
    await tabs.restoreWorkspaceTabs("/w");

    expect(tabs.tabs.map((t) => t.snap?.opened.path ?? t.path)).toEqual(["/b/b.nook", "/w/x.nook"]);
    expect(tabs.tabs[0]).toMatchObject({ dirty: true });
    expect(session.loaded?.path).toBe("/w/x.nook");
    expect(session.log).not.toContain("release /b/b.nook");
    expect(workspace.setWorkspaceTabs).toHaveBeenCalledWith("/w", ["/w/x.nook"], null);
  });

  it("remembers only the board tabs under the workspace folder", async () => {
    const { session, textures } = setup({ "/w/x.nook": "X", "/wx/y.nook": "Y" });
    const workspace = store([], () => true);
    const tabs = new BoardTabs({ session, textures, holdOpenPath: () => {}, workspace });
    await tabs.openInTab(() => session.doOpenPath("/w/x.nook", { keepLock: true }));
    await tabs.openInTab(() => session.doOpenPath("/wx/y.nook", { keepLock: true }));
    tabs.rememberWorkspaceTabs("/w/");
    expect(workspace.setWorkspaceTabs).toHaveBeenCalledWith("/w/", ["/w/x.nook"], null);
  });
});

describe("restoring a workspace's tabs", () => {
  const W = { "/w/a.nook": "A", "/w/b.nook": "B", "/w/c.nook": "C", "/x/o.nook": "O" };
  function workspaceSetup() {
    const session = new FakeTabSession();
    for (const [path, content] of Object.entries(W)) session.files.set(path, { content });
    const store = new MemoryWorkspaceStore(session);
    const tabs = new BoardTabs({ session, textures: new FakeTextures(), holdOpenPath: () => {}, workspace: store });
    return { session, store, tabs };
  }
  const shown = (tabs: BoardTabs) => tabs.tabs.map((t) => `${t.snap?.opened.path ?? t.path ?? "start"}${t.dirty ? "*" : ""}`);

  it.each([
    {
      name: "a remembered file that is gone is left out; the remembered active tab loads",
      remembered: ["/w/a.nook", "/w/gone.nook", "/w/b.nook"],
      active: "/w/a.nook",
      tabs: ["start", "/w/a.nook", "/w/b.nook"],
      loaded: "/w/a.nook",
    },
    {
      name: "with fewer remembered tabs than opened boards, the boards come back oldest first",
      remembered: ["/w/a.nook"],
      boards: ["/w/c.nook", "/w/b.nook", "/w/a.nook"],
      tabs: ["start", "/w/a.nook", "/w/b.nook", "/w/c.nook"],
      loaded: "/w/c.nook",
    },
    {
      name: "paths outside the folder are never restored",
      remembered: ["/x/o.nook", "/w/b.nook"],
      tabs: ["start", "/w/b.nook"],
      loaded: "/w/b.nook",
    },
    {
      name: "a clean open tab leaves and gives up its lock",
      open: "/x/o.nook",
      remembered: ["/w/a.nook"],
      tabs: ["/w/a.nook"],
      loaded: "/w/a.nook",
      released: ["/x/o.nook"],
    },
    {
      name: "a dirty tab is held, and a remembered board it holds gets no second tab",
      open: "/w/a.nook",
      edit: true,
      remembered: ["/w/a.nook", "/w/b.nook"],
      active: "/w/b.nook",
      tabs: ["/w/a.nook*", "/w/b.nook"],
      loaded: "/w/b.nook",
      released: [],
    },
    {
      name: "every remembered file gone: the open tabs stay as they were",
      open: "/x/o.nook",
      edit: true,
      remembered: ["/w/gone.nook"],
      tabs: ["/x/o.nook*"],
      loaded: "/x/o.nook",
      released: [],
    },
  ])("$name", async (c) => {
    const { session, store, tabs } = workspaceSetup();
    if (c.open) {
      await tabs.openInTab(() => session.doOpenPath(c.open!, { keepLock: true }));
      if (c.edit) session.edit("edited");
    }
    store.tabs.set("/w", { paths: c.remembered, activePath: c.active ?? null });
    if (c.boards) store.boards.set("/w", c.boards);
    await tabs.restoreWorkspaceTabs("/w");
    if (c.edit) await tabs.snapshotActiveTab();
    expect(shown(tabs)).toEqual(c.tabs);
    expect(session.loaded?.path).toBe(c.loaded);
    if (c.released) expect(session.log.filter((l) => l.startsWith("release"))).toEqual(c.released.map((p) => `release ${p}`));
    const unloaded = tabs.tabs.filter((t) => t.unloaded).map((t) => t.path);
    expect(session.log.filter((l) => unloaded.some((p) => l === `open ${p} keep`))).toEqual([]);
  });

  it("follows a renamed board file in loaded and unloaded tabs, so the next restore finds it", async () => {
    const { session, store, tabs } = workspaceSetup();
    store.tabs.set("/w", { paths: ["/w/a.nook", "/w/b.nook"], activePath: "/w/a.nook" });
    await tabs.restoreWorkspaceTabs("/w");
    for (const [from, to] of [["/w/a.nook", "/w/a2.nook"], ["/w/b.nook", "/w/b2.nook"]]) {
      session.files.set(to, session.files.get(from)!);
      session.files.delete(from);
      tabs.renameBoardPath(from, to);
    }
    expect(tabs.tabs.slice(1).map((t) => [t.title, t.snap?.opened.path ?? t.path])).toEqual([
      ["a2", "/w/a2.nook"],
      ["b2", "/w/b2.nook"],
    ]);
    tabs.rememberWorkspaceTabs("/w");
    expect(store.getWorkspaceTabs("/w")).toEqual({ paths: ["/w/a2.nook", "/w/b2.nook"], activePath: "/w/a2.nook" });
    await tabs.activateTab(tabs.tabs[2].id);
    expect(session.loaded?.path).toBe("/w/b2.nook");
  });
});

describe("opening several boards at once", () => {
  it("opens them in order into one tab, the last staying; a failed one does not undo the others", async () => {
    const { session, tabs } = setup();
    expect(await tabs.openManyInTab(["/b/a.nook", "/b/missing.nook", "/b/b.nook"])).toBe(true);
    expect(session.log).toEqual(["open /b/a.nook keep", "open /b/missing.nook keep", "open /b/b.nook keep"]);
    expect(tabs.tabs.map((t) => t.snap?.opened.path)).toEqual(["/b/b.nook"]);

    expect(await tabs.openManyInTab(["/b/c.nook"], { newTab: true })).toBe(true);
    expect(tabs.tabs.map((t) => t.snap?.opened.path)).toEqual(["/b/b.nook", "/b/c.nook"]);
    expect(await tabs.openManyInTab(["/b/missing.nook"], { newTab: true })).toBe(false);
    expect(tabs.tabs).toHaveLength(2);

    // From the start page of a tab whose board has unsaved changes, the boards get a tab of their own.
    session.edit("C edited");
    tabs.goHome();
    await tabs.openManyInTab(["/b/a.nook"]);
    expect(tabs.tabs.map((t) => [t.snap?.opened.path, t.dirty])).toEqual([
      ["/b/b.nook", false],
      ["/b/c.nook", true],
      ["/b/a.nook", false],
    ]);
  });
});
