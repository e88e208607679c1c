import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { BoardEditor } from "../../board";
import { FakeFileHost } from "../../board/fakeFileHost";
import { configureBoardFiles } from "../../board/fileHost";
import * as files from "../../board/files";
import { buildPackageZip, createBoardDoc, readPackageZip, rehashBoard, type BoardDoc } from "../../board/package";
import { snapshotPackRequest } from "../../board/recoveryPack";
import { RecoveryPacker } from "../../board/recoveryPacker";
import type { BoardNode } from "../../board/types";
import { parseBoardSyncMessage, type BoardSyncMessage } from "./boardSync";
import {
  QUIET_AFTER_LOAD_MS,
  RECOVERY_ASSET_LIMIT_BYTES,
  WrongPasswordError,
  createDocumentSession,
  recoverySlotKey,
  watchEventConcernsBoard,
  type RecoveryStore,
  type SessionFiles,
} from "./documentSession";
import { nextNavStack, type NavEntry, type Screen } from "./navigation";
import { boardFileServices } from "./sessionFiles";
import { addRelativeCandidates, addRelativeCandidatesInEditor } from "../../board/links";
import { CanonicalJsonWriter } from "../../board/canonicalBytes";
import { sha256Head128OfBytes, sha256Hex } from "../../board/hash";

// Counted, to tell how many nodes an answer digested.
vi.mock("../../board/hash", async (original) => {
  const hash = await original<typeof import("../../board/hash")>();
  return { ...hash, sha256Hex: vi.fn(hash.sha256Hex), sha256Head128OfBytes: vi.fn(hash.sha256Head128OfBytes) };
});
const hashes = () => vi.mocked(sha256Hex).mock.calls.length + vi.mocked(sha256Head128OfBytes).mock.calls.length;

let host: FakeFileHost;

beforeEach(() => {
  host = new FakeFileHost();
  configureBoardFiles({ host, hooks: {} });
});

afterEach(() => {
  configureBoardFiles({ host: null, hooks: {} });
});

function sticky(id: string, x = 0): BoardNode {
  return { id, type: "sticky", x, y: 0, width: 100, height: 100, rotation: 0, zIndex: 500000, props: { text: id } };
}

function boardFile(path: string, nodes: BoardNode[], title = "B"): BoardDoc {
  const doc = createBoardDoc(title);
  doc.scene = { version: 1, nodes };
  const hashed = rehashBoard(doc);
  host.put(path, buildPackageZip(hashed));
  return hashed;
}

/** The real board files over the fake host, with an asset store of the test's own. */
function testFiles(extra: Partial<SessionFiles> = {}): SessionFiles {
  const store = { bytes: new Map<string, Uint8Array>(), ext: new Map<string, string>() };
  return {
    ...boardFileServices(files),
    exists: (path) => host.exists(path),
    assetEntries: () => store,
    hydrateAssets: (doc) => {
      store.bytes = new Map(doc.assets);
      store.ext = new Map(doc.assetExt);
    },
    setAssetLoader: () => undefined,
    storeAsset: (id, bytes, ext) => {
      store.bytes.set(id, bytes);
      store.ext.set(id, ext);
    },
    dropTextures: () => undefined,
    setBoardFolder: () => undefined,
    addRelativeCandidatesInEditor: () => undefined,
    ...extra,
  };
}

function setup(options: { files?: Partial<SessionFiles>; password?: (error: string | null) => string | null } = {}) {
  let clock = 10_000;
  let screen: Screen = "start";
  const nav: NavEntry[][] = [];
  const status: string[] = [];
  const posted: BoardSyncMessage[] = [];
  const remembered: string[] = [];
  const forgotten: string[] = [];
  const editor = new BoardEditor();
  const f = testFiles(options.files);
  const session = createDocumentSession({
    editor,
    files: async () => f,
    nav: {
      setScreen: (s) => void (screen = s),
      screen: () => screen,
      applyNavEntry: (entry, mode) => nav.push(nextNavStack(nav.at(-1) ?? [], entry, mode)),
      clearNav: () => nav.push([]),
    },
    setStatus: (text) => status.push(text),
    t: (key, params) => (params ? `${key} ${JSON.stringify(params)}` : key),
    remember: (path) => remembered.push(path),
    forget: (path) => forgotten.push(path),
    refreshRecent: () => undefined,
    requestPassword: options.password ? async (r) => options.password!(r.error) : undefined,
    sync: { post: (m) => posted.push(m), subscribe: () => () => undefined },
    instanceId: "me",
    now: () => clock,
  });
  return {
    session,
    editor,
    status,
    posted,
    remembered,
    forgotten,
    nav,
    files: f,
    screen: () => screen,
    advance: (ms: number) => void (clock += ms),
  };
}

const moveFirstNode = (editor: BoardEditor) =>
  editor.commit((d) => {
    d.nodes[0].x += 50;
  });

/** A move reads dirty and its undo clean again: the clean state is the board as it is. */
async function expectDirtyUntilUndone(session: { isDirty(): Promise<boolean> }, editor: BoardEditor): Promise<void> {
  moveFirstNode(editor);
  expect(await session.isDirty()).toBe(true);
  editor.undo();
  expect(await session.isDirty()).toBe(false);
}

