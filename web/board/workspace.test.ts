import { mkdirSync, mkdtempSync, rmSync, symlinkSync, utimesSync, writeFileSync } from "node:fs";
import { lstat, open, readdir, stat } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, describe, expect, it } from "vitest";
import { folderName, isSkippedName, pathUnderFolder, scanWorkspace, trimFolderPath, type WorkspaceFs } from "./workspace";

// The real file system, as the shell's fs plug-in reports it.
const nodeFs: WorkspaceFs = {
  readDir: async (path) =>
    Promise.all(
      (await readdir(path, { withFileTypes: true })).map(async (d) => {
        const link = d.isSymbolicLink();
        const target = link ? await stat(join(path, d.name)).catch(() => null) : null;
        return {
          name: d.name,
          isDirectory: link ? !!target?.isDirectory() : d.isDirectory(),
          isFile: link ? !!target?.isFile() : d.isFile(),
          isSymlink: link,
        };
      }),
    ),
  stat: async (path) => {
    const s = await lstat(path);
    return { size: s.size, mtime: s.mtimeMs, isFile: s.isFile(), isDirectory: s.isDirectory() };
  },
  readFileHead: async (path, n) => {
    const f = await open(path, "r");
    try {
      const buf = Buffer.alloc(n);
      const { bytesRead } = await f.read(buf, 0, n, 0);
      return new Uint8Array(buf.subarray(0, bytesRead));
    } finally {
      await f.close();
    }
  },
};

const root = mkdtempSync(join(tmpdir(), "nookpane-ws-"));
afterAll(() => rmSync(root, { recursive: true, force: true }));

function put(rel: string, content = "PK\u0003\u0004", mtimeS?: number): void {
  const p = join(root, rel);
  mkdirSync(join(p, ".."), { recursive: true });
  writeFileSync(p, content);
  if (mtimeS !== undefined) utimesSync(p, mtimeS, mtimeS);
}

describe("path checks", () => {
  it.each([
    ["/w/a.nook", "/w", true],
    ["/w/sub/a.nook", "/w/", true],
    ["/w", "/w", false],
    ["/w/", "/w", false],
    ["/wx/a.nook", "/w", false],
    ["/w/../etc/passwd", "/w", false],
    ["/w/./a.nook", "/w", false],
    ["/w//a.nook", "/w", false],
    ["/a.nook", "/", true],
    ["C:\\w\\a.nook", "C:\\w", true],
    ["/w/a.nook", "", false],
  ])("%s under %s: %s", (path, folder, expected) => {
    expect(pathUnderFolder(path, folder)).toBe(expected);
  });

  it.each([
    ["boards", false, false],
    [".hidden.nook", false, true],
    ["", false, true],
    ["..", true, true],
    ["a/b", false, true],
    ["node_modules", true, true],
    ["target", true, true],
    ["dist", true, true],
    ["release", true, true],
    [".git", true, true],
    ["old.history", true, true],
    ["old.history", false, false],
    ["dist", false, false],
    ["Dist", true, false],
  ])("skip %j (folder %s): %s", (name, isFolder, expected) => {
    expect(isSkippedName(name, isFolder)).toBe(expected);
  });

  it("trims folder paths and names their last part", () => {
    expect(trimFolderPath("/w/boards//")).toBe("/w/boards");
    expect(trimFolderPath("/")).toBe("/");
    expect(folderName("C:\\work\\Plans\\")).toBe("Plans");
  });
});

describe("scanWorkspace", () => {
  const deep = (levels: number) => Array.from({ length: levels }, (_, i) => `d${i + 1}`).join("/");
  put("top.nook", "PK", 1_700_000_300);
  put("Caps.NOOK", "PK", 1_700_000_200);
  put("locked.nook", "NOOK01" + "x".repeat(90), 1_700_000_100);
  put(`${deep(8)}/eight.nook`);
  put(`${deep(9)}/nine.nook`);
  put(".git/in-git.nook");
  put("node_modules/pkg/in-modules.nook");
  put("v1.history/in-history.nook");
  put("sub/.hidden.nook");
  put("sub/notes.txt");
  put("sub/inner.nook", "PK", 1_700_000_000);
  mkdirSync(join(root, "sub", "folder.nook"));
  symlinkSync(root, join(root, "sub", "loop"));

  it("lists board files newest first with their names, sizes, times and locks, by the depth and skip rules", async () => {
    const found = await scanWorkspace(nodeFs, root + "/");
    expect(found.map((e) => e.rel).sort()).toEqual(
      ["Caps.NOOK", `${deep(8)}/eight.nook`, "locked.nook", "sub/inner.nook", "top.nook"].sort(),
    );
    const byRel = new Map(found.map((e) => [e.rel, e]));
    expect(byRel.get("Caps.NOOK")).toMatchObject({ name: "Caps", path: `${root}/Caps.NOOK`, size: 2, modifiedMs: 1_700_000_200_000, locked: false });
    expect(byRel.get("locked.nook")?.locked).toBe(true);
    const dated = found.filter((e) => e.modifiedMs < 1_700_001_000_000).map((e) => e.name);
    expect(dated).toEqual(["top", "Caps", "locked", "inner"]);
    for (let i = 1; i < found.length; i++) expect(found[i - 1].modifiedMs).toBeGreaterThanOrEqual(found[i].modifiedMs);
  });

  it("throws when the folder itself cannot be listed, and skips sub-folders that cannot", async () => {
    await expect(scanWorkspace(nodeFs, join(root, "missing"))).rejects.toThrow();
    const flaky: WorkspaceFs = {
      ...nodeFs,
      readDir: (p) => (p.endsWith("/sub") ? Promise.reject(new Error("denied")) : nodeFs.readDir(p)),
    };
    const found = await scanWorkspace(flaky, root);
    expect(found.some((e) => e.rel.startsWith("sub/"))).toBe(false);
    expect(found.some((e) => e.rel === "top.nook")).toBe(true);
  });

  it("never builds a path from a listed name that would leave the folder", async () => {
    const hostile: WorkspaceFs = {
      readDir: async (p) => (p === "/w" ? [{ name: "../escape.nook", isFile: true, isDirectory: false }, { name: "..", isFile: false, isDirectory: true }, { name: "ok.nook", isFile: true, isDirectory: false }] : []),
      stat: async () => ({ size: 1, mtime: 1, isFile: true, isDirectory: false }),
    };
    expect((await scanWorkspace(hostile, "/w")).map((e) => e.path)).toEqual(["/w/ok.nook"]);
  });
});
