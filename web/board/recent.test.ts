// @vitest-environment happy-dom
import { beforeEach, describe, expect, it, vi } from "vitest";
import {
  RECENT_FILES_KEY,
  RECENT_WORKSPACES_KEY,
  loadRecentFiles,
  loadRecentWorkspaces,
  rememberRecentFile,
  removeRecentFile,
  removeRecentWorkspace,
  addRecentWorkspace,
  addWorkspaceBoard,
  moveWorkspaceBoard,
  setWorkspaceTabs,
  updateRecentWorkspacePreview,
  workspaceBoards,
  workspaceTabs,
} from "./recent";

beforeEach(() => localStorage.clear());

describe("recent files", () => {
  it("keeps one entry per board, newest first, and at most sixteen", () => {
    for (let i = 0; i < 17; i++) rememberRecentFile(`/b/${i}.nook`, `B${i}`);
    rememberRecentFile("/b/5.nook", "again");
    const list = loadRecentFiles();
    expect(list).toHaveLength(16);
    expect(list[0]).toMatchObject({ path: "/b/5.nook", title: "again" });
    expect(list.filter((e) => e.path === "/b/5.nook")).toHaveLength(1);
    expect(list.some((e) => e.path === "/b/0.nook")).toBe(false);
  });

  it("ignores browser files and empty paths, and tells paths apart by case", () => {
    rememberRecentFile("blob:nookpane://x");
    rememberRecentFile("");
    rememberRecentFile("/b/Plan.nook");
    rememberRecentFile("/b/plan.nook");
    expect(loadRecentFiles().map((e) => e.path)).toEqual(["/b/plan.nook", "/b/Plan.nook"]);
    removeRecentFile("\\b\\Plan.nook".replace(/\\/g, "/"));
    expect(loadRecentFiles().map((e) => e.path)).toEqual(["/b/plan.nook"]);
  });

  it("reads damaged values as empty and shows former board names with the current extension", () => {
    for (const bad of ["{", "42", JSON.stringify({ path: "/x" })]) {
      localStorage.setItem(RECENT_FILES_KEY, bad);
      expect(loadRecentFiles()).toEqual([]);
    }
    localStorage.setItem(RECENT_FILES_KEY, JSON.stringify([{ path: "/a/old.vemlo", title: "Old" }, { path: "" }, { title: "x" }, 7]));
    expect(loadRecentFiles()).toEqual([{ path: "/a/old.nook", title: "Old", openedAt: "" }]);
    expect(JSON.parse(localStorage.getItem(RECENT_FILES_KEY)!)[0].path).toBe("/a/old.nook");
  });
});