describe("document session: opening", () => {
  it("loads the board clean, remembers it and tells the other instances", async () => {
    boardFile("/home/u/A.nook", [sticky("n1")]);
    const s = setup();
    expect(await s.session.doOpenPath("/home/u/A.nook")).toBe(true);
    expect(s.screen()).toBe("board");
    expect(s.editor.getScene().nodes.map((n) => n.id)).toEqual(["n1"]);
    expect(await s.session.isDirty()).toBe(false);
    expect(s.remembered).toEqual(["/home/u/A.nook"]);
    expect(s.posted).toEqual([{ type: "opened", path: "/home/u/A.nook", instanceId: "me" }]);
    expect(s.nav.at(-1)).toEqual([{ path: "/home/u/A.nook", title: "A" }]);
  });

  it("panning never makes the board dirty; moving a node does", async () => {
    boardFile("/home/u/A.nook", [sticky("n1")]);
    const s = setup();
    await s.session.doOpenPath("/home/u/A.nook");
    s.editor.setViewport({ x: 300, y: -40, zoom: 2 });
    expect(await s.session.isDirty()).toBe(false);
    moveFirstNode(s.editor);
    expect(await s.session.isDirty()).toBe(true);
  });

  it.each([
    ["a file that is gone leaves the recent files", null, true],
    ["a read error of a file still there keeps it", "garbage", false],
  ])("%s", async (_name, content, forgotten) => {
    if (content) host.put("/home/u/B.nook", content);
    const s = setup();
    expect(await s.session.doOpenPath("/home/u/B.nook")).toBe(false);
    expect(s.status.at(-1)).toMatch(/^status.openFailed/);
    expect(s.forgotten).toEqual(forgotten ? ["/home/u/B.nook"] : []);
    expect(s.screen()).toBe("start");
  });

  it("a cancelled unlock and three wrong passwords end the open but keep the recent entry", async () => {
    host.put("/home/u/E.nook", "x");
    const locked = { openBoard: async () => Promise.reject(Object.assign(new Error("E_PASSWORD_REQUIRED:/home/u/E.nook"), { code: "E_PASSWORD_REQUIRED" })) };
    const cancelled = setup({ files: locked, password: () => null });
    expect(await cancelled.session.doOpenPath("/home/u/E.nook")).toBe(false);
    expect(cancelled.status.at(-1)).toBe("status.unlockCancelled");

    const errors: Array<string | null> = [];
    const unlockBoard = vi.fn(async () => Promise.reject(new WrongPasswordError()));
    const wrong = setup({ files: { ...locked, unlockBoard }, password: (e) => (errors.push(e), "guess") });
    expect(await wrong.session.doOpenPath("/home/u/E.nook")).toBe(false);
    expect(unlockBoard).toHaveBeenCalledTimes(3);
    expect(errors).toEqual([null, "status.wrongPassword", "status.wrongPassword"]);
    expect(wrong.status.at(-1)).toBe("status.wrongPassword");
    expect([...cancelled.forgotten, ...wrong.forgotten]).toEqual([]);
  });

  it("a second open while one runs is dropped", async () => {
    boardFile("/home/u/A.nook", [sticky("n1")]);
    boardFile("/home/u/B.nook", [sticky("n2")]);
    const s = setup();
    const first = s.session.doOpenPath("/home/u/A.nook");
    expect(await s.session.doOpenPath("/home/u/B.nook")).toBe(false);
    expect(await first).toBe(true);
    expect(s.session.getState().opened?.path).toBe("/home/u/A.nook");
  });
});

describe("document session: dirty state", () => {
  it("follows the content, not the edits, without hashing the whole board: a drag, its undo, a save, a child in a frame", async () => {
    const frame: BoardNode = { ...sticky("f"), type: "frame", width: 400, height: 400, zIndex: 100000, props: {} };
    boardFile("/home/u/A.nook", [frame, { ...sticky("c", 20), parentId: "f" }, sticky("n", 600)]);
    const viewHash = vi.fn(files.viewIndependentHash);
    const s = setup({ files: { viewHash } });
    await s.session.doOpenPath("/home/u/A.nook");
    const drag = s.editor.beginGesture();
    for (let i = 0; i < 30; i++) drag.update((_d, t) => void (t.node("n")!.x += 2));
    drag.commit();
    expect(await s.session.isDirty()).toBe(true);
    s.editor.undo();
    expect(await s.session.isDirty()).toBe(false);

    s.editor.commit((_d, t) => void (t.node("c")!.props.text = "inside"));
    expect(await s.session.isDirty()).toBe(true);
    await s.session.handleSave();
    expect(await s.session.isDirty()).toBe(false);
    s.editor.undo();
    expect(await s.session.isDirty()).toBe(true);
    s.editor.redo();
    expect(await s.session.isDirty()).toBe(false);
    expect(viewHash).not.toHaveBeenCalled();

    // A board put straight into the editor is told apart from the empty one by its node count alone.
    s.editor.load({ version: 1, nodes: [sticky("x")] }, createBoardDoc("U").meta);
    await s.session.showEditorBoard();
    expect(await s.session.isDirty()).toBe(true);
    expect(viewHash).not.toHaveBeenCalled();
  });

  it("a board opened in place of another is judged against its own content, though its ids are the same", async () => {
    boardFile("/home/u/A.nook", [sticky("n1"), sticky("n2", 200)]);
    boardFile("/home/u/B.nook", [sticky("n1", 500), sticky("n2", 700)]);
    const s = setup();
    await s.session.doOpenPath("/home/u/A.nook");
    moveFirstNode(s.editor);
    expect(await s.session.isDirty()).toBe(true);
    await s.session.doOpenPath("/home/u/B.nook");
    expect(await s.session.isDirty()).toBe(false);
    await expectDirtyUntilUndone(s.session, s.editor);
  });
});

