// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeFileHost } from "../../board/fakeFileHost";
import { sha256Hex } from "../../board/hash";
import { buildPackageZip, createBoardDoc } from "../../board/package";
import type { BoardNode } from "../../board/types";
import type { WorkspaceEntry } from "../../board/workspace";

type Thumbs = typeof import("./thumbnails");
let thumbs: Thumbs;
let files: typeof import("../../board/fileHost");
let host: FakeFileHost;
const render = vi.fn();

const PNG = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 1, 2, 3]);

function node(id: string, x: number, y: number, width: number, height: number, extra: Partial<BoardNode> = {}): BoardNode {
  return { id, type: "sticky", x, y, width, height, rotation: 0, zIndex: 0, props: { text: id }, ...extra } as BoardNode;
}

function board(nodes: BoardNode[], assets: Record<string, Uint8Array> = {}): Uint8Array {
  const doc = createBoardDoc("B");
  doc.scene.nodes = nodes;
  for (const [id, bytes] of Object.entries(assets)) {
    doc.assets.set(id, bytes);
    doc.assetExt.set(id, ".png");
  }
  return buildPackageZip(doc);
}

// A fresh page: the module's memory is empty, while the profile's thumbnail files stay.
async function freshPage(): Promise<void> {
  vi.resetModules();
  files = await import("../../board/fileHost");
  files.configureBoardFiles({ host });
  thumbs = await import("./thumbnails");
  let n = 0;
  thumbs.setThumbnailDeps({
    appDataDir: async () => "/data/",
    render,
    toUrl: (png) => `blob:${++n}:${png.length}`,
  });
}

beforeEach(async () => {
  host = new FakeFileHost();
  render.mockReset();
  render.mockImplementation(async () => ({ blob: new Blob([PNG]), width: 10, height: 10, bytes: PNG.length, fileName: "x.png", shrunk: false }));
  await freshPage();
});
afterEach(() => files.configureBoardFiles({ host: null }));

async function entryOf(path: string): Promise<WorkspaceEntry> {
  const st = await host.stat(path);
  const head = await host.readFileHead(path, 6);
  return { path, rel: path.slice(3), name: "x", size: st.size, modifiedMs: st.mtime ?? 0, locked: new TextDecoder().decode(head) === "NOOK01" };
}