describe("recent workspaces", () => {
  it("sanitises entries and removes by path", () => {
    localStorage.setItem(
      RECENT_WORKSPACES_KEY,
      JSON.stringify([
        { path: "/w/one/", openedAt: "2026-01-01T00:00:00Z", count: 3, previewPath: "/w/one/a.nook", boards: ["/w/one/a.nook", 4] },
        { path: "/w/two", name: "Two", count: -1 },
      ]),
    );
    expect(loadRecentWorkspaces()).toEqual([
      { path: "/w/one/", name: "one", openedAt: "2026-01-01T00:00:00Z", count: 3, previewPath: "/w/one/a.nook", boards: ["/w/one/a.nook"] },
      { path: "/w/two", name: "Two", openedAt: "" },
    ]);
    removeRecentWorkspace("/w/one");
    expect(loadRecentWorkspaces().map((w) => w.path)).toEqual(["/w/two"]);
  });

  it("keeps ten workspaces newest first; re-adding one keeps its boards and tabs", () => {
    for (let i = 0; i < 10; i++) addRecentWorkspace(`/w/${i}`, {}, new Date(2026, 0, 1 + i));
    addWorkspaceBoard("/w/3", "/w/3/a.nook");
    setWorkspaceTabs("/w/3", ["/w/3/a.nook", "/w/3/b.nook"], "/w/3/b.nook");
    addRecentWorkspace("/w/10/");
    let list = loadRecentWorkspaces();
    expect(list.map((w) => w.path)).toEqual(["/w/10", "/w/9", "/w/8", "/w/7", "/w/6", "/w/5", "/w/4", "/w/3", "/w/2", "/w/1"]);
    expect(list[0].name).toBe("10");
    addRecentWorkspace("/w/3/", { count: 4, previewPath: "/w/3/b.nook" });
    list = loadRecentWorkspaces();
    expect(list[0]).toMatchObject({ path: "/w/3", count: 4, previewPath: "/w/3/b.nook", boards: ["/w/3/a.nook"], tabs: ["/w/3/a.nook", "/w/3/b.nook"], activePath: "/w/3/b.nook" });
    expect(list.filter((w) => w.path.startsWith("/w/3"))).toHaveLength(1);
    addRecentWorkspace("/w/3", { boards: ["/w/3/c.nook"] });
    expect(workspaceBoards("/w/3/")).toEqual(["/w/3/c.nook"]);
  });

  it("keeps a workspace's boards newest first, once each, thirty at most, and lists an unknown workspace", () => {
    addWorkspaceBoard("", "/w/a.nook");
    addWorkspaceBoard("/w", "");
    expect(loadRecentWorkspaces()).toEqual([]);
    addWorkspaceBoard("/w", "/w/a.nook");
    expect(loadRecentWorkspaces()[0]).toMatchObject({ path: "/w", name: "w", boards: ["/w/a.nook"] });
    for (let i = 0; i < 31; i++) addWorkspaceBoard("/w", `/w/${i}.nook`);
    addWorkspaceBoard("/w", "/w/5.nook");
    const boards = workspaceBoards("/w");
    expect(boards).toHaveLength(30);
    expect(boards[0]).toBe("/w/5.nook");
    expect(boards.filter((b) => b === "/w/5.nook")).toHaveLength(1);
    expect(boards).not.toContain("/w/a.nook");
  });

  it("remembers tabs and previews only for listed workspaces", () => {
    setWorkspaceTabs("/nowhere", ["/nowhere/a.nook"], "/nowhere/a.nook");
    updateRecentWorkspacePreview("/nowhere", { count: 3 });
    expect(loadRecentWorkspaces()).toEqual([]);
    addRecentWorkspace("/w");
    setWorkspaceTabs("/w/", ["/w/a.nook"], "/w/a.nook");
    expect(workspaceTabs("/w")).toEqual({ tabs: ["/w/a.nook"], activePath: "/w/a.nook" });
    setWorkspaceTabs("/w", ["/w/a.nook", "/w/b.nook"]);
    expect(workspaceTabs("/w")).toEqual({ tabs: ["/w/a.nook", "/w/b.nook"] });
    updateRecentWorkspacePreview("/w", { previewPath: "/w/b.nook", count: 2 });
    updateRecentWorkspacePreview("/w", { count: 0 });
    expect(loadRecentWorkspaces()[0]).toMatchObject({ previewPath: "/w/b.nook", count: 0 });
    expect(workspaceTabs("/other")).toEqual({ tabs: [] });
  });

  it("keeps a renamed board's place among the opened boards and the remembered tabs", () => {
    addWorkspaceBoard("/w", "/w/b.nook");
    addWorkspaceBoard("/w", "/w/a.nook");
    addWorkspaceBoard("/w", "/w/c.nook");
    setWorkspaceTabs("/w", ["/w/a.nook", "/w/b.nook"], "/w/a.nook");
    moveWorkspaceBoard("/w/", "/w/a.nook", "/w/z.nook");
    moveWorkspaceBoard("/w", "/w/c.nook", "/w/b.nook");
    expect(workspaceBoards("/w")).toEqual(["/w/b.nook", "/w/z.nook"]);
    expect(workspaceTabs("/w")).toEqual({ tabs: ["/w/z.nook", "/w/b.nook"], activePath: "/w/z.nook" });
  });

  it("reads damaged stored workspaces as empty and tolerates a refusing storage", () => {
    for (const bad of ["{", "null", JSON.stringify({ path: "/w" }), JSON.stringify([{ path: "" }, { name: "x" }, 3])]) {
      localStorage.setItem(RECENT_WORKSPACES_KEY, bad);
      expect(loadRecentWorkspaces()).toEqual([]);
    }
    const spy = vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("QuotaExceededError");
    });
    try {
      expect(() => addRecentWorkspace("/w")).not.toThrow();
    } finally {
      spy.mockRestore();
    }
  });
});