describe("document session: a board's nodes walked after its load", () => {
  const many = (n: number) => Array.from({ length: n }, (_, i) => sticky(`n${i}`, i * 120));
  const turns = async (k: number) => {
    for (let i = 0; i < k; i++) await new Promise((resolve) => setTimeout(resolve, 0));
  };
  const N = 640;

  // Every slice of the walk ends after its first batch of nodes, so this board takes ten.
  beforeEach(() => {
    let t = 0;
    vi.spyOn(performance, "now").mockImplementation(() => (t += 1000));
  });
  afterEach(() => void vi.mocked(performance.now).mockRestore());

  it("an open digests no node in its own task; the walk after it does, once each, and the answers follow the content", async () => {
    boardFile("/home/u/A.nook", many(N));
    const s = setup();
    const before = hashes();
    await s.session.doOpenPath("/home/u/A.nook");
    expect(hashes() - before).toBeLessThan(N / 2);
    const opened = hashes();
    expect(await s.session.isDirty()).toBe(false);
    expect(hashes()).toBe(opened);
    await turns(20);
    expect(hashes() - before).toBeGreaterThanOrEqual(N);
    expect(hashes() - before).toBeLessThan(N + N / 2);
    await expectDirtyUntilUndone(s.session, s.editor);
  });

  // What the board reads when told during the walk, after it, and once saved (a save ends the walk at once).
  it.each<[string, (e: BoardEditor) => void, boolean, boolean]>([
    ["the view panned", (e) => e.setViewport({ x: 200, y: 0, zoom: 2 }), false, false],
    ["a node moved", moveFirstNode, true, true],
    // Undone before the walk ended: known again once it ends when the walk had digested the node first (it walks
    // from the front), and else not: the board as loaded cannot be told, so it reads dirty until saved.
    ["a node walked moved and put back", (e) => (moveFirstNode(e), e.undo()), true, false],
    ["a node ahead moved and put back", (e) => (e.commit((d) => void (d.nodes[N - 1].x += 50)), e.undo()), true, true],
    ["the title changed", (e) => e.setMeta({ title: "Other" }), true, true],
  ])("%s during the walk", async (_name, change, during, after) => {
    boardFile("/home/u/A.nook", many(N));
    const s = setup();
    await s.session.doOpenPath("/home/u/A.nook");
    change(s.editor);
    expect(await s.session.isDirty()).toBe(during);
    await turns(20);
    expect(await s.session.isDirty()).toBe(after);
    await s.session.doOpenPath("/home/u/A.nook");
    change(s.editor);
    const mtime = host.files.get("/home/u/A.nook")!.mtime;
    expect(await s.session.handleSave()).toBe(true);
    expect(host.files.get("/home/u/A.nook")!.mtime !== mtime).toBe(after);
    expect(await s.session.isDirty()).toBe(false);
    await expectDirtyUntilUndone(s.session, s.editor);
  });

  it("a save right after the open ends the walk between frames, and writes nothing once another board was loaded meanwhile", async () => {
    boardFile("/home/u/A.nook", many(N));
    const s = setup();
    await s.session.doOpenPath("/home/u/A.nook");
    moveFirstNode(s.editor);
    const mtime = host.files.get("/home/u/A.nook")!.mtime;
    const before = hashes();
    const saved = s.session.handleSave();
    for (let i = 0; i < 20; i++) await Promise.resolve();
    expect(hashes() - before).toBeLessThan(N / 2);
    expect(await saved).toBe(true);
    expect(host.files.get("/home/u/A.nook")!.mtime).not.toBe(mtime);
    expect(await s.session.isDirty()).toBe(false);

    await s.session.doOpenPath("/home/u/A.nook");
    moveFirstNode(s.editor);
    const again = host.files.get("/home/u/A.nook")!.mtime;
    const left = s.session.handleSave();
    await turns(1);
    s.editor.load({ version: 1, nodes: [sticky("other")] }, s.editor.getMeta());
    expect(await left).toBe(false);
    expect(host.files.get("/home/u/A.nook")!.mtime).toBe(again);
  });

  it("a lazy board's assets fetched during the walk leave it clean; one of its own added makes it dirty", async () => {
    boardFile("/home/u/A.nook", many(N));
    // Opened without its assets, as a large file is: they come from the file when shown.
    const openBoard = async (path: string) => {
      const opened = await files.openBoard(path);
      const assetIndex = new Map([["img_00000001", { ext: ".png", size: 3, crc: 7 }]]);
      return { ...opened, doc: { ...opened.doc, assetIndex, assetSource: { path } } };
    };
    const s = setup({ files: { openBoard } });
    await s.session.doOpenPath("/home/u/A.nook");
    s.files.storeAsset("img_00000001", new Uint8Array([1, 2, 3]), ".png");
    expect(await s.session.isDirty()).toBe(false);
    await turns(20);
    expect(await s.session.isDirty()).toBe(false);
    await s.session.doOpenPath("/home/u/A.nook");
    s.files.storeAsset("img_00000002", new Uint8Array([4]), ".png");
    expect(await s.session.isDirty()).toBe(true);
    await turns(20);
    expect(await s.session.isDirty()).toBe(true);
  });

  it("a clean tab left during the walk comes back clean, and a dirty one dirty, without a walk in one task", async () => {
    boardFile("/home/u/A.nook", many(N));
    boardFile("/home/u/B.nook", many(N));
    const s = setup();
    await s.session.doOpenPath("/home/u/A.nook");
    const cleanA = (await s.session.snapshotTab())!;
    expect(cleanA).toMatchObject({ dirty: false, cleanHash: null });
    await s.session.doOpenPath("/home/u/B.nook", "reset", { keepLock: true });
    await turns(20);
    moveFirstNode(s.editor);
    const dirtyB = (await s.session.snapshotTab())!;
    expect(dirtyB.dirty).toBe(true);

    await s.session.restoreTab(cleanA);
    const restored = hashes();
    expect(await s.session.isDirty()).toBe(false);
    expect((await s.session.snapshotTab())!.dirty).toBe(false);
    expect(hashes()).toBe(restored);
    await turns(20);
    expect(await s.session.isDirty()).toBe(false);
    moveFirstNode(s.editor);
    expect(await s.session.isDirty()).toBe(true);

    await s.session.restoreTab(dirtyB);
    expect(await s.session.isDirty()).toBe(true);
    expect((await s.session.snapshotTab())!.dirty).toBe(true);
    await turns(20);
    expect(await s.session.isDirty()).toBe(true);
    s.editor.commit((d) => void (d.nodes[0].x -= 50));
    expect(await s.session.isDirty()).toBe(false);
  });

  // Steps that write the file again with the content it was opened with, taken while the walk after the open goes.
  const light = { id: 2, memoryKib: 8_192, argonIterations: 1, parallelism: 1 } as const;
  const keyed: Partial<SessionFiles> = { createBoardKey: (path, password) => files.createBoardKey(path, password, light) };
  type Setup = ReturnType<typeof setup>;
  const withVersions = async (s: Setup) => {
    await s.session.setHistoryEnabled(true);
    moveFirstNode(s.editor);
    await s.session.handleSave();
  };
  it.each<[string, (s: Setup) => Promise<unknown>, (s: Setup) => Promise<unknown>]>([
    ["a password set", async () => undefined, (s) => s.session.setBoardPassword("correct horse")],
    ["a password removed", (s) => s.session.setBoardPassword("correct horse"), (s) => s.session.removeBoardPassword()],
    ["a history version deleted", withVersions, (s) => s.session.deleteHistorySnapshot(1)],
    ["history cleaned up", withVersions, (s) => s.session.cleanupHistoryAssets()],
  ])("%s right after the open digests no node twice, and the board reads clean", async (_name, prepare, step) => {
    // Titled as its file is named: a save names the board after its file.
    boardFile("/home/u/A.nook", many(N), "A");
    const s = setup({ files: keyed });
    await s.session.doOpenPath("/home/u/A.nook");
    await prepare(s);
    // The first open's walk ends first: it goes on while the file is opened again (for as long as a sealed file
    // takes to open), and its nodes are not the ones counted.
    await turns(20);
    const before = hashes();
    await s.session.doOpenPath("/home/u/A.nook");
    const mtime = host.files.get("/home/u/A.nook")!.mtime;
    await step(s);
    expect(host.files.get("/home/u/A.nook")!.mtime).not.toBe(mtime);
    expect(await s.session.isDirty()).toBe(false);
    await turns(20);
    // The walk after the open digests each node once; the step adds none.
    expect(hashes() - before).toBeLessThan(N + N / 2);
    expect(await s.session.isDirty()).toBe(false);
    await expectDirtyUntilUndone(s.session, s.editor);
  });

  it("history turned on right after the open digests no node twice; the board reads clean once the walk ends", async () => {
    boardFile("/home/u/A.nook", many(N), "A");
    const s = setup();
    const before = hashes();
    await s.session.doOpenPath("/home/u/A.nook");
    await s.session.setHistoryEnabled(true);
    expect(readPackageZip(host.get("/home/u/A.nook")!).meta.historyEnabled).toBe(true);
    await turns(20);
    expect(hashes() - before).toBeLessThan(N + N / 2);
    expect(await s.session.isDirty()).toBe(false);
    await expectDirtyUntilUndone(s.session, s.editor);
  });

  // The file holds the board as opened (or under the title of its name): the board on screen is not that.
  it.each<[string, string, (e: BoardEditor) => void, boolean]>([
    ["an unsaved move", "A", moveFirstNode, false],
    // A save names the board after its file.
    ["a file whose name is not the board's title", "Other", () => undefined, false],
    ["a file whose name is not the board's title, once walked", "Other", () => undefined, true],
  ])("a password set on a board with %s leaves it unsaved, digesting no node twice", async (_name, title, change, walked) => {
    boardFile("/home/u/A.nook", many(N), title);
    const s = setup({ files: keyed });
    const before = hashes();
    await s.session.doOpenPath("/home/u/A.nook");
    if (walked) await turns(20);
    change(s.editor);
    expect(await s.session.setBoardPassword("correct horse")).toBe(true);
    expect(await s.session.isDirty()).toBe(true);
    await turns(20);
    expect(await s.session.isDirty()).toBe(true);
    expect(hashes() - before).toBeLessThan(N + N / 2);
  });

  it("Save As into another folder digests only the links given a path relative to it", async () => {
    configureBoardFiles({ host, hooks: { addRelativeCandidates } });
    const link = {
      id: "file_1", type: "fileLink", x: 0, y: -200, width: 280, height: 56, rotation: 0, zIndex: 500000,
      props: { path: "/home/u/docs/a.pdf", paths: ["docs/a.pdf", "/home/u/docs/a.pdf"], name: "a.pdf" },
    } as BoardNode;
    boardFile("/home/u/A.nook", [...many(N), link]);
    const s = setup({ files: { addRelativeCandidatesInEditor } });
    await s.session.doOpenPath("/home/u/A.nook");
    await turns(20);
    host.dialogAnswer = "/home/u/away/A.nook";
    host.dirs.add("/home/u/away");
    const before = hashes();
    expect(await s.session.handleSaveAs()).toBe(true);
    expect(hashes() - before).toBeLessThan(N / 2);
    expect(s.editor.getScene().nodes.at(-1)!.props.paths).toEqual(["../docs/a.pdf", "docs/a.pdf", "/home/u/docs/a.pdf"]);
    expect(await s.session.isDirty()).toBe(false);
    await expectDirtyUntilUndone(s.session, s.editor);
  });
});

