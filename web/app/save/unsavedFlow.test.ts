import { describe, expect, it, vi } from "vitest";
import { BoardTabs } from "../tabs/boardTabs";
import { FakeTabSession, FakeTextures } from "../tabs/fakeTabSession";
import { UnsavedFlow } from "./unsavedFlow";
import type { UnsavedSession } from "./unsavedFlow";

function setup() {
  const session = new FakeTabSession();
  for (const name of ["a", "b"]) session.files.set(`/b/${name}.nook`, { content: name.toUpperCase() });
  const destroyWindow = vi.fn();
  const modes: string[] = [];
  let flow!: UnsavedFlow;
  const tabs = new BoardTabs({ session, textures: new FakeTextures(), holdOpenPath: (path) => flow.holdOpenPath(path) });
  const port: UnsavedSession = {
    opened: () => session.opened(),
    isDirty: () => session.isDirty(),
    handleSave: () => session.handleSave(),
    handleSaveAs: () => session.handleSaveAs(),
    doOpenPath: (path, mode, options) => {
      modes.push(mode);
      return session.doOpenPath(path, options);
    },
  };
  const saves: string[] = [];
  flow = new UnsavedFlow({
    session: port,
    tabs,
    destroyWindow,
    saveWithFeedback: async (run) => {
      saves.push("save");
      return run().catch(() => false);
    },
  });
  return { session, tabs, flow, destroyWindow, saves, modes };
}

/** A and B open, A edited, B active. */
async function dirtyBackground() {
  const s = setup();
  await s.tabs.openInTab(() => s.session.doOpenPath("/b/a.nook", { keepLock: true }));
  s.session.edit("A edited");
  await s.tabs.openInTab(() => s.session.doOpenPath("/b/b.nook", { keepLock: true }));
  return s;
}

describe("closing the window", () => {
  it("closes at once with clean boards or only the start tab", async () => {
    const { flow, destroyWindow, tabs, session } = setup();
    await flow.requestWindowClose();
    expect(destroyWindow).toHaveBeenCalledTimes(1);
    await tabs.openInTab(() => session.doOpenPath("/b/a.nook", { keepLock: true }));
    await flow.requestWindowClose();
    expect(destroyWindow).toHaveBeenCalledTimes(2);
  });

  it("asks about a dirty background tab, saves it in its own tab, then closes", async () => {
    const { flow, destroyWindow, session, tabs } = await dirtyBackground();
    await flow.requestWindowClose();
    expect(destroyWindow).not.toHaveBeenCalled();
    expect(flow.getState()).toMatchObject({ navigation: { kind: "close", tabId: "tab-start" }, navigationLabel: "a" });

    await Promise.all([flow.saveNavigation(), flow.saveNavigation()]);
    expect(tabs.activeId).toBe("tab-start");
    expect(session.log.filter((l) => l.startsWith("save"))).toEqual(["save /b/a.nook"]);
    expect(session.files.get("/b/a.nook")?.content).toBe("A edited");
    expect(destroyWindow).toHaveBeenCalledTimes(1);
  });

  it("asks about each dirty tab in turn and keeps the window when the user cancels", async () => {
    const { flow, destroyWindow, session } = await dirtyBackground();
    session.edit("B edited");
    await flow.requestWindowClose();
    expect(flow.getState().navigation).toMatchObject({ tabId: "tab-1" });
    await flow.discardNavigation();
    expect(flow.getState().navigation).toMatchObject({ tabId: "tab-start" });
    flow.cancelNavigation();
    expect(flow.getState().navigation).toBeNull();
    expect(destroyWindow).not.toHaveBeenCalled();
  });

  it("keeps the dialog when the save fails", async () => {
    const { flow, destroyWindow, session } = await dirtyBackground();
    session.edit("B edited");
    session.saveResult = async () => false;
    await flow.requestWindowClose();
    await flow.saveNavigation();
    expect(flow.getState().navigation).toMatchObject({ kind: "close", tabId: "tab-1" });
    expect(destroyWindow).not.toHaveBeenCalled();
  });
});

