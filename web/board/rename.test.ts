import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { boardKeyFor, createBoardKey, isEncryptedContainer } from "./encryption";
import { FakeFileHost } from "./fakeFileHost";
import { configureBoardFiles, type BoardFileHost } from "./fileHost";
import { openBoard, saveBoard } from "./files";
import { buildPackageZip, createBoardDoc, readPackageZip, rehashBoard } from "./package";
import { renameBoard, renamedBoardPath } from "./rename";

let host: FakeFileHost;

beforeEach(() => {
  host = new FakeFileHost();
  configureBoardFiles({ host, hooks: {} });
});

afterEach(() => {
  configureBoardFiles({ host: null, hooks: {} });
});

function putBoard(path: string, title = "Old") {
  const doc = createBoardDoc(title);
  doc.scene = { version: 1, nodes: [] };
  doc.assets.set("img_00000001", new Uint8Array([1, 2, 3]));
  doc.assetExt.set("img_00000001", ".png");
  host.put(path, buildPackageZip(rehashBoard(doc)));
}

const titleOnDisk = (path: string) => readPackageZip(host.get(path)!).meta.title;

describe("renamedBoardPath", () => {
  it.each([
    ["/home/u/Old.nook", "nookpane", "New", "/home/u/New.nook"],
    ["/Old.nook", "nookpane", "New", "/New.nook"],
    ["C:\\boards\\Old.nook", "nookpane", "New", "C:\\boards\\New.nook"],
    ["/home/u/board-folder/", "dir", "New", "/home/u/New"],
  ] as const)("%s as %s named %s → %s", (path, kind, name, expected) => {
    expect(renamedBoardPath(path, kind, name)).toBe(expected);
  });
});

describe("renaming a board", () => {
  it("moves the file beside itself, writes the new title into it and releases the old lock", async () => {
    putBoard("/home/u/Old.nook");
    host.put("/home/u/Old.nook.lock", "{}");
    const opened = await openBoard("/home/u/Old.nook");
    const renamed = await renameBoard(opened, opened.doc, "  ../Q3: plan?  ");
    expect(renamed.path).toBe("/home/u/Q3 plan.nook");
    expect(host.get("/home/u/Old.nook")).toBeUndefined();
    expect(host.get("/home/u/Old.nook.lock")).toBeUndefined();
    expect(titleOnDisk("/home/u/Q3 plan.nook")).toBe("Q3 plan");
    expect(readPackageZip(host.get("/home/u/Q3 plan.nook")!).assets.get("img_00000001")).toEqual(new Uint8Array([1, 2, 3]));
    expect(renamed.baselineHash).toBe(readPackageZip(host.get("/home/u/Q3 plan.nook")!).manifest.contentHash);
  });

  it("moves a lock that a running program still owns along with the board", async () => {
    putBoard("/home/u/Old.nook");
    host.put("/home/u/Old.nook.lock", "4242");
    (host as BoardFileHost).releaseLock = async () => "kept";
    const opened = await openBoard("/home/u/Old.nook");
    await renameBoard(opened, opened.doc, "New");
    expect(host.get("/home/u/Old.nook.lock")).toBeUndefined();
    expect(new TextDecoder().decode(host.get("/home/u/New.nook.lock"))).toBe("4242");
  });

  it.each([
    ["before the rename", false],
    ["between the check and the move", true],
  ])("refuses a name whose file appears %s and changes nothing", async (_when, late) => {
    putBoard("/home/u/Old.nook");
    const opened = await openBoard("/home/u/Old.nook");
    const before = host.get("/home/u/Old.nook");
    const check = host.exists.bind(host);
    host.exists = async (path) => {
      const found = await check(path);
      if (path === "/home/u/Taken.nook" && !host.get(path)) host.put(path, "someone else's");
      return late ? found : check(path);
    };
    await expect(renameBoard(opened, opened.doc, "Taken")).rejects.toThrow("目标已存在：Taken.nook");
    expect(host.get("/home/u/Old.nook")).toBe(before);
    expect(new TextDecoder().decode(host.get("/home/u/Taken.nook"))).toBe("someone else's");
  });

  it("the same name in other letters is another file on Linux; the same name rewrites the title in place", async () => {
    putBoard("/home/u/Plan.nook", "Something");
    const opened = await openBoard("/home/u/Plan.nook");
    const same = await renameBoard(opened, opened.doc, "Plan.nook");
    expect(same.path).toBe("/home/u/Plan.nook");
    expect(titleOnDisk("/home/u/Plan.nook")).toBe("Plan");
    const lower = await renameBoard(same, same.doc, "plan");
    expect(lower.path).toBe("/home/u/plan.nook");
    expect([...host.files.keys()]).toEqual(["/home/u/plan.nook"]);
  });

  it("a board without a file only changes its title", async () => {
    const doc = rehashBoard(createBoardDoc("Untitled"));
    const opened = { path: "", kind: "nookpane" as const, doc, baselineHash: "", baselineUpdatedAt: "", readOnly: false, encrypted: false };
    const renamed = await renameBoard(opened, doc, "Fresh");
    expect(renamed.doc.meta.title).toBe("Fresh");
    expect(renamed.path).toBe("");
    expect(host.files.size).toBe(0);
  });

  it("when the move fails the board is written anew at the new name and the old file removed", async () => {
    putBoard("/home/u/Old.nook");
    const opened = await openBoard("/home/u/Old.nook");
    const move = host.rename.bind(host);
    host.rename = async (from, to) =>
      from === "/home/u/Old.nook" ? Promise.reject(new Error("rename: Operation not permitted")) : move(from, to);
    const renamed = await renameBoard(opened, opened.doc, "New");
    expect(renamed.path).toBe("/home/u/New.nook");
    expect([...host.files.keys()]).toEqual(["/home/u/New.nook"]);
    expect(titleOnDisk("/home/u/New.nook")).toBe("New");
  });

  it("an encrypted board stays encrypted under its new name, with its key moved", async () => {
    putBoard("/home/u/Old.nook");
    const plain = await openBoard("/home/u/Old.nook");
    await createBoardKey("/home/u/Old.nook", "correct horse");
    const { opened } = await saveBoard({ ...plain, encrypted: true }, plain.doc, { skipHistoryAppend: true });
    const renamed = await renameBoard(opened, opened.doc, "Secret");
    expect(isEncryptedContainer(host.get("/home/u/Secret.nook")!)).toBe(true);
    expect(boardKeyFor("/home/u/Old.nook")).toBeNull();
    expect((await openBoard(renamed.path)).doc.meta.title).toBe("Secret");
  });
});