describe("document session: saving", () => {
  it("a clean board says so and writes nothing", async () => {
    boardFile("/home/u/A.nook", [sticky("n1")]);
    const s = setup();
    await s.session.doOpenPath("/home/u/A.nook");
    const before = host.files.get("/home/u/A.nook")!.mtime;
    expect(await s.session.handleSave()).toBe(true);
    expect(s.status.at(-1)).toBe("status.noChanges");
    expect(host.files.get("/home/u/A.nook")!.mtime).toBe(before);
  });

  it("saves a dirty board, makes it clean and posts the new hash", async () => {
    boardFile("/home/u/A.nook", [sticky("n1")]);
    const s = setup();
    await s.session.doOpenPath("/home/u/A.nook");
    moveFirstNode(s.editor);
    expect(await s.session.handleSave()).toBe(true);
    expect(await s.session.isDirty()).toBe(false);
    const saved = await files.openBoard("/home/u/A.nook");
    expect(saved.doc.scene.nodes[0].x).toBe(50);
    expect(s.posted.at(-1)).toEqual({ type: "saved", path: "/home/u/A.nook", contentHash: saved.baselineHash, instanceId: "me" });
    expect(s.status.at(-1)).toBe('status.saved {"name":"A.nook"}');
  });

  it("Save As asks for the target and the board follows it; a cancelled dialog rethrows", async () => {
    const s = setup();
    await s.session.doNew();
    s.editor.commit((d) => void d.nodes.push(sticky("n9")));
    host.dialogAnswer = null;
    await expect(s.session.handleSaveAs()).rejects.toThrow(/Save cancelled/);
    host.dialogAnswer = "/home/u/Plan.nook";
    host.dirs.add("/home/u");
    expect(await s.session.handleSaveAs()).toBe(true);
    expect(s.session.getState().opened?.path).toBe("/home/u/Plan.nook");
    expect(s.editor.getMeta().title).toBe("Plan");
    expect(await s.session.isDirty()).toBe(false);
    expect(s.posted.at(-1)).toMatchObject({ type: "saved", path: "/home/u/Plan.nook" });
  });
});

