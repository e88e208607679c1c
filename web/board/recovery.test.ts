import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeFileHost } from "./fakeFileHost";
import { configureBoardFiles } from "./fileHost";
import { viewIndependentHash } from "./files";
import { canonicalJsonAround } from "./hash";
import { buildPackageZip, createBoardDoc, unzipPackage, type BoardDoc } from "./package";
import { SceneBlockStore, answerPackMessage, type BoardDocWithScene, type PackMessage, type PackReply } from "./recoveryPack";
import { RecoveryPacker, type WorkerLike } from "./recoveryPacker";
import {
  deleteRecoveryEntry,
  deleteRecoverySnapshot,
  listRecoverySnapshots,
  moveRecoverySnapshot,
  readRecoverySnapshot,
  recoveryFileStem,
  recoverySlotKey,
  resetRecoveryDirForTests,
  writeRecoverySnapshot,
} from "./recovery";

let host: FakeFileHost;
const folder = "/home/u/.local/share/app/nookpane-recovery";

beforeEach(() => {
  host = new FakeFileHost();
  host.commands.set("plugin:path|resolve_directory", () => "/home/u/.local/share/app");
  configureBoardFiles({ host, hooks: {} });
  resetRecoveryDirForTests();
});

afterEach(() => {
  configureBoardFiles({ host: null, hooks: {} });
  resetRecoveryDirForTests();
});

describe("recovery slots", () => {
  it.each([
    ["/h/Plan.nook", "path:/h/Plan.nook"],
    ["\\h\\Plan.nook", "path:/h/Plan.nook"],
    ["/h/plan.nook", "path:/h/plan.nook"],
    ["", "untitled:inst-1"],
  ])("%s → %s", (path, slot) => {
    expect(recoverySlotKey(path, "inst-1")).toBe(slot);
  });

  it("stems are the key's FNV-1a and its last piece, made safe and cut to 40 characters", () => {
    expect(recoveryFileStem("")).toBe("811c9dc5");
    expect(recoveryFileStem("path:/h/My Plan (2).nook")).toMatch(/^[0-9a-f]{8}-My_Plan_2_.nook$/);
    const untitled = recoveryFileStem("untitled:" + "x".repeat(50));
    expect(untitled.split("-")[1]).toBe("x".repeat(40));
    expect(recoveryFileStem("path:/h/Plan.nook")).not.toBe(recoveryFileStem("path:/h/plan.nook"));
  });
});

