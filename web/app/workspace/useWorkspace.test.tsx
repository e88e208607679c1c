// @vitest-environment happy-dom
import { act } from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { loadRecentWorkspaces } from "../../board/recent";
import type { WorkspaceEntry } from "../../board/workspace";
import { mountEachTest, root } from "../../testing/mount";
import { WORKSPACE_DIR_KEY, useWorkspace, type Workspace, type WorkspaceHost } from "./useWorkspace";

mountEachTest();
beforeEach(() => localStorage.clear());

/** A folder tree in memory: folder path → names of board files in it. */
function fakeHost(tree: Map<string, string[]>) {
  let onChange: (() => void) | null = null;
  const host: WorkspaceHost & { stopped: number; cleared: number; change(): void } = {
    stopped: 0,
    cleared: 0,
    fs: {
      readDir: async (p) => {
        const names = tree.get(p);
        if (!names) throw new Error(`read dir ${p}: No such file or directory`);
        return names.map((name) => ({ name, isFile: true, isDirectory: false }));
      },
      stat: async (p) => {
        if (tree.has(p)) return { size: 0, mtime: null, isFile: false, isDirectory: true };
        if (p === "/denied") throw new Error("forbidden path: /denied");
        return { size: 3, mtime: 5, isFile: true, isDirectory: false };
      },
    },
    pickFolder: vi.fn(async () => "/picked/"),
    watchFolder: async (_folder, change) => {
      onChange = change;
      return () => void host.stopped++;
    },
    thumbnail: vi.fn(async (e: WorkspaceEntry) => `blob:${e.path}`),
    clearThumbnails: () => void host.cleared++,
    change: () => onChange?.(),
  };
  return host;
}

async function mountHook(host: WorkspaceHost | null): Promise<{ current: Workspace }> {
  const ref = { current: null as unknown as Workspace };
  function Probe() {
    ref.current = useWorkspace(true, host);
    return null;
  }
  await act(async () => root.render(<Probe />));
  await act(async () => {});
  return ref;
}

describe("useWorkspace", () => {
  it("scans the remembered folder, and once more 300 ms after the last of a burst of changes in it", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    localStorage.setItem(WORKSPACE_DIR_KEY, "/w");
    const tree = new Map([["/w", ["a.nook", "notes.txt"]]]);
    const host = fakeHost(tree);
    const readDir = vi.spyOn(host.fs, "readDir");
    const ws = await mountHook(host);
    expect(ws.current).toMatchObject({ dir: "/w", loading: false, error: null });
    expect(ws.current.entries.map((e) => e.path)).toEqual(["/w/a.nook"]);
    tree.set("/w", ["a.nook", "b.nook"]);
    for (let i = 0; i < 3; i++) {
      await act(async () => host.change());
      await act(async () => void vi.advanceTimersByTime(250));
    }
    expect(readDir).toHaveBeenCalledTimes(1);
    await act(async () => void vi.advanceTimersByTime(50));
    await act(async () => {});
    expect(readDir).toHaveBeenCalledTimes(2);
    expect(ws.current.entries.map((e) => e.name).sort()).toEqual(["a", "b"]);
    expect(host.cleared).toBe(1);
  });

  it("shows a folder that cannot be read as an error with no entries", async () => {
    localStorage.setItem(WORKSPACE_DIR_KEY, "/gone");
    const ws = await mountHook(fakeHost(new Map()));
    expect(ws.current).toMatchObject({ dir: "/gone", entries: [], loading: false, error: "read dir /gone: No such file or directory" });
  });

  it("opens only folders, remembers the one opened and lists it among the recent workspaces", async () => {
    const host = fakeHost(new Map([["/w", ["a.nook"]], ["/picked", []]]));
    const ws = await mountHook(host);
    expect(ws.current.dir).toBe("");
    expect(await ws.current.openDir("  ")).toBe(false);
    expect(await ws.current.openDir("/w/a.nook")).toBe(false);
    expect(ws.current.error).toBeNull();
    let ok = false;
    await act(async () => void (ok = await ws.current.openDir("/denied")));
    expect(ok).toBe(false);
    expect(ws.current.error).toBe("forbidden path: /denied");
    await act(async () => void (ok = await ws.current.openDir(" /w/ ")));
    await act(async () => {});
    expect(ok).toBe(true);
    expect(ws.current).toMatchObject({ dir: "/w", error: null });
    expect(ws.current.entries).toHaveLength(1);
    expect(localStorage.getItem(WORKSPACE_DIR_KEY)).toBe("/w");
    expect(loadRecentWorkspaces()[0]).toMatchObject({ path: "/w", name: "w", count: 1, previewPath: "/w/a.nook" });

    let picked: string | null = null;
    await act(async () => void (picked = await ws.current.pick()));
    expect(picked).toBe("/picked");
    expect(ws.current.dir).toBe("/picked");
    expect(host.stopped).toBe(1);
    expect(loadRecentWorkspaces().map((w) => w.path)).toEqual(["/picked", "/w"]);
  });

  it("forgets the folder on clear and never asks for thumbnails of paths outside it", async () => {
    localStorage.setItem(WORKSPACE_DIR_KEY, "/w");
    const host = fakeHost(new Map([["/w", ["a.nook"]]]));
    const ws = await mountHook(host);
    const inside = ws.current.entries[0];
    expect(await ws.current.thumb(inside)).toBe("blob:/w/a.nook");
    expect(await ws.current.thumb({ ...inside, path: "/w/../etc/x.nook" })).toBeNull();
    expect(await ws.current.thumb({ ...inside, path: "/elsewhere/x.nook" })).toBeNull();
    expect(host.thumbnail).toHaveBeenCalledTimes(1);
    await act(async () => ws.current.clear());
    expect(ws.current).toMatchObject({ dir: "", entries: [], error: null });
    expect(localStorage.getItem(WORKSPACE_DIR_KEY)).toBeNull();
    expect(host.stopped).toBe(1);
  });

  it("stays empty without the desktop program", async () => {
    localStorage.setItem(WORKSPACE_DIR_KEY, "/w");
    const ws = await mountHook(null);
    expect(ws.current.dir).toBe("");
    expect(await ws.current.openDir("/w")).toBe(false);
    expect(await ws.current.pick()).toBeNull();
  });
});