describe("document session: changes from outside", () => {
  async function openedAndSaved() {
    boardFile("/home/u/A.nook", [sticky("n1")]);
    const s = setup();
    await s.session.doOpenPath("/home/u/A.nook");
    return s;
  }

  it("a file event within the quiet time after our own save does nothing", async () => {
    const s = await openedAndSaved();
    moveFirstNode(s.editor);
    await s.session.handleSave();
    // Another program writes right away: still inside our quiet time, so it goes unnoticed until the next event.
    boardFile("/home/u/A.nook", [sticky("other")]);
    s.advance(QUIET_AFTER_LOAD_MS - 1);
    await s.session.checkDiskChange();
    expect(s.editor.getScene().nodes[0].id).toBe("n1");
    s.advance(2);
    await s.session.checkDiskChange();
    expect(s.editor.getScene().nodes[0].id).toBe("other");
  });

  it("a message from another instance reloads a clean board and asks about a dirty one", async () => {
    const s = await openedAndSaved();
    s.advance(QUIET_AFTER_LOAD_MS);
    const other = boardFile("/home/u/A.nook", [sticky("theirs")]);
    const saved = (instanceId: string, path = "/home/u/A.nook", contentHash = other.manifest.contentHash) =>
      ({ type: "saved", path, contentHash, instanceId }) as const;

    // Ignored: our own message, another board, and a hash this instance already has.
    s.session.onBoardSync(saved("me"));
    s.session.onBoardSync(saved("them", "/home/u/a.nook"));
    s.session.onBoardSync(saved("them", "/home/u/A.nook", s.session.getState().opened!.baselineHash));
    await Promise.resolve();
    expect(s.editor.getScene().nodes[0].id).toBe("n1");

    moveFirstNode(s.editor);
    s.session.onBoardSync(saved("them"));
    await vi.waitFor(() => expect(s.session.getState().diskChanged).toBe(true));
    expect(s.editor.getScene().nodes[0].id).toBe("n1");

    await s.session.reloadFromDisk();
    expect(s.session.getState().diskChanged).toBe(false);
    expect(s.editor.getScene().nodes[0].id).toBe("theirs");
    s.advance(QUIET_AFTER_LOAD_MS);
    const third = boardFile("/home/u/A.nook", [sticky("third")]);
    s.session.onBoardSync(saved("them", "/home/u/A.nook", third.manifest.contentHash));
    await vi.waitFor(() => expect(s.editor.getScene().nodes[0].id).toBe("third"));
  });

  it("a message from another instance right after the board opened is not lost in the quiet time", async () => {
    const s = await openedAndSaved();
    const other = boardFile("/home/u/A.nook", [sticky("theirs")]);
    s.session.onBoardSync({ type: "saved", path: "/home/u/A.nook", contentHash: other.manifest.contentHash, instanceId: "them" });
    await vi.waitFor(() => expect(s.editor.getScene().nodes[0].id).toBe("theirs"));
  });

  it("a file that can no longer be read is reported, not taken as unchanged", async () => {
    const s = await openedAndSaved();
    s.advance(QUIET_AFTER_LOAD_MS);
    host.put("/home/u/A.nook", "not a zip");
    await s.session.checkDiskChange();
    expect(s.status.at(-1)).toMatch(/^status.diskCheckFailed/);
    expect(s.editor.getScene().nodes[0].id).toBe("n1");
  });

  it.each([
    [[], "/h/A.nook", "nookpane", true],
    [["/h/A.nook"], "/h/A.nook", "nookpane", true],
    [["/h/A.nook.lock"], "/h/A.nook", "nookpane", true],
    [["/h\\A.nook.nookpane-tmp-1"], "/h/A.nook", "nookpane", true],
    [["/h/a.nook"], "/h/A.nook", "nookpane", false],
    [["/h/A.nookx", "/h/B.nook"], "/h/A.nook", "nookpane", false],
    [["/h/dir/sub/x.json"], "/h/dir", "dir", true],
  ] as const)("watch event %j for %s (%s) concerns it: %s", (paths, board, kind, expected) => {
    expect(watchEventConcernsBoard(paths, board, kind)).toBe(expected);
  });
});

