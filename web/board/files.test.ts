import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { conflictCopyPath, lockFilePath, sanitizeBoardTitle, titleFromPath } from "./boardPaths";
import { installContainerCodec, PasswordRequiredError, type BoardContainerCodec } from "./encryption";
import { FakeFileHost } from "./fakeFileHost";
import { configureBoardFiles, migrateLegacyBoardPath, type AssetInfo, type BoardSaveArgs } from "./fileHost";
import {
  loadBoardFile,
  openBoard,
  readDiskContentHash,
  saveBoard,
  unzipInWorker,
  type OpenedBoard,
  type UnzipWorkerLike,
} from "./files";
import { canonicalJson, crc32 } from "./hash";
import type { HistoryBundle } from "./historyBundle";
import {
  boardContentHash,
  buildPackageZip,
  createBoardDoc,
  readPackageZip,
  rehashBoard,
  unzipPackage,
  type BoardDoc,
} from "./package";

const enc = new TextEncoder();
const MiB = 1024 * 1024;

let host: FakeFileHost;

beforeEach(() => {
  host = new FakeFileHost();
  configureBoardFiles({ host, hooks: {} });
});

afterEach(() => {
  configureBoardFiles({ host: null, hooks: {} });
  installContainerCodec(null);
});

function boardWith(assets: Record<string, string>, history = false): BoardDoc {
  const doc = createBoardDoc("B");
  doc.scene = { version: 1, nodes: [] };
  for (const [id, text] of Object.entries(assets)) {
    doc.assets.set(id, enc.encode(text));
    doc.assetExt.set(id, ".png");
  }
  if (history) {
    doc.history = {
      index: {
        historyFormatVersion: 1, boardId: doc.manifest.boardId, createdAt: "x", updatedAt: "x", lastTip: null, snapshots: [],
      },
      scenes: new Map(), blobs: new Map(), extras: new Map(),
    } satisfies HistoryBundle;
  }
  return rehashBoard(doc);
}

function indexOf(doc: BoardDoc) {
  return {
    manifest: canonicalJson(doc.manifest),
    meta: canonicalJson(doc.meta),
    scene: canonicalJson(doc.scene),
    assets: [...doc.assets].map(([id, b]) => ({ name: `assets/${id}.png`, id, ext: ".png", size: b.length, crc: crc32(b) })),
    has_history: !!doc.history,
  };
}

/** Puts a board on the fake disk whose size reads as 40 MiB, with the host's index answering for it. */
function putLargeBoard(path: string, doc: BoardDoc) {
  host.put(path, buildPackageZip(doc, true));
  host.reportedSize.set(path, 40 * MiB);
  host.commands.set("board_zip_index", () => indexOf(doc));
  host.commands.set("board_zip_asset", (a) => {
    const id = String(a.name).slice("assets/".length, -".png".length);
    return doc.assets.get(id)?.slice().buffer;
  });
}

describe("path helpers", () => {
  it.each([
    ["/a/b/My Board.nook", "My Board"],
    ["C:\\boards\\Plan.NOOKPANE", "Plan"],
    ["/a/.nook", ".nook"],
    ["/a/folder/", ""],
    ["", undefined],
    ["blob:nookpane://x/1", undefined],
  ])("titleFromPath(%j) = %j", (path, title) => {
    expect(titleFromPath(path)).toBe(title === "" ? undefined : title);
  });

  it.each([
    ['  a<b>c:"d/e\\f|g?h*i\u0001 .nook', "abcdefghi"],
    ["  many   spaces \u3000 here...  ", "many spaces here"],
    ["tab\there", "tabhere"],
    ["...", "Untitled"],
    ["Report.nookpane", "Report"],
    ["../../etc/passwd", "etcpasswd"],
    ["..", "Untitled"],
    [".hidden", "hidden"],
    ["del\u007fete", "delete"],
    ["a/../b", "a..b"],
  ])("sanitizeBoardTitle(%j) = %j", (title, clean) => {
    expect(sanitizeBoardTitle(title)).toBe(clean);
  });

  it("derives lock and conflict paths for files and folders", () => {
    const now = new Date("2026-03-04T05:06:07.089Z");
    expect(lockFilePath("/x/b.nook")).toBe("/x/b.nook.lock");
    expect(lockFilePath("/x/folder//")).toBe("/x/folder.nook.lock");
    expect(conflictCopyPath("/x/b.NOOK", now)).toBe("/x/b.conflict-2026-03-04T05-06-07-089Z.nook");
    expect(conflictCopyPath("/x/folder/", now)).toBe("/x/folder.conflict-2026-03-04T05-06-07-089Z");
  });

  it.each([
    { ask: "/d/a.nook", present: ["/d/a.vemlo"], open: "/d/a.nook", left: ["/d/a.nook"] },
    { ask: "/d/a.nook", present: ["/d/a.nook", "/d/a.vemlo"], open: "/d/a.nook", left: ["/d/a.nook", "/d/a.vemlo"] },
    { ask: "/d/a.vemlo", present: ["/d/a.vemlo", "/d/a.nook"], open: "/d/a.nook", left: ["/d/a.vemlo", "/d/a.nook"] },
    { ask: "/d/a.vemlo", present: ["/d/a.vemlo"], open: "/d/a.nook", left: ["/d/a.nook"] },
  ])("legacy extension: $ask with $present", async ({ ask, present, open, left }) => {
    for (const p of present) host.put(p, p);
    expect(await migrateLegacyBoardPath(ask)).toBe(open);
    expect([...host.files.keys()].sort()).toEqual([...left].sort());
  });
});