describe("closing a tab", () => {
  it.each([
    { name: "an unknown id", id: "tab-9", answer: false },
    { name: "a clean board", id: "tab-1", answer: true },
  ])("answers $name at once", async ({ id, answer }) => {
    const { flow } = await dirtyBackground();
    expect(await flow.requestCloseTab(id)).toBe(answer);
  });

  it("asks about a dirty background tab with its name, and Save switches to it and saves once", async () => {
    const { flow, session, tabs, saves } = await dirtyBackground();
    const answer = flow.requestCloseTab("tab-start");
    expect(flow.getState().tabClose).toEqual({ tabId: "tab-start", label: "a" });
    expect(await flow.requestCloseTab("tab-1")).toBe(false); // one question at a time
    await Promise.all([flow.saveTabClose(), flow.saveTabClose()]);
    expect(await answer).toBe(true);
    expect(tabs.activeId).toBe("tab-start");
    expect(saves).toEqual(["save"]);
    expect(session.files.get("/b/a.nook")?.content).toBe("A edited");
  });

  it.each([
    { name: "Cancel keeps it", press: (f: UnsavedFlow) => f.cancelTabClose(), answer: false },
    { name: "Don't save closes it", press: (f: UnsavedFlow) => f.discardTabClose(), answer: true },
  ])("$name", async ({ press, answer }) => {
    const { flow, session } = await dirtyBackground();
    const pending = flow.requestCloseTab("tab-start");
    press(flow);
    expect(await pending).toBe(answer);
    expect(session.log.some((l) => l.startsWith("save"))).toBe(false);
  });

  it("answers no when the switch to the tab before its save fails", async () => {
    const { flow, tabs, session } = await dirtyBackground();
    const pending = flow.requestCloseTab("tab-start");
    let release!: () => void;
    session.gate = new Promise((resolve) => (release = resolve));
    const busy = tabs.openInTab(() => session.doOpenPath("/b/b.nook", { keepLock: true }));
    await flow.saveTabClose();
    expect(await pending).toBe(false);
    release();
    await busy;
  });
});

describe("leaving a dirty board from its start page", () => {
  it("holds the open and runs it after Don't save", async () => {
    const { flow, tabs, session } = setup();
    await tabs.openInTab(() => session.doOpenPath("/b/a.nook", { keepLock: true }));
    session.edit("A edited");
    tabs.goHome();
    await tabs.openRecentBoard("/b/b.nook");
    expect(flow.getState()).toMatchObject({ navigation: { kind: "open-path", path: "/b/b.nook" }, navigationLabel: "a" });
    await flow.discardNavigation();
    expect(session.loaded?.path).toBe("/b/b.nook");
    expect(session.log.at(-1)).toBe("open /b/b.nook");
    expect(tabs.tabs).toHaveLength(1);
  });
});

describe("going back by a breadcrumb", () => {
  it("goes at once from a clean board, and holds the crumb for the unsaved dialog from a dirty one", async () => {
    for (const answer of ["cancel", "discard", "save"] as const) {
      const { flow, session, tabs, modes } = setup();
      await tabs.openInTab(() => session.doOpenPath("/b/b.nook", { keepLock: true }));
      session.edit("B edited");
      await flow.navigateWithUnsavedCheck({ kind: "open-crumb", path: "/b/a.nook" });
      expect(flow.getState()).toMatchObject({ navigation: { kind: "open-crumb", path: "/b/a.nook" }, navigationLabel: "b" });
      expect(session.opened()?.path).toBe("/b/b.nook");

      if (answer === "cancel") flow.cancelNavigation();
      else if (answer === "discard") await flow.discardNavigation();
      else await flow.saveNavigation();
      expect(flow.getState().navigation).toBeNull();
      expect(session.opened()?.path, answer).toBe(answer === "cancel" ? "/b/b.nook" : "/b/a.nook");
      expect(session.log.filter((l) => l.startsWith("save")), answer).toEqual(answer === "save" ? ["save /b/b.nook"] : []);
      expect(modes, answer).toEqual(answer === "cancel" ? [] : ["crumb"]);
      // The outer board opens in the tab of the inner one.
      expect(tabs.tabs.length, answer).toBe(1);
      if (answer === "cancel") continue;

      // The outer board is clean: its crumbs go at once.
      await flow.navigateWithUnsavedCheck({ kind: "open-crumb", path: "/b/b.nook" });
      expect(flow.getState().navigation).toBeNull();
      expect(session.opened()?.path).toBe("/b/b.nook");
      expect(modes).toEqual(["crumb", "crumb"]);
    }
  });
});