describe("document session: recovery", () => {
  /** `hold`: writes wait for it, as a write still packing in the worker. */
  function memoryRecovery(hold: Promise<void> = Promise.resolve()) {
    const slots = new Map<string, { doc: BoardDoc; path: string; docHash: string }>();
    // Packs what it is given as the real store does (in the page), and keeps the board read back from the package.
    const packer = new RecoveryPacker(() => null);
    const store: RecoveryStore = {
      blocks: packer,
      write: vi.fn(async (s) => {
        await hold;
        const packed = await packer.pack(snapshotPackRequest(s.doc));
        if (s.wanted && !s.wanted()) return false;
        slots.set(s.slot, { doc: readPackageZip(packed.zip), path: s.path, docHash: s.docHash ?? packed.docHash });
        return true;
      }),
      read: async (key) => {
        const s = slots.get(key);
        return s ? { meta: { key, path: s.path, title: "", savedAt: "", docHash: s.docHash }, doc: s.doc } : null;
      },
      remove: async (slot) => void slots.delete(slot),
      removeEntry: async (key) => void slots.delete(key),
      stem: (slot) => slot,
    };
    return { store, slots };
  }

  it("writes once per change, never for a clean board or one with too many assets in memory", async () => {
    const { store, slots } = memoryRecovery();
    boardFile("/home/u/A.nook", [sticky("n1")]);
    const s = setup({ files: { recovery: store } });
    await s.session.doOpenPath("/home/u/A.nook");
    await s.session.recoveryTick();
    expect(store.write).not.toHaveBeenCalled();
    moveFirstNode(s.editor);
    await s.session.recoveryTick();
    await s.session.recoveryTick();
    expect(store.write).toHaveBeenCalledTimes(1);
    expect([...slots.keys()]).toEqual([recoverySlotKey("/home/u/A.nook", "me")]);
    // The snapshot records the whole view-independent hash of what it holds.
    const written = [...slots.values()][0];
    expect(written.docHash).toBe(files.viewIndependentHash(written.doc));

    s.files.storeAsset("img_00000001", new Uint8Array(RECOVERY_ASSET_LIMIT_BYTES + 1), ".png");
    moveFirstNode(s.editor);
    await s.session.recoveryTick();
    expect(store.write).toHaveBeenCalledTimes(1);
  });

  it("an encrypted board is never written to recovery", async () => {
    const { store } = memoryRecovery();
    boardFile("/home/u/A.nook", [sticky("n1")]);
    const light = { id: 2, memoryKib: 8_192, argonIterations: 1, parallelism: 1 } as const;
    const s = setup({ files: { recovery: store, createBoardKey: (path, password) => files.createBoardKey(path, password, light) } });
    await s.session.doOpenPath("/home/u/A.nook");
    expect(await s.session.setBoardPassword("correct horse")).toBe(true);
    moveFirstNode(s.editor);
    await s.session.recoveryTick();
    expect(store.write).not.toHaveBeenCalled();
  });

  /** The first and the last of many notes moved in one change: a snapshot holding one move and not the other mixes. */
  const moveEnds = (editor: BoardEditor, dx: number) =>
    editor.commit((d) => {
      d.nodes[0].x += dx;
      d.nodes[d.nodes.length - 1].x += dx;
    });
  const ends = (doc: BoardDoc) => [doc.scene.nodes[0].x, doc.scene.nodes.at(-1)!.x];
  const manyNotes = () => Array.from({ length: 6000 }, (_, i) => sticky("n" + i, i));

  it("a change made while the scene is being written is in the snapshot whole or not at all, and in the next one", async () => {
    const { store, slots } = memoryRecovery();
    boardFile("/home/u/A.nook", manyNotes());
    const s = setup({ files: { recovery: store } });
    await s.session.doOpenPath("/home/u/A.nook");
    moveEnds(s.editor, 1);
    const tick = s.session.recoveryTick();
    moveEnds(s.editor, 10);
    await tick;
    const slot = recoverySlotKey("/home/u/A.nook", "me");
    expect([[1, 5_999 + 1], [11, 5_999 + 11]]).toContainEqual(ends(slots.get(slot)!.doc));
    await s.session.recoveryTick();
    expect(ends(slots.get(slot)!.doc)).toEqual([11, 5_999 + 11]);
    expect(slots.get(slot)!.doc.scene).toEqual(s.editor.getScene());
  });

  it("a snapshot that digests every node digests each from the text it writes of it, and a node changed after its text was written anew", async () => {
    const { store, slots } = memoryRecovery();
    boardFile("/home/u/A.nook", manyNotes());
    const s = setup({ files: { recovery: store } });
    await s.session.doOpenPath("/home/u/A.nook");
    expect(await s.session.isDirty()).toBe(false);
    // Taken in by the editor's own load, as a board generated into it is: every node is to be digested again.
    const loadWith = (id: string, dx: number) => {
      const scene = structuredClone(s.editor.getScene());
      scene.nodes.find((n) => n.id === id)!.x += dx;
      s.editor.load(scene, s.editor.getMeta());
    };
    let t = 0;
    // Each slice of the scene's text ends after its first block.
    vi.spyOn(performance, "now").mockImplementation(() => (t += 1000));
    const texts = vi.spyOn(CanonicalJsonWriter.prototype, "write");
    try {
      const slot = recoverySlotKey("/home/u/A.nook", "me");
      loadWith("n5", 1);
      const tick = s.session.recoveryTick();
      // n5's block is written: moved back now, n5 must not count as it was, or the snapshot's digest would be the
      // board's with n5 moved, and moving it again would read as no change since that snapshot.
      s.editor.commit((d) => void (d.nodes[5].x -= 1));
      await tick;
      expect(slots.get(slot)!.doc.scene.nodes[5].x).toBe(5);
      s.editor.commit((d) => void (d.nodes[5].x += 1));
      await s.session.recoveryTick();
      expect(store.write).toHaveBeenCalledTimes(2);
      expect(slots.get(slot)!.doc.scene.nodes[5].x).toBe(6);

      loadWith("n7", 3);
      texts.mockClear();
      await s.session.recoveryTick();
      expect(slots.get(slot)!.doc.scene).toEqual(s.editor.getScene());
      // Each node's text once (the block the entry rewrites aside), not once for its digest and once for the scene.
      expect(texts.mock.calls.length).toBeLessThan(6000 * 1.5);
      expect(await s.session.isDirty()).toBe(true);
    } finally {
      vi.mocked(performance.now).mockRestore();
      texts.mockRestore();
    }
  });

  it("a change made while a snapshot is being packed stays out of it and goes into the next one", async () => {
    let release = () => undefined as void;
    const { store, slots } = memoryRecovery(new Promise<void>((resolve) => (release = resolve)));
    boardFile("/home/u/A.nook", manyNotes());
    const s = setup({ files: { recovery: store } });
    await s.session.doOpenPath("/home/u/A.nook");
    moveEnds(s.editor, 1);
    const tick = s.session.recoveryTick();
    await vi.waitFor(() => expect(store.write).toHaveBeenCalledTimes(1));
    moveEnds(s.editor, 10);
    s.editor.setMeta({ title: "Changed" });
    release();
    await tick;
    const slot = recoverySlotKey("/home/u/A.nook", "me");
    expect(ends(slots.get(slot)!.doc)).toEqual([1, 5_999 + 1]);
    expect(slots.get(slot)!.doc.meta.title).toBe("B");
    expect(slots.get(slot)!.docHash).toBe(files.viewIndependentHash(slots.get(slot)!.doc));
    await s.session.recoveryTick();
    expect(ends(slots.get(slot)!.doc)).toEqual([11, 5_999 + 11]);
    expect(slots.get(slot)!.doc.meta.title).toBe("Changed");
  });

  it("a snapshot still being packed when the board is saved is dropped: the saved board has none", async () => {
    let release = () => undefined as void;
    const { store, slots } = memoryRecovery(new Promise<void>((resolve) => (release = resolve)));
    boardFile("/home/u/A.nook", [sticky("n1")]);
    const s = setup({ files: { recovery: store } });
    await s.session.doOpenPath("/home/u/A.nook");
    moveFirstNode(s.editor);
    const tick = s.session.recoveryTick();
    await vi.waitFor(() => expect(store.write).toHaveBeenCalledTimes(1));
    await s.session.handleSave();
    release();
    await tick;
    expect(slots.size).toBe(0);
    await s.session.recoveryTick();
    expect(store.write).toHaveBeenCalledTimes(1);
  });

  /** A snapshot of /home/u/A.nook with its note moved, as an earlier run left it. */
  async function keptWork(store: RecoveryStore) {
    boardFile("/home/u/A.nook", [sticky("n1")]);
    const first = setup({ files: { recovery: store } });
    await first.session.doOpenPath("/home/u/A.nook");
    moveFirstNode(first.editor);
    await first.session.recoveryTick();
  }

  it("a restored snapshot stays unsaved work until the board is saved", async () => {
    const { store, slots } = memoryRecovery();
    await keptWork(store);
    const slot = recoverySlotKey("/home/u/A.nook", "me");

    const second = setup({ files: { recovery: store } });
    await second.session.restoreRecoveryEntry({ key: slot, path: "/home/u/A.nook", title: "A", savedAt: "", docHash: "" });
    expect(second.editor.getScene().nodes[0].x).toBe(50);
    expect(await second.session.isDirty()).toBe(true);
    expect(slots.has(slot)).toBe(true);
    await second.session.handleSave();
    expect(slots.has(slot)).toBe(false);
    expect(await second.session.isDirty()).toBe(false);
  });

  it("restores work without a usable path as a new board, kept under this page's slot instead of the old one", async () => {
    // Boards lie at the odd paths too, so only the check of the path keeps them from being opened.
    boardFile("relative/A.nook", [sticky("r")]);
    boardFile("/home/u/../A.nook", [sticky("u")]);
    for (const path of ["", "relative/A.nook", "/home/u/../A.nook", "/home/u/gone.nook"]) {
      const { store, slots } = memoryRecovery();
      await keptWork(store);
      const kept = [...slots.values()][0];
      slots.clear();
      slots.set("old", { ...kept, path });

      const second = setup({ files: { recovery: store } });
      expect(await second.session.restoreRecoveryEntry({ key: "old", path, title: "A", savedAt: "", docHash: "" })).toBe(true);
      expect(second.session.getState().opened?.path, path).toBe("");
      expect(second.editor.getScene().nodes[0].x).toBe(50);
      expect(await second.session.isDirty()).toBe(true);
      expect([...slots.keys()], path).toEqual([recoverySlotKey("", "me")]);
    }
  });

  it("a snapshot that cannot be read restores nothing and says so", async () => {
    const { store } = memoryRecovery();
    const s = setup({ files: { recovery: store } });
    expect(await s.session.restoreRecoveryEntry({ key: "missing", path: "", title: "", savedAt: "", docHash: "" })).toBe(false);
    expect(s.status.at(-1)).toBe("status.recoveryGone");
    expect(s.session.getState().opened).toBeNull();
  });

  it("slot keys keep the letter case of Linux paths", () => {
    expect(recoverySlotKey("/h/Plan.nook", "i")).toBe("path:/h/Plan.nook");
    expect(recoverySlotKey("\\h\\Plan.nook ", "i")).toBe("path:/h/Plan.nook");
    expect(recoverySlotKey("/h/plan.nook", "i")).not.toBe(recoverySlotKey("/h/Plan.nook", "i"));
    expect(recoverySlotKey("", "inst")).toBe("untitled:inst");
  });
});