describe("workspace thumbnails", () => {
  it("renders once per file version, shares the pending promise, and keeps the PNG in the profile", async () => {
    host.put("/w/a.nook", board([node("n1", 0, 0, 1920, 480), node("n2", 100, 100, 10, 10)]));
    const entry = await entryOf("/w/a.nook");
    const first = thumbs.workspaceThumbnail(entry);
    expect(thumbs.workspaceThumbnail({ ...entry })).toBe(first);
    expect(await first).toBe(`blob:1:${PNG.length}`);
    expect(render).toHaveBeenCalledTimes(1);
    const [nodes, scale, options] = render.mock.calls[0];
    expect(nodes).toHaveLength(2);
    expect(scale).toBe(0.5);
    expect(options).toMatchObject({ includeBackground: true, padWorld: 0, maxEdge: 960 });
    const cacheFile = `/data/workspace-thumbs/${sha256Hex(thumbs.thumbnailKey(entry))}.png`;
    expect(host.get(cacheFile)).toEqual(PNG);

    thumbs.clearWorkspaceThumbs();
    expect(await thumbs.workspaceThumbnail(entry)).toBe(`blob:1:${PNG.length}`);
    expect(render).toHaveBeenCalledTimes(1);

    // A later start reads the stored picture instead of the board.
    await freshPage();
    host.wholeReads = [];
    expect(await thumbs.workspaceThumbnail(entry)).toBe(`blob:1:${PNG.length}`);
    expect(render).toHaveBeenCalledTimes(1);
    expect(host.wholeReads).toEqual([cacheFile]);

    // A touched board is a new version: a new render under a new file.
    host.put("/w/a.nook", host.get("/w/a.nook")!);
    const touched = await entryOf("/w/a.nook");
    expect(await thumbs.workspaceThumbnail(touched)).not.toBeNull();
    expect(render).toHaveBeenCalledTimes(2);
    expect(host.get(`/data/workspace-thumbs/${sha256Hex(thumbs.thumbnailKey(touched))}.png`)).toEqual(PNG);
  });

  it.each([
    [0.01, 0.01, 2],
    [960, 10, 1],
    [96_000, 10, 0.05],
  ])("a board of %d × %d draws at scale %d", (w, h, scale) => {
    expect(thumbs.thumbnailScale(w, h)).toBe(scale);
  });

  it("answers null without rendering for encrypted, empty, damaged and unreadable boards, and never rejects", async () => {
    host.put("/w/locked.nook", "NOOK01" + "\0".repeat(100));
    host.put("/w/empty.nook", board([]));
    host.put("/w/damaged.nook", "PK\u0003\u0004 not really");
    const locked = await entryOf("/w/locked.nook");
    expect(await thumbs.workspaceThumbnail(locked)).toBeNull();
    // Marked unlocked by a stale scan: the file's own head still keeps it from being read.
    expect(await thumbs.workspaceThumbnail({ ...locked, locked: false })).toBeNull();
    expect(host.wholeReads.filter((p) => p.startsWith("/w/"))).toEqual([]);
    expect(await thumbs.boardFileThumbnail("/w/locked.nook")).toBeNull();
    expect(await thumbs.workspaceThumbnail(await entryOf("/w/empty.nook"))).toBeNull();
    expect(await thumbs.workspaceThumbnail(await entryOf("/w/damaged.nook"))).toBeNull();
    expect(await thumbs.boardFileThumbnail("/w/missing.nook")).toBeNull();
    expect(render).not.toHaveBeenCalled();

    host.put("/w/a.nook", board([node("n1", 0, 0, 10, 10)]));
    render.mockRejectedValueOnce(new Error("out of memory for 1×1"));
    expect(await thumbs.boardFileThumbnail("/w/a.nook")).toBeNull();
    // A failure is tried again after the thumbnails are cleared.
    thumbs.clearWorkspaceThumbs();
    expect(await thumbs.boardFileThumbnail("/w/a.nook")).not.toBeNull();

    files.configureBoardFiles({ host: null });
    expect(await thumbs.boardFileThumbnail("/w/a.nook")).toBeNull();
  });

  it("keeps the thumbnail when the profile folder cannot be written", async () => {
    host.put("/w/a.nook", board([node("n1", 0, 0, 10, 10)]));
    vi.spyOn(host, "mkdir").mockRejectedValue(new Error("read-only file system"));
    expect(await thumbs.boardFileThumbnail("/w/a.nook")).not.toBeNull();
    expect([...host.files.keys()].some((p) => p.startsWith("/data/"))).toBe(false);
  });

  it("draws a large board from the host's index and fetches only the pictures it shows", async () => {
    const image = node("img1", 0, 0, 100, 100, { type: "image", props: { assetId: "img_1" } } as Partial<BoardNode>);
    host.put("/w/big.nook", board([image]));
    host.reportedSize.set("/w/big.nook", 64 * 1024 * 1024);
    const doc = createBoardDoc("Big");
    doc.scene.nodes = [image];
    host.commands.set("board_zip_index", () => ({
      manifest: JSON.stringify(doc.manifest),
      meta: JSON.stringify(doc.meta),
      scene: JSON.stringify(doc.scene),
      assets: [
        { name: "assets/img_1.png", id: "img_1", ext: ".png", size: 3, crc: 0 },
        { name: "assets/img_2.png", id: "img_2", ext: ".png", size: 3, crc: 0 },
      ],
      has_history: false,
    }));
    host.commands.set("board_zip_asset", (args) => (args.name === "assets/img_1.png" ? new Uint8Array([1, 2, 3]) : null));
    render.mockImplementation(async (_nodes, _scale, options) => {
      expect(await options.getImageSource("img_1")).toEqual({ bytes: new Uint8Array([1, 2, 3]), ext: ".png", mimeType: "image/png" });
      expect(await options.getImageSource("img_9")).toBeNull();
      return { blob: new Blob([PNG]), width: 1, height: 1, bytes: 1, fileName: "x.png", shrunk: false };
    });
    expect(await thumbs.boardFileThumbnail("/w/big.nook")).not.toBeNull();
    expect(host.wholeReads.filter((p) => p === "/w/big.nook")).toEqual([]);
    expect(host.commandCalls("board_zip_asset")).toEqual([{ path: "/w/big.nook", name: "assets/img_1.png" }]);
  });
});
