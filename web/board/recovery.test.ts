import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeFileHost } from "./fakeFileHost";
import { configureBoardFiles } from "./fileHost";
import { createBoardDoc } from "./package";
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
