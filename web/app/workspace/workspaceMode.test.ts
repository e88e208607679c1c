import { describe, expect, it, vi } from "vitest";
import { t } from "../../settings/messages";
import { createWorkspaceBoard, readRenameAnswer, renameBoardFile } from "./workspaceFiles";
import type { WorkspaceFileAccess } from "./workspaceFiles";
import { createWorkspaceMode } from "./workspaceMode";
import type { WorkspaceFolder } from "./workspaceMode";

/**
 * Files as a set of paths; writes and renames are logged and refuse a taken name, as the host's do. A path in
 * `takenLate` is taken by another program just after the first look at it.
 */
function memoryFiles(paths: string[], takenLate: string[] = []): WorkspaceFileAccess & { files: Set<string>; log: string[] } {
  const files = new Set(paths);
  const log: string[] = [];
  const late = new Set(takenLate);
  const refuseTaken = (p: string) => {
    if (files.has(p)) throw new Error(`${p}: File exists`);
  };
  return {
    files,
    log,
    exists: async (p) => {
      const found = files.has(p);
      if (late.delete(p)) files.add(p);
      return found;
    },
    writeNewFile: async (p) => {
      refuseTaken(p);
      files.add(p);
      log.push(`write ${p}`);
    },
    renameNoReplace: async (from, to) => {
      refuseTaken(to);
      files.delete(from);
      files.add(to);
      log.push(`rename ${from} ${to}`);
    },
    newBoardBytes: async () => new Uint8Array([1]),
  };
}

describe("board files in a workspace", () => {
  it("names a new board after the first free Untitled name", async () => {
    const files = memoryFiles(["/w/Untitled.nook", "/w/Untitled 2.nook", "/w/sub/Untitled 3.nook"]);
    expect(await createWorkspaceBoard("/w", files)).toBe("/w/Untitled 3.nook");
    expect(await createWorkspaceBoard("/w/", files)).toBe("/w/Untitled 4.nook");
    expect(files.log).toEqual(["write /w/Untitled 3.nook", "write /w/Untitled 4.nook"]);
  });

  it.each([
    { answer: null, expected: { kind: "none" } },
    { answer: "  ", expected: { kind: "none" } },
    { answer: "Plan", expected: { kind: "none" } },
    { answer: " Plan.NOOK ", expected: { kind: "none" } },
    { answer: "a/b", expected: { kind: "invalid" } },
    { answer: 'say "hi"', expected: { kind: "invalid" } },
    { answer: "C:thing", expected: { kind: "invalid" } },
    { answer: " Plan 2.nook", expected: { kind: "name", stem: "Plan 2" } },
  ])("reads the rename answer $answer", ({ answer, expected }) => {
    expect(readRenameAnswer(answer, "Plan")).toEqual(expected);
  });

  it("renames beside the file to the first free name", async () => {
    const files = memoryFiles(["/w/sub/Plan.nook", "/w/sub/Plan 2.nook", "/w/Plan 2 2.nook"]);
    expect(await renameBoardFile("/w/sub/Plan.nook", "Plan 2", files)).toBe("/w/sub/Plan 2 2.nook");
    expect(files.log).toEqual(["rename /w/sub/Plan.nook /w/sub/Plan 2 2.nook"]);
  });

  it("moves on to the next name when another program takes the free one before the write or rename", async () => {
    const files = memoryFiles(["/w/Plan.nook"], ["/w/Untitled.nook", "/w/Idea.nook", "/w/Idea 2.nook"]);
    expect(await createWorkspaceBoard("/w", files)).toBe("/w/Untitled 2.nook");
    expect(await renameBoardFile("/w/Plan.nook", "Idea", files)).toBe("/w/Idea 3.nook");
    expect(files.log).toEqual(["write /w/Untitled 2.nook", "rename /w/Plan.nook /w/Idea 3.nook"]);
  });
});