describe("opening", () => {
  it("opens a 40 MiB board without history lazily, through the index alone", async () => {
    const doc = boardWith({ img_a: "aaa", img_b: "bbbb" });
    putLargeBoard("/d/big.nook", doc);
    const readSpy = vi.spyOn(host, "readFile");
    const opened = await openBoard("/d/big.nook");
    expect(readSpy).not.toHaveBeenCalled();
    expect(opened.doc.assets.size).toBe(0);
    expect([...opened.doc.assetIndex!.keys()]).toEqual(["img_a", "img_b"]);
    expect(opened.doc.assetSource).toEqual({ path: "/d/big.nook", mtime: host.files.get("/d/big.nook")!.mtime, size: 40 * MiB });
    expect(opened.baselineHash).toBe(doc.manifest.contentHash);
    expect(opened.baselineSize).toBe(40 * MiB);
  });

  it("opens a 40 MiB board with history, or one the index cannot read, whole", async () => {
    const withHistory = boardWith({ img_a: "aaa" }, true);
    putLargeBoard("/d/h.nook", withHistory);
    const opened = await openBoard("/d/h.nook");
    expect(opened.doc.assetIndex).toBeUndefined();
    expect(opened.doc.assets.get("img_a")).toEqual(enc.encode("aaa"));
    expect(opened.doc.history).not.toBeNull();

    host.commands.set("board_zip_index", () => {
      throw new Error("zip open: Not a zip archive");
    });
    const container = new Uint8Array(200);
    container.set(enc.encode("NOOK01"));
    host.put("/d/locked.nook", container);
    host.reportedSize.set("/d/locked.nook", 40 * MiB);
    host.calls = [];
    await expect(loadBoardFile("/d/locked.nook")).rejects.toBeInstanceOf(PasswordRequiredError);
    // Only the container's head was read: neither the index nor a whole read of a large file.
    expect(host.calls).toEqual([]);
    expect(host.wholeReads).not.toContain("/d/locked.nook");
  });

  it("asks the index nothing for a small board", async () => {
    host.put("/d/s.nook", buildPackageZip(boardWith({ img_a: "a" })));
    const loaded = await loadBoardFile("/d/s.nook");
    expect(host.calls).toEqual([]);
    expect(loaded.doc.assets.size).toBe(1);
  });

  it("takes the file's stored hash as the board's baseline, even a stale one; a file without one is hashed as read", async () => {
    const doc = boardWith({ img_a: "a" });
    const cases: Array<[string, string, string]> = [
      ["current", doc.manifest.contentHash, doc.manifest.contentHash],
      ["stale", "stale-hash", "stale-hash"],
      ["none", "", doc.manifest.contentHash],
    ];
    for (const [name, stored, baseline] of cases) {
      host.put(`/d/${name}.nook`, buildPackageZip({ ...doc, manifest: { ...doc.manifest, contentHash: stored } }, true));
      const opened = await openBoard(`/d/${name}.nook`);
      expect(opened.baselineHash, name).toBe(baseline);
      expect(opened.doc.scene, name).toEqual(doc.scene);
    }
  });

  it("answers the stored hash of the disk copy, or nothing", async () => {
    const doc = boardWith({ img_a: "a" });
    host.put("/d/s.nook", buildPackageZip(doc, true));
    expect(await readDiskContentHash("/d/s.nook")).toBe(doc.manifest.contentHash);
    expect(await readDiskContentHash("/d/none.nook")).toBeUndefined();
    expect(await readDiskContentHash("")).toBeUndefined();
  });
});

