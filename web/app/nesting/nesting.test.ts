import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { BoardEditor } from "../../board/editor/BoardEditor";
import { FakeFileHost } from "../../board/fakeFileHost";
import { configureBoardFiles } from "../../board/fileHost";
import type { OpenedBoard } from "../../board/files";
import { defaultMeta } from "../../board/model";
import { nestedBoardTarget } from "../../board/nestedBoardPaths";
import { readPackageZip } from "../../board/package";
import type { BoardNode } from "../../board/types";
import { t as translate } from "../../settings/messages";
import { openNestedBoard, packSelectionIntoNestedBoard } from "./nesting";

const n = (id: string, type: string, x: number, y: number, props: Record<string, unknown> = {}, extra: Partial<BoardNode> = {}): BoardNode =>
  ({ id, type, x, y, width: 100, height: 50, rotation: 0, zIndex: 0, ...extra, props }) as BoardNode;

const t = (key: string, params?: Record<string, string | number>) => translate("en", key, params);

let host: FakeFileHost;
beforeEach(() => {
  host = new FakeFileHost();
  configureBoardFiles({ host, hooks: {} });
});
afterEach(() => configureBoardFiles({ host: null, hooks: {} }));

function packing(boardPath: string, nodes: BoardNode[], selection: string[]) {
  const editor = new BoardEditor();
  editor.load({ version: 1, nodes }, defaultMeta());
  editor.setSelection(selection);
  const assets = new Map([["img_aaaa0001", new Uint8Array([1, 2, 3])], ["img_unused", new Uint8Array([9])]]);
  const opened = { path: boardPath, doc: { assets, assetExt: new Map([["img_unused", ".jpg"]]) } } as unknown as OpenedBoard;
  const out = { status: [] as string[], toast: [] as string[], ensured: [] as string[] };
  const run = () =>
    packSelectionIntoNestedBoard({
      editor,
      session: {
        ensureLazyAssets: async (ids) => void out.ensured.push(...(ids ?? [])),
        syncDocFromEditor: () => opened,
      },
      setStatus: (text) => out.status.push(text),
      setToast: (text) => out.toast.push(text),
      t,
      thumbnail: async () => "thumb_0000beef",
    });
  return { editor, out, run };
}

const board = () => [
  n("a", "sticky", 200, 120, { text: "one" }),
  n("b", "image", 400, 300, { assetId: "img_aaaa0001" }),
  n("c", "connector", 0, 0, { startId: "a", endId: "b", startX: 300, startY: 145, endX: 400, endY: 325 }),
  n("d", "sticky", 900, 900, { text: "stays" }),
];