describe("workspace mode", () => {
  function setup(options: { dir?: string; isFolder?: (p: string) => boolean; answer?: string | null; files?: string[] } = {}) {
    const files = memoryFiles(options.files ?? []);
    const ws: WorkspaceFolder = {
      dir: options.dir ?? "",
      error: null,
      pick: vi.fn(async () => null),
      openDir: vi.fn(async (p: string) => {
        if (!(options.isFolder ?? (() => true))(p)) {
          ws.error = `not a folder: ${p}`;
          return false;
        }
        ws.dir = p;
        return true;
      }),
      refresh: vi.fn(),
      clear: vi.fn(),
    };
    const toasts: string[] = [];
    const deps = {
      workspace: () => ws,
      settled: async () => {},
      tabs: { openManyInTab: vi.fn(async () => true) },
      keeper: { opened: vi.fn(async () => {}), stopAutomatic: vi.fn() },
      files: async () => files,
      prompt: vi.fn(() => options.answer ?? null),
      toast: (message: string, tone?: "error") => toasts.push(tone ? `${tone}: ${message}` : message),
      t: (key: string, params?: Record<string, string | number>) => t("en", key, params),
      refreshRecentWorkspaces: vi.fn(),
      boardMoved: vi.fn(),
      addWorkspaceBoard: vi.fn(),
    };
    return { ws, files, toasts, deps, mode: createWorkspaceMode(deps) };
  }

  it("opens a folder as the workspace, restoring its tabs, and tells why one could not be opened", async () => {
    const { deps, mode, toasts } = setup({ dir: "/old", isFolder: (p) => p !== "/file.nook" });
    await mode.openWorkspace("/file.nook");
    expect(toasts).toEqual(["error: Open failed: not a folder: /file.nook"]);
    expect(deps.keeper.opened).not.toHaveBeenCalled();

    await mode.openWorkspace("/w");
    expect(deps.keeper.opened).toHaveBeenCalledWith("/old", "/w");
    expect(deps.refreshRecentWorkspaces).toHaveBeenCalled();

    await mode.openWorkspace();
    expect(deps.keeper.opened).toHaveBeenCalledTimes(1);
    expect(deps.keeper.stopAutomatic).toHaveBeenCalledTimes(3);
  });

  it("opens a dropped folder and refuses a dropped file", async () => {
    const { deps, mode, toasts } = setup({ isFolder: (p) => !p.endsWith(".nook") });
    expect(await mode.openDroppedWorkspace("/w/x.nook")).toBe(false);
    expect(await mode.openDroppedWorkspace("/w/Project/")).toBe(true);
    expect(toasts).toEqual(["error: Drop a folder, not a file", "Workspace opened: Project"]);
    expect(deps.keeper.opened).toHaveBeenCalledWith("", "/w/Project/");
  });

  it("creates a board in the folder and reports a failed write as a failed open", async () => {
    const { ws, files, mode, toasts } = setup({ dir: "/w", files: ["/w/Untitled.nook"] });
    await mode.newWorkspaceBoard();
    expect(files.files.has("/w/Untitled 2.nook")).toBe(true);
    expect(ws.refresh).toHaveBeenCalled();
    files.writeNewFile = async () => {
      throw new Error("disk full");
    };
    await mode.newWorkspaceBoard();
    expect(toasts).toEqual(["Created Untitled 2.nook", "error: Open failed: disk full"]);
  });

  it.each([
    { answer: null, toasts: [], moved: null },
    { answer: "Plan", toasts: [], moved: null },
    { answer: "a/b", toasts: ["error: Rename failed: invalid name"], moved: null },
    { answer: "Notes", toasts: ["Renamed to Notes.nook"], moved: "/w/Notes.nook" },
    { answer: "Taken", toasts: ["error: Rename failed: busy"], moved: null, fail: true },
  ])("renames a board on the answer $answer", async ({ answer, toasts: expected, moved, fail }) => {
    const { deps, files, mode, toasts } = setup({ dir: "/w", answer, files: ["/w/Plan.nook"] });
    if (fail)
      files.renameNoReplace = async () => {
        throw new Error("busy");
      };
    await mode.renameWorkspaceBoard("/w/Plan.nook");
    expect(deps.prompt).toHaveBeenCalledWith("New file name", "Plan");
    expect(toasts).toEqual(expected);
    if (moved) expect(deps.boardMoved).toHaveBeenCalledWith("/w/Plan.nook", moved);
    else expect(deps.boardMoved).not.toHaveBeenCalled();
  });

  it("opens several boards in one go and counts those in the folder as opened from it", async () => {
    const { deps, mode } = setup({ dir: "/w/" });
    await mode.openMany(["/w/a.nook", "/elsewhere/b.nook", "/w/sub/c.nook"], true);
    expect(deps.tabs.openManyInTab).toHaveBeenCalledWith(["/w/a.nook", "/elsewhere/b.nook", "/w/sub/c.nook"], { newTab: true });
    expect(deps.addWorkspaceBoard.mock.calls).toEqual([
      ["/w/", "/w/a.nook"],
      ["/w/", "/w/sub/c.nook"],
    ]);
  });
});