describe("document session: tabs", () => {
  it("dirty A → B → A brings back A's content and its dirty mark", async () => {
    boardFile("/home/u/A.nook", [sticky("a")]);
    boardFile("/home/u/B.nook", [sticky("b")]);
    const s = setup();
    await s.session.doOpenPath("/home/u/A.nook");
    moveFirstNode(s.editor);
    const snapA = (await s.session.snapshotTab())!;
    expect(snapA.dirty).toBe(true);
    await s.session.doOpenPath("/home/u/B.nook", "reset", { keepLock: true });
    expect(await s.session.isDirty()).toBe(false);
    await s.session.restoreTab(snapA);
    expect(s.editor.getScene().nodes[0]).toMatchObject({ id: "a", x: 50 });
    expect(await s.session.isDirty()).toBe(true);
    expect(s.status.at(-1)).toBe('status.switchedUnsaved {"title":"A"}');
  });

  // A board as an older version wrote it: no colour slots, stacking numbers out of their bands. The load changes
  // both, so a snapshot that held the file's scene as read would differ from the editor's.
  const oldStyleNodes = (): BoardNode[] => [
    { ...sticky("s1"), zIndex: 7, props: { text: "s1", fill: "#FFE84A" } },
    { ...sticky("s2"), zIndex: 3, props: { text: "s2", fill: "#FFE84A" } },
  ];

  it("a snapshot holds the editor's board as the load left it, and no edit before or after it reaches the other", async () => {
    boardFile("/home/u/A.nook", oldStyleNodes());
    boardFile("/home/u/B.nook", [sticky("b")]);
    const s = setup();
    const editorScene = () => structuredClone(s.editor.getScene());
    const cases: Array<[string, () => Promise<void>]> = [
      ["right after the open", async () => void (await s.session.doOpenPath("/home/u/A.nook"))],
      ["after an edit", async () => moveFirstNode(s.editor)],
      ["after an edit undone", async () => s.editor.undo()],
      ["right after the tab came back", async () => {
        const snap = (await s.session.snapshotTab())!;
        await s.session.doOpenPath("/home/u/B.nook", "reset", { keepLock: true });
        await s.session.restoreTab(snap);
      }],
    ];
    for (const [when, step] of cases) {
      await step();
      const expected = editorScene();
      expect(expected.nodes[0].props).toHaveProperty("fillSlot");
      const snap = (await s.session.snapshotTab())!;
      expect(snap.opened.doc.scene, when).toEqual(expected);
      // Nothing of the snapshot is the editor's: an edit after it leaves it as it was, in records and in order.
      s.editor.commit((d) => {
        d.nodes[0].x += 7;
        (d.nodes[0].props as Record<string, unknown>).text = "edited";
        d.nodes.reverse();
      });
      expect(snap.opened.doc.scene, when).toEqual(expected);
      s.editor.undo();
      // …and the other way round: a change to the snapshot's records never reaches the editor.
      const live = editorScene();
      snap.opened.doc.scene.nodes[0].x += 1000;
      expect(s.editor.getScene(), when).toEqual(live);
      snap.opened.doc.scene.nodes[0].x -= 1000;
    }
  });

  it("a change made while the load is announced is in the snapshot", async () => {
    boardFile("/home/u/A.nook", [sticky("a")]);
    const s = setup();
    const serial = s.editor.loadSerial;
    const stop = s.editor.subscribe(() => {
      if (s.editor.loadSerial === serial) return;
      stop();
      s.editor.commit((d) => void (d.nodes[0].x = 333), false);
    });
    await s.session.doOpenPath("/home/u/A.nook");
    expect((await s.session.snapshotTab())!.opened.doc.scene.nodes[0].x).toBe(333);
  });
});

