// @vitest-environment happy-dom
import { beforeEach, describe, expect, it } from "vitest";
import {
  RECENT_FILES_KEY,
  RECENT_WORKSPACES_KEY,
  loadRecentFiles,
  loadRecentWorkspaces,
  rememberRecentFile,
  removeRecentFile,
  removeRecentWorkspace,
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
});