describe("unzipInWorker", () => {
  const zip = () => buildPackageZip(boardWith({ img_a: "abc" }));

  function fakeWorker(behave: (w: UnzipWorkerLike, msg: { id: number; bytes: Uint8Array }) => void) {
    const w: UnzipWorkerLike & { terminated: boolean } = {
      terminated: false,
      onmessage: null,
      onerror: null,
      postMessage(message) {
        behave(w, message as { id: number; bytes: Uint8Array });
      },
      terminate() {
        w.terminated = true;
      },
    };
    return w;
  }

  it("uses the worker's entries and ends the worker", async () => {
    const w = fakeWorker((worker, msg) =>
      setTimeout(() => {
        worker.onmessage?.({ data: { id: msg.id + 1, entries: [] } } as MessageEvent); // not ours: ignored
        worker.onmessage?.({ data: { id: msg.id, entries: [...unzipPackage(msg.bytes).entries] } } as MessageEvent);
      }),
    );
    const doc = await unzipInWorker(zip(), { createWorker: () => w });
    expect(doc.assets.get("img_a")).toEqual(enc.encode("abc"));
    expect(w.terminated).toBe(true);
  });

  it.each([
    ["a time-out", () => undefined],
    ["an error reply", (w: UnzipWorkerLike, m: { id: number }) => w.onmessage?.({ data: { id: m.id, error: "boom" } } as MessageEvent)],
    ["a worker error", (w: UnzipWorkerLike) => w.onerror?.({ message: "bad" } as ErrorEvent)],
  ])("falls back to unzipping here after %s", async (_, behave) => {
    const w = fakeWorker(behave);
    const doc = await unzipInWorker(zip(), { createWorker: () => w, timeoutMs: 5 });
    expect(doc.assets.get("img_a")).toEqual(enc.encode("abc"));
    expect(w.terminated).toBe(true);
  });
});

describe("saving a lazy board", () => {
  function saveReplies() {
    host.commands.set("board_zip_save", (a) => {
      const args = a as unknown as BoardSaveArgs;
      const staged: AssetInfo[] = args.assets.map((s) => {
        const bytes = host.get(s.path)!;
        const id = s.name.slice(7, -4);
        return { name: s.name, id, ext: ".png", size: bytes.length, crc: crc32(bytes) };
      });
      host.put(args.target, "written by the host");
      return { content_hash: "f".repeat(64), mtime: 777, size: 999, assets: staged };
    });
  }

  async function openLarge(assets: Record<string, string>) {
    const doc = boardWith(assets);
    putLargeBoard("/d/big.nook", doc);
    saveReplies();
    return openBoard("/d/big.nook");
  }

  it("sends no staged asset when nothing changed, and takes its baselines from the reply", async () => {
    const opened = await openLarge({ img_a: "aaa" });
    const { opened: saved, historyCapped } = await saveBoard(opened, opened.doc);
    const [args] = host.commandCalls("board_zip_save") as unknown as BoardSaveArgs[];
    expect(args.assets).toEqual([]);
    expect(args.removed).toEqual([]);
    expect(args.source).toBe("/d/big.nook");
    expect(args.target).toBe("/d/big.nook");
    expect(JSON.parse(args.manifest).contentHash).toBe("__NOOKPANE_CONTENT_HASH__");
    expect(args.meta).toBe(canonicalJson({ ...opened.doc.meta, title: "big" }));
    expect(saved.baselineHash).toBe("f".repeat(64));
    expect([saved.baselineMtime, saved.baselineSize]).toEqual([777, 999]);
    expect(saved.doc.manifest.contentHash).toBe("f".repeat(64));
    expect(saved.doc.assetSource).toEqual({ path: "/d/big.nook", mtime: 777, size: 999 });
    expect(historyCapped).toBe(false);
    expect([...host.dirs].filter((d) => d.includes("nookpane-save-"))).toEqual([]);
  });

  it("stages new assets and changed bytes of the same length", async () => {
    const opened = await openLarge({ img_a: "aaa", img_b: "bbb" });
    opened.doc.assets.set("img_a", enc.encode("aaa")); // loaded, unchanged
    opened.doc.assets.set("img_b", enc.encode("xyz")); // same size, other bytes
    opened.doc.assets.set("img_c", enc.encode("new"));
    opened.doc.assetExt.set("img_c", ".png");
    const { opened: saved } = await saveBoard(opened, opened.doc);
    const [args] = host.commandCalls("board_zip_save") as unknown as BoardSaveArgs[];
    expect(args.assets.map((a) => a.name)).toEqual(["assets/img_b.png", "assets/img_c.png"]);
    expect(saved.doc.assetIndex!.get("img_b")?.crc).toBe(crc32(enc.encode("xyz")));
  });

  it("saves whole, with the conflict check, when the file changed on disk since it was opened", async () => {
    const opened = await openLarge({ img_a: "aaa" });
    const changed = rehashBoard({ ...boardWith({ img_a: "zzz" }), manifest: opened.doc.manifest });
    host.put("/d/big.nook", buildPackageZip(changed));
    const result = await saveBoard(opened, opened.doc);
    expect(host.commandCalls("board_zip_save")).toEqual([]);
    expect(result.conflictPath).toMatch(/^\/d\/big\.conflict-.*\.nook$/);
    expect(readPackageZip(host.get(result.conflictPath!)!).assets.get("img_a")).toEqual(enc.encode("aaa"));
    expect(readPackageZip(host.get("/d/big.nook")!).assets.get("img_a")).toEqual(enc.encode("zzz"));
    expect(result.opened).toBe(opened);
  });
});