describe("packing the selection", () => {
  it("writes the selection beside a saved board and puts one card in its place, undone as one step", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date(2026, 0, 2, 3, 4, 5));
    try {
      const { editor, out, run } = packing("/home/u/Plan.nook", board(), ["a", "b"]);
      await run();

      const path = "/home/u/Plan.boards/Pack 2_20260102_030405.nook";
      const written = readPackageZip(host.get(path)!);
      expect(written.meta.title).toBe("Pack 2");
      // Moved so that the bounds start at (48, 48); the attached connector goes along.
      expect(written.scene.nodes.map((x) => x.id)).toEqual(["a", "b", "c"]);
      expect(written.scene.nodes.slice(0, 2).map((x) => [x.x, x.y])).toEqual([[48, 48], [248, 228]]);
      expect([...written.assets.keys()]).toEqual(["img_aaaa0001"]);
      expect(written.assetExt.get("img_aaaa0001")).toBe(".png");
      expect(written.manifest.contentHash).toMatch(/^[0-9a-f]{64}$/);
      expect(out.ensured).toEqual(["img_aaaa0001"]);

      const nodes = editor.getScene().nodes;
      expect(nodes.map((x) => x.id).filter((id) => id !== editor.getSelection()[0])).toEqual(["d"]);
      const card = editor.getNode(editor.getSelection()[0])!;
      expect([card.type, card.x, card.y, card.width, card.height]).toEqual(["nestedBoard", 200, 120, 300, 80]);
      expect(card.props).toMatchObject({ path, name: "Pack 2", thumbAssetId: "thumb_0000beef" });
      expect(out.toast).toEqual(["Packed as nested board “Pack 2” · double-click to open"]);
      expect(out.status).toEqual([`Packed → ${path}`]);

      // Packing again in the same second keeps the first file.
      editor.setSelection(["d"]);
      await run();
      expect(host.get("/home/u/Plan.boards/Pack 1_20260102_030405.nook")).toBeDefined();
      // Another program takes the free name between the look and the write: that file stays, the pack moves on.
      const taken = "/home/u/Plan.boards/Pack 1_20260102_030405-2.nook";
      const look = host.exists.bind(host);
      host.exists = async (p) => {
        const found = await look(p);
        if (p === taken && !found) host.put(taken, "another program's");
        return found;
      };
      editor.setSelection([card.id]);
      await run();
      expect(host.get(path)).toBeDefined();
      expect(new TextDecoder().decode(host.get(taken))).toBe("another program's");
      expect(host.get("/home/u/Plan.boards/Pack 1_20260102_030405-3.nook")).toBeDefined();

      editor.undo();
      editor.undo();
      editor.undo();
      expect(editor.getScene().nodes.map((x) => x.id).sort()).toEqual(["a", "b", "c", "d"]);
    } finally {
      vi.useRealTimers();
    }
  });

  it("packs an unsaved board into the temporary folder and says to save the main board", async () => {
    const { out, run } = packing("", [n("a", "sticky", 0, 0), n("b", "sticky", 10, 0), n("c", "text", 0, 90)], ["a", "b", "c"]);
    await run();
    const [name] = [...host.files.keys()];
    expect(name).toMatch(/^\/tmp\/nook-packs\/Pack 3_\d{8}_\d{6}\.nook$/);
    expect(out.toast).toEqual(["Packed into a temp folder as “Pack 3” · save the main board first"]);
  });

  it("refuses without a selection or with a locked node, leaving the board as it was", async () => {
    const empty = packing("/home/u/Plan.nook", board(), []);
    await empty.run();
    expect(empty.out.status).toEqual(["Nothing selected"]);
    expect(host.files.size).toBe(0);

    const locked = packing("/home/u/Plan.nook", [n("a", "sticky", 0, 0, {}, { locked: true }), n("b", "sticky", 200, 0)], ["a", "b"]);
    await locked.run();
    expect(locked.out.status).toEqual(["Pack failed (locked or empty selection)"]);
    expect(locked.editor.getScene().nodes.map((x) => x.id)).toEqual(["a", "b"]);
    // The written file stays: it is a board of its own from the moment it exists.
    expect(host.files.size).toBe(1);
  });
});

describe("opening a nested board", () => {
  it.each([
    ["absolute", "/home/u/Plan.boards/P.nook", "/home/u/Plan.boards/P.nook"],
    ["relative to the board", "Plan.boards/P.nook", "/home/u/Plan.boards/P.nook"],
    ["climbing out of the folder", "../other/P.nook", "/home/other/P.nook"],
    ["Windows-made relative", "Plan.boards\\P.nook", "/home/u/Plan.boards/P.nook"],
    ["a folder board", "/home/u/Folder board", "/home/u/Folder board"],
    ["blank", "  ", null],
    ["a control character", "/home/u/P\n.nook", null],
    ["a drive letter", "C:\\boards\\P.nook", null],
    ["a network share", "\\\\server\\share\\P.nook", null],
  ])("%s", (_case, stored, expected) => {
    expect(nestedBoardTarget(stored, "/home/u")?.path ?? null).toBe(expected);
  });

  it("leaves relative paths alone when the board has no folder", () => {
    expect(nestedBoardTarget("P.nook", null)).toBeNull();
  });

  it("opens the first path that names a board here, else says which file is missing", async () => {
    host.put("/home/u/Plan.boards/P.nook", "zip");
    host.put("/home/u/notes.txt", "text");
    host.put("/home/u/Folder/manifest.json", "{}");
    host.put("/home/u/Bare/readme", "x");
    const opened: string[] = [];
    const status: string[] = [];
    const deps = { openInTab: (p: string) => opened.push(p), setStatus: (s: string) => status.push(s), t, boardFolder: () => "/home/u", host };

    await openNestedBoard(deps, ["/gone/P.nook", "Plan.boards/P.nook"]);
    await openNestedBoard(deps, ["/home/u/Bare", "Folder"]);
    await openNestedBoard(deps, ["/home/u/Plan.boards"]);
    await openNestedBoard(deps, "/home/u/notes.txt.nook");
    expect(opened).toEqual(["/home/u/Plan.boards/P.nook", "/home/u/Folder"]);
    expect(status).toEqual(["File not found: /home/u/Plan.boards", "File not found: /home/u/notes.txt.nook"]);
  });
});