describe("recovery snapshots", () => {
  it("writes, lists, reads back and deletes a board's snapshot", async () => {
    const doc = createBoardDoc("Plan");
    doc.scene = { version: 1, nodes: [{ id: "n1", type: "sticky", x: 5, y: 0, width: 10, height: 10, rotation: 0, zIndex: 0, props: {} }] };
    const slot = recoverySlotKey("/h/Plan.nook", "i");
    expect(await writeRecoverySnapshot({ slot, path: "/h/Plan.nook", title: "Plan", doc, docHash: "d", baseHash: "b" })).toBe(true);
    const [entry] = await listRecoverySnapshots();
    expect(entry).toMatchObject({ key: recoveryFileStem(slot), path: "/h/Plan.nook", docHash: "d", baseHash: "b" });
    const back = await readRecoverySnapshot(entry.key);
    expect(back?.doc.scene.nodes[0].x).toBe(5);
    await deleteRecoverySnapshot(slot);
    expect(await listRecoverySnapshots()).toEqual([]);
    expect([...host.files.keys()].filter((p) => p.startsWith(folder))).toEqual([]);
  });

  it("a renamed board's snapshot follows it to the new path, replacing one left there by a board gone from that name", async () => {
    const write = (path: string, x: number) => {
      const doc = createBoardDoc("Plan");
      doc.scene = { version: 1, nodes: [{ id: "n1", type: "sticky", x, y: 0, width: 10, height: 10, rotation: 0, zIndex: 0, props: {} }] };
      return writeRecoverySnapshot({ slot: recoverySlotKey(path, "i"), path, title: "Plan", doc, docHash: String(x), baseHash: "b" });
    };
    await write("/w/Plan.nook", 5);
    await write("/w/Idea.nook", 9);
    await moveRecoverySnapshot("/w/Plan.nook", "/w/Idea.nook");
    const entries = await listRecoverySnapshots();
    expect(entries).toHaveLength(1);
    expect(entries[0]).toMatchObject({ key: recoveryFileStem(recoverySlotKey("/w/Idea.nook", "i")), path: "/w/Idea.nook", docHash: "5" });
    expect((await readRecoverySnapshot(entries[0].key))?.doc.scene.nodes[0].x).toBe(5);
    expect([...host.files.keys()].filter((p) => p.startsWith(folder))).toHaveLength(2);

    // Nothing to carry: the snapshot under the new name is left alone.
    await moveRecoverySnapshot("/w/None.nook", "/w/Idea.nook");
    expect((await listRecoverySnapshots()).map((e) => e.path)).toEqual(["/w/Idea.nook"]);
  });

  it("a listing deletes snapshots older than 7 days or with an unreadable time, and keeps JSON it cannot parse", async () => {
    const now = Date.parse("2026-03-10T00:00:00Z");
    const put = (stem: string, savedAt: string) => {
      host.put(`${folder}/${stem}.json`, JSON.stringify({ path: "", title: stem, savedAt, docHash: "" }));
      host.put(`${folder}/${stem}.nook`, "x");
    };
    put("old", "2026-03-01T00:00:00Z");
    put("bad", "yesterday");
    put("new", "2026-03-09T00:00:00Z");
    put("newer", "2026-03-09T12:00:00Z");
    host.put(`${folder}/broken.json`, "{");
    expect((await listRecoverySnapshots(now)).map((e) => e.key)).toEqual(["newer", "new"]);
    expect(host.files.has(`${folder}/old.nook`)).toBe(false);
    expect(host.files.has(`${folder}/bad.json`)).toBe(false);
    expect(host.files.has(`${folder}/broken.json`)).toBe(true);
  });

  it("discarding a listed entry removes all its files; a key that is not a name in the folder reaches nothing", async () => {
    host.put(`${folder}/abc.json`, JSON.stringify({ path: "", title: "A", savedAt: new Date().toISOString(), docHash: "" }));
    host.put(`${folder}/abc.nook`, "x");
    host.put(`${folder}/abc.vemlo`, "x");
    // The host resolves "..", so no path that climbs out of the folder may reach it.
    const asked: string[] = [];
    for (const op of ["exists", "readFile", "remove"] as const) {
      const real = host[op].bind(host) as (p: string) => Promise<unknown>;
      (host as unknown as Record<string, unknown>)[op] = (p: string) => (asked.push(p), real(p));
    }
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    for (const key of ["../outside", "..", "", "a/../../outside", "x\\..\\y"]) {
      await deleteRecoveryEntry({ key });
      expect(await readRecoverySnapshot(key)).toBeNull();
    }
    warn.mockRestore();
    expect(asked).toEqual([]);
    await deleteRecoveryEntry({ key: "abc" });
    expect([...host.files.keys()].filter((p) => p.startsWith(folder))).toEqual([]);
  });

  it("a failed write is a warning and a false answer", async () => {
    host.writeFile = async () => Promise.reject(new Error("disk full"));
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const ok = await writeRecoverySnapshot({ slot: "untitled:i", path: "", title: "U", doc: createBoardDoc("U"), docHash: "", baseHash: "" });
    expect(ok).toBe(false);
    expect(warn).toHaveBeenCalledWith("recovery: write failed", expect.anything());
    warn.mockRestore();
  });
});