describe("document session: board actions", () => {
  it("renaming a saved board moves its file, keeps its edits and its place in the recent files", async () => {
    boardFile("/home/u/A.nook", [sticky("n1")]);
    const renamedRecent: Array<[string, string, string]> = [];
    const s = setup({ files: { renameRecentFile: (from, to, title) => void renamedRecent.push([from, to, title]) } });
    await s.session.doOpenPath("/home/u/A.nook");
    moveFirstNode(s.editor);
    await s.session.applyRename("Roadmap");
    expect(s.status.at(-1)).toBe('status.renamed {"name":"Roadmap.nook"}');
    expect(host.get("/home/u/A.nook")).toBeUndefined();
    const onDisk = await files.openBoard("/home/u/Roadmap.nook");
    expect(onDisk.doc.meta.title).toBe("Roadmap");
    expect(onDisk.doc.scene.nodes[0].x).toBe(50);
    expect(s.editor.getMeta().title).toBe("Roadmap");
    expect(await s.session.isDirty()).toBe(false);
    expect(renamedRecent).toEqual([["/home/u/A.nook", "/home/u/Roadmap.nook", "Roadmap"]]);
    expect(s.nav.at(-1)).toEqual([{ path: "/home/u/Roadmap.nook", title: "Roadmap" }]);
    expect(s.posted.at(-1)).toEqual({ type: "opened", path: "/home/u/Roadmap.nook", instanceId: "me" });
  });

  it("follows its file renamed from outside, edits and lazy asset source included", async () => {
    boardFile("/home/u/A.nook", [sticky("n1")]);
    const s = setup();
    await s.session.doOpenPath("/home/u/A.nook");
    moveFirstNode(s.editor);
    const doc = s.session.getState().opened!.doc;
    doc.assetSource = { path: "/home/u/A.nook", mtime: 1, size: 2 };
    expect(s.session.followMovedFile("/home/u/B.nook", "/home/u/C.nook")).toBe(false);
    expect(s.session.followMovedFile("/home/u/A.nook", "/home/u/Plan.nook")).toBe(true);
    expect(s.session.getState().opened).toMatchObject({ path: "/home/u/Plan.nook", doc: { assetSource: { path: "/home/u/Plan.nook", size: 2 } } });
    expect(s.session.getState().opened!.doc).toBe(doc);
    expect(await s.session.isDirty()).toBe(true);
    expect(s.nav.at(-1)).toEqual([{ path: "/home/u/Plan.nook", title: "Plan" }]);
    expect(s.posted.at(-1)).toEqual({ type: "opened", path: "/home/u/Plan.nook", instanceId: "me" });
  });

  it("a rename onto an existing file is refused and leaves the board where it was", async () => {
    boardFile("/home/u/A.nook", [sticky("n1")]);
    boardFile("/home/u/B.nook", [sticky("other")]);
    const s = setup();
    await s.session.doOpenPath("/home/u/A.nook");
    await s.session.applyRename("B");
    expect(s.status.at(-1)).toBe("Error: 目标已存在：B.nook");
    expect(s.session.getState().opened?.path).toBe("/home/u/A.nook");
    expect((await files.openBoard("/home/u/B.nook")).doc.scene.nodes[0].id).toBe("other");
  });

  it("a password set seals the file, a reopen asks for it, and removing it leaves a plain package", async () => {
    boardFile("/home/u/A.nook", [sticky("n1")]);
    // The lightest key a reader accepts: the default parameters are the container tests' business.
    const light = { id: 2, memoryKib: 8_192, argonIterations: 1, parallelism: 1 } as const;
    const s = setup({ files: { createBoardKey: (path, password) => files.createBoardKey(path, password, light) } });
    await s.session.doOpenPath("/home/u/A.nook");
    expect(await s.session.setBoardPassword("correct horse")).toBe(true);
    expect(s.status.at(-1)).toBe("status.encryptedSaved");
    expect(new TextDecoder().decode(host.get("/home/u/A.nook")!.subarray(0, 6))).toBe("NOOK01");
    expect(s.session.getState().opened?.encrypted).toBe(true);

    // Another window has no key: it asks, and a wrong answer is asked again.
    files.forgetBoardKey("/home/u/A.nook");
    const answers = ["wrong password", "correct horse"];
    const other = setup({ password: () => answers.shift() ?? null });
    expect(await other.session.doOpenPath("/home/u/A.nook")).toBe(true);
    expect(answers).toEqual([]);
    expect(other.editor.getScene().nodes[0].id).toBe("n1");

    expect(await other.session.removeBoardPassword()).toBe(true);
    expect(other.status.at(-1)).toBe("status.passwordRemoved");
    expect(readPackageZip(host.get("/home/u/A.nook")!).scene.nodes[0].id).toBe("n1");
    expect(other.session.getState().opened?.encrypted).toBe(false);
  });

  it("a password cannot be set on a board without a file", async () => {
    const s = setup();
    await s.session.doNew();
    expect(await s.session.setBoardPassword("correct horse")).toBe(false);
    expect(host.files.size).toBe(0);
  });

  it("history: turned on it keeps a version per save; a deleted one goes and cleanup reclaims its space", async () => {
    boardFile("/home/u/A.nook", [sticky("n1")]);
    const s = setup();
    await s.session.doOpenPath("/home/u/A.nook");
    await s.session.setHistoryEnabled(true);
    expect(s.status.at(-1)).toBe("status.historyOn");
    moveFirstNode(s.editor);
    await s.session.handleSave();
    const seqs = () => s.session.getState().opened?.doc.history?.index.snapshots.map((x) => x.seq);
    expect(seqs()).toEqual([1, 2]);
    expect(s.session.getHistorySnapshot(1)?.nodes[0].x).toBe(0);

    await s.session.deleteHistorySnapshot(1);
    expect(s.status.at(-1)).toBe('status.historyDeleted {"seq":1}');
    expect((await files.openBoard("/home/u/A.nook")).doc.history?.index.snapshots.map((x) => x.seq)).toEqual([2]);
    expect(await s.session.cleanupHistoryAssets()).toBeGreaterThan(0);
    expect((await files.openBoard("/home/u/A.nook")).doc.history?.scenes.size).toBe(1);
    expect(await s.session.isDirty()).toBe(false);
  });
});

describe("board navigation", () => {
  const a = { path: "/h/A.nook", title: "A" };
  const b = { path: "/h/B.nook", title: "B" };
  const c = { path: "/h/C.nook", title: "C" };
  it.each([
    ["push appends", [a], b, "push", [a, b]],
    ["push of a board already in the trail changes nothing", [a, b], { ...a, title: "x" }, "push", [a, b]],
    ["push keeps letter case apart", [a], { path: "/h/a.nook", title: "a" }, "push", [a, { path: "/h/a.nook", title: "a" }]],
    ["replace-tail", [a, b], c, "replace-tail", [a, c]],
    ["replace-tail of nothing", [], c, "replace-tail", [c]],
    ["crumb cuts after the entry", [a, b, c], { ...a, title: "A2" }, "crumb", [{ ...a, title: "A2" }]],
    ["crumb of an unknown board", [a, b], c, "crumb", [c]],
    ["reset", [a, b], c, "reset", [c]],
  ] as const)("%s", (_name, stack, entry, mode, expected) => {
    expect(nextNavStack([...stack], entry, mode)).toEqual(expected);
  });
});

describe("board-sync messages from other programs", () => {
  it.each([
    [{ type: "saved", path: "/h/A.nook", contentHash: "ab", instanceId: "i" }, true],
    [{ type: "opened", path: "/h/A.nook", instanceId: "i" }, true],
    [{ type: "saved", path: "/h/A.nook", instanceId: "i" }, false],
    [{ type: "deleted", path: "/h/A.nook", instanceId: "i" }, false],
    [{ type: "opened", path: "", instanceId: "i" }, false],
    [{ type: "opened", path: 5, instanceId: "i" }, false],
    [{ type: "opened", path: "x".repeat(5000), instanceId: "i" }, false],
    ["saved", false],
    [null, false],
  ])("%j is taken: %s", (value, taken) => {
    expect(parseBoardSyncMessage(value) !== null).toBe(taken);
  });
});