describe("saving whole", () => {
  async function openSmall(path: string, doc: BoardDoc): Promise<OpenedBoard> {
    host.put(path, buildPackageZip(doc, true));
    return openBoard(path);
  }

  it("writes through a unique temporary file and a rename, and reopens equal", async () => {
    const opened = await openSmall("/d/s.nook", boardWith({ img_a: "a" }));
    const doc = { ...opened.doc, scene: { version: 1 as const, nodes: [] }, meta: { ...opened.doc.meta, x: 1 } };
    const { opened: saved } = await saveBoard(opened, doc);
    expect(host.renames).toHaveLength(1);
    expect(host.renames[0][0]).toMatch(/^\/d\/s\.nook\.nookpane-tmp-[0-9a-f-]{36}$/);
    expect(host.renames[0][1]).toBe("/d/s.nook");
    const back = readPackageZip(host.get("/d/s.nook")!);
    expect(boardContentHash(back)).toBe(saved.baselineHash);
    expect(back.meta.x).toBe(1);
    expect(saved.baselineMtime).toBe(host.files.get("/d/s.nook")!.mtime);
  });

  it("writes the scene between pauses into the same entries and content hash as written at once", async () => {
    const opened = await openSmall("/d/s.nook", boardWith({ img_a: "a" }));
    const nodes = Array.from({ length: 300 }, (_, i) => ({
      id: `n_${i}`, type: "shape", x: i / 7, y: -i - 1, width: 10, height: 10, rotation: 0, zIndex: i, props: { text: `ü ${i} 😀`, z: [1, { b: 2, a: null }] },
    }));
    const doc = { ...opened.doc, scene: { version: 1 as const, nodes } as BoardDoc["scene"] };
    let pauses = 0;
    // A clock that moves 10 ms per look: the scene is written and deflated in many slices.
    let clock = 0;
    vi.spyOn(performance, "now").mockImplementation(() => (clock += 10));
    const { opened: saved } = await saveBoard(opened, doc, { pause: async () => void pauses++ });
    vi.mocked(performance.now).mockRestore();
    expect(pauses).toBeGreaterThan(4);
    const written = unzipPackage(host.get("/d/s.nook")!).entries;
    const atOnce = unzipPackage(buildPackageZip(saved.doc, true)).entries;
    expect([...written.keys()]).toEqual([...atOnce.keys()]);
    for (const [name, bytes] of atOnce) expect(written.get(name), name).toEqual(bytes);
    expect(saved.baselineHash).toBe(boardContentHash(saved.doc));
    expect(readPackageZip(host.get("/d/s.nook")!).scene).toEqual(doc.scene);
  });

  it("is no conflict when the disk copy was changed to the same content", async () => {
    const doc = boardWith({ img_a: "a" });
    const opened = await openSmall("/d/s.nook", doc);
    const edited = { ...opened.doc, meta: { ...opened.doc.meta, title: "s", note: "new" } };
    host.put("/d/s.nook", buildPackageZip(rehashBoard(edited), true)); // another program saved the same edit
    const result = await saveBoard(opened, edited);
    expect(result.conflictPath).toBeUndefined();
    expect(readPackageZip(host.get("/d/s.nook")!).meta.note).toBe("new");
  });

  it("a file on disk that can no longer be read is not written over: the save goes to a conflict copy", async () => {
    const opened = await openSmall("/d/s.nook", boardWith({ img_a: "a" }));
    host.put("/d/s.nook", "damaged by another program");
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const result = await saveBoard(opened, { ...opened.doc, meta: { ...opened.doc.meta, note: "mine" } });
    expect(warn).toHaveBeenCalledWith("conflict check failed:", expect.anything());
    warn.mockRestore();
    expect(new TextDecoder().decode(host.get("/d/s.nook")!)).toBe("damaged by another program");
    expect(readPackageZip(host.get(result.conflictPath!)!).meta.note).toBe("mine");
  });

  it("a conflict copy never replaces a file that takes its name after the name was found free", async () => {
    const opened = await openSmall("/d/s.nook", boardWith({ img_a: "a" }));
    host.put("/d/s.nook", "changed by another program");
    const rename = host.rename.bind(host);
    let stolen = "";
    host.rename = async (from, to, options) => {
      if (!stolen && to.includes(".conflict-")) {
        stolen = to;
        host.put(to, "theirs");
      }
      return rename(from, to, options);
    };
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const result = await saveBoard(opened, { ...opened.doc, meta: { ...opened.doc.meta, note: "mine" } });
    warn.mockRestore();
    expect(new TextDecoder().decode(host.get(stolen)!)).toBe("theirs");
    expect(result.conflictPath).toBe(stolen.replace(/\.nook$/, "-2.nook"));
    expect(readPackageZip(host.get(result.conflictPath!)!).meta.note).toBe("mine");
    expect([...host.files.keys()].filter((p) => p.includes("nookpane-tmp"))).toEqual([]);
  });

  it("a board whose file was removed since it was opened is written back", async () => {
    const opened = await openSmall("/d/s.nook", boardWith({ img_a: "a" }));
    await host.remove("/d/s.nook");
    const result = await saveBoard(opened, opened.doc);
    expect(result.conflictPath).toBeUndefined();
    expect(host.get("/d/s.nook")).toBeDefined();
  });

  it("never writes an encrypted board without its key, and leaves the file as it was", async () => {
    const codec: BoardContainerCodec = {
      keyFor: () => null,
      remember: () => undefined,
      decrypt: async () => new Uint8Array(),
      encrypt: async () => new Uint8Array(),
    };
    installContainerCodec(codec);
    const opened = await openSmall("/d/s.nook", boardWith({ img_a: "a" }));
    const before = host.get("/d/s.nook");
    await expect(saveBoard({ ...opened, encrypted: true }, opened.doc)).rejects.toThrow(/password/);
    expect(host.get("/d/s.nook")).toEqual(before);
    expect([...host.files.keys()]).toEqual(["/d/s.nook"]);
  });

  it("asks for a path for an unsaved board, and reports a cancelled dialog", async () => {
    const fresh: OpenedBoard = {
      path: "", kind: "nookpane", doc: createBoardDoc("Plan: v2"), baselineHash: "", baselineUpdatedAt: "",
      readOnly: false, encrypted: false,
    };
    await expect(saveBoard(fresh, fresh.doc)).rejects.toThrow("Save cancelled");
    await host.mkdir("/d");
    host.dialogAnswer = "/d/plan";
    const { opened } = await saveBoard(fresh, fresh.doc);
    expect(opened.path).toBe("/d/plan.nook");
    expect(opened.doc.meta.title).toBe("plan");
  });
});