describe("recovery snapshots packed off the page's thread", () => {
  const note = (id: string, text: string) => ({ id, type: "sticky", x: 1.5, y: -2, width: 10, height: 10, rotation: 0, zIndex: 0, props: { text } });

  function board(nodes: object[], assets: [string, string, number[]][] = [], withHistory = false): BoardDoc {
    const doc = createBoardDoc("Plan ✓");
    doc.meta.viewport = { x: 40, y: -7, zoom: 2 };
    doc.scene = { version: 1, nodes, background: { kind: "grid" } } as unknown as BoardDoc["scene"];
    for (const [id, ext, bytes] of assets) {
      doc.assets.set(id, new Uint8Array(bytes));
      doc.assetExt.set(id, ext);
    }
    if (withHistory) doc.history = { index: { version: 1, snapshots: [] }, snapshots: new Map() } as unknown as BoardDoc["history"];
    return doc;
  }

  const boards: [string, BoardDoc][] = [
    ["an empty board", board([])],
    ["notes with text beyond ASCII", board([note("a", "naïve ✓ 😀"), note("b", 'quote " and \\')])],
    ["a board with assets", board([note("a", "x")], [["img_b", ".png", [1, 2, 3]], ["img_a", "", [9]], ["doc_ü", ".pdf", [0, 255]]])],
    ["a board with history, which stays out", board([note("a", "x")], [], true)],
    // Its second block is larger than the compressor's window, which then grows; the entry spans many of its chunks.
    ["a scene of many compressor chunks", board(Array.from({ length: 3000 }, (_, i) => note("n" + i, ((i * 2654435761) >>> 0).toString(36).repeat(1 + (i % 5)))))],
  ];

  /** What the whole-board writer writes: the package entries in order, each one's bytes, and none damaged. */
  const entriesOf = (zip: Uint8Array) => {
    const { entries, damaged } = unzipPackage(zip);
    return { entries: [...entries].map(([name, bytes]) => [name, bytes && [...bytes]]), damaged: [...damaged.keys()] };
  };
  const written = () => host.get(`${folder}/${recoveryFileStem("untitled:i")}.nook`)!;
  const writtenMeta = () => JSON.parse(new TextDecoder().decode(host.get(`${folder}/${recoveryFileStem("untitled:i")}.json`)!));
  const snapshotOf = (doc: BoardDocWithScene) => ({ slot: "untitled:i", path: "", title: "Plan", doc, baseHash: "" });

  /**
   * A worker in name that does what the recovery worker does: what it is posted goes through a copy, as it would,
   * and it answers a task later. `fault` makes it answer a pack with an error, fail, or never answer.
   */
  function fakeWorker(fault?: "error" | "crash" | "silent") {
    const store = new SceneBlockStore();
    const worker: WorkerLike & { ended: boolean; packs: number } = {
      ended: false,
      packs: 0,
      onmessage: null,
      onerror: null,
      terminate: () => void (worker.ended = true),
      postMessage: (message) => {
        const copy = structuredClone(message) as PackMessage;
        setTimeout(() => {
          if (copy.type === "pack") worker.packs++;
          if (copy.type === "pack" && fault === "crash") return worker.onerror?.({ message: "worker crashed" } as ErrorEvent);
          if (copy.type === "pack" && fault === "silent") return;
          const reply: Promise<PackReply | null> =
            copy.type === "pack" && fault === "error" ? Promise.resolve({ id: copy.id, error: "out of memory" }) : answerPackMessage(store, copy);
          void reply.then((r) => r && worker.onmessage?.({ data: r } as MessageEvent));
        }, 0);
      },
    };
    return worker;
  }

  /** The scene as blocks sent ahead, one node and then the rest: what the page's scene walk does. */
  function sentAhead(doc: BoardDoc, packer: RecoveryPacker): BoardDocWithScene {
    const [head, tail] = canonicalJsonAround(doc.scene as unknown as Record<string, unknown>, "nodes");
    const nodes = doc.scene.nodes;
    const blocks = [nodes.slice(0, 1), nodes.slice(1)].filter((block) => block.length > 0);
    const ids = blocks.map((block, i) => (packer.put(1000 + i, block), 1000 + i));
    return { ...doc, scene: undefined, sceneLayout: { head: head + "[", blocks: ids, tail: "]" + tail + "\n" } };
  }

  it.each(boards)("%s: holds what the whole-board writer writes and the view-independent hash of it", async (_name, doc) => {
    const expected = entriesOf(buildPackageZip({ ...doc, history: null }, true));
    const worker = fakeWorker();
    const inWorker = new RecoveryPacker(() => worker);
    const inPage = new RecoveryPacker(() => null);
    const ways: [string, RecoveryPacker, BoardDocWithScene][] = [
      ["in the page", inPage, doc],
      ["in a worker", inWorker, doc],
      ["from blocks sent to the worker", inWorker, sentAhead(doc, inWorker)],
      ["from blocks kept in the page", inPage, sentAhead(doc, inPage)],
    ];
    for (const [way, packer, input] of ways) {
      expect(await writeRecoverySnapshot(snapshotOf(input), packer), way).toBe(true);
      expect(entriesOf(written()), way).toEqual(expected);
      expect(writtenMeta().docHash, way).toBe(viewIndependentHash(doc));
    }
    expect(worker.packs).toBe(2);
    expect(worker.ended).toBe(false);
  });

  it("where the engine has no compressor of its own, the script's writes the same entries", async () => {
    vi.stubGlobal("CompressionStream", undefined);
    try {
      for (const [way, doc] of [boards[1], boards[4]]) {
        const packer = new RecoveryPacker(() => null);
        expect(await writeRecoverySnapshot(snapshotOf(sentAhead(doc, packer)), packer), way).toBe(true);
        expect(entriesOf(written()), way).toEqual(entriesOf(buildPackageZip({ ...doc, history: null }, true)));
      }
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it.each(["error", "crash", "silent"] as const)(
    "a worker whose pack ends in %s fails that snapshot as a failed write does; later ones are packed in the page",
    async (fault) => {
      const doc = boards[2][1];
      const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
      const worker = fakeWorker(fault);
      const createWorker = vi.fn(() => worker);
      const packer = new RecoveryPacker(createWorker, 20);
      const lost = vi.fn();
      packer.onLost(lost);
      expect(await writeRecoverySnapshot(snapshotOf(sentAhead(doc, packer)), packer)).toBe(false);
      expect(warn).toHaveBeenCalledWith("recovery: pack worker failed", expect.any(Error));
      expect(warn).toHaveBeenCalledWith("recovery: write failed", expect.any(Error));
      expect(worker.ended).toBe(true);
      expect(lost).toHaveBeenCalledTimes(1);
      expect(host.get(`${folder}/${recoveryFileStem("untitled:i")}.json`)).toBeUndefined();

      expect(await writeRecoverySnapshot(snapshotOf(sentAhead(doc, packer)), packer)).toBe(true);
      expect(createWorker).toHaveBeenCalledTimes(1);
      expect(entriesOf(written())).toEqual(entriesOf(buildPackageZip(doc, true)));
      expect(writtenMeta().docHash).toBe(viewIndependentHash(doc));
      warn.mockRestore();
    },
  );

  it("a worker that cannot be started leaves the packing to the page", async () => {
    const doc = boards[1][1];
    const packer = new RecoveryPacker(() => {
      throw new Error("no workers here");
    });
    expect(await writeRecoverySnapshot(snapshotOf(sentAhead(doc, packer)), packer)).toBe(true);
    expect(entriesOf(written())).toEqual(entriesOf(buildPackageZip(doc, true)));
  });

  it("a snapshot no longer wanted once packed writes nothing", async () => {
    expect(await writeRecoverySnapshot({ ...snapshotOf(boards[1][1]), wanted: () => false }, new RecoveryPacker(() => null))).toBe(false);
    expect([...host.files.keys()].filter((p) => p.startsWith(folder))).toEqual([]);
  });
});