describe("folder boards", () => {
  it("saving prunes removed assets and history but keeps the user's own files", async () => {
    const doc = boardWith({ img_a: "a", img_b: "b" });
    for (const [name, bytes] of unzipPackage(buildPackageZip(doc, true)).entries) host.put("/f/" + name, bytes!);
    host.put("/f/history/scenes/old.json", "{}");
    host.put("/f/notes.txt", "mine");
    const opened = await openBoard("/f");
    expect(opened.kind).toBe("dir");
    opened.doc.assets.delete("img_b");
    const { opened: saved } = await saveBoard(opened, opened.doc);
    expect(saved.kind).toBe("dir");
    expect(host.get("/f/assets/img_b.png")).toBeUndefined();
    expect(host.get("/f/history/scenes/old.json")).toBeUndefined();
    expect(host.get("/f/notes.txt")).toBeDefined();
    const again = await openBoard("/f");
    expect([...again.doc.assets.keys()]).toEqual(["img_a"]);
  });

  it("reads no links and refuses to write through one", async () => {
    const doc = boardWith({ img_a: "a" });
    for (const [name, bytes] of unzipPackage(buildPackageZip(doc, true)).entries) host.put("/f/" + name, bytes!);
    host.put("/f/assets/linked.png", "outside");
    host.links.add("/f/assets/linked.png");
    const opened = await openBoard("/f");
    expect([...opened.doc.assets.keys()]).toEqual(["img_a"]);

    host.links.add("/f/assets");
    await expect(saveBoard(opened, opened.doc)).rejects.toThrow(/link at assets/);
  });
});
