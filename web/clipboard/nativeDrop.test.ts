import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { CollectedImage } from "./dropParse";
import { classifyDroppedPath, dropStatus, newDropRun } from "./dropImport";
import { dropKit } from "./dropTestKit";
import { createNativeDropHandler, nativeDropToWorld, type DropWeb, type NativeDropPayload } from "./nativeDrop";
import { PIN_BOARD_IMAGE_HOST, PIN_BOARD_REFERER } from "./pinBoard";

const drop = (over: Partial<NativeDropPayload>): NativeDropPayload => ({ x: 200, y: 100, paths: [], imagePaths: [], urls: [], ...over });
const picture = (name: string, size = 10): CollectedImage => ({ bytes: new Uint8Array(size), name });
const PIN = `https://${PIN_BOARD_IMAGE_HOST}`;

function setup() {
  const kit = dropKit();
  const web = {
    imageUrlsFromPage: vi.fn(async (_page: string, _o: object): Promise<string[]> => []),
    fetchSharperPinBoardImage: vi.fn(async (_urls: string[], _size: number, _referer: string, _o: object): Promise<CollectedImage | null> => null),
    loadDroppedUrlAsImage: vi.fn(async (url: string, _referer?: string, _o?: object): Promise<CollectedImage | null> => picture(url.split("/").pop()!)),
    pinBoardReferer: (urls: string[]) => (urls.some((u) => u.includes(PIN_BOARD_IMAGE_HOST)) ? PIN_BOARD_REFERER : null),
    pinBoardRefererUrl: PIN_BOARD_REFERER,
  } satisfies DropWeb;
  const sizes = new Map<string, number>();
  const handle = createNativeDropHandler({
    gate: kit.gate,
    imports: kit.imports,
    board: kit.board,
    web: async () => web,
    fileSize: async (path) => sizes.get(path) ?? Promise.reject(new Error("no such file")),
    toWorld: (x, y) => ({ x: x / 2, y: y / 2 }),
    toScreen: (x, y) => ({ x, y }),
  });
  return { ...kit, web, sizes, handle };
}

beforeEach(() => void vi.spyOn(console, "warn").mockImplementation(() => {}));
afterEach(() => vi.restoreAllMocks());

describe("what a dropped path becomes", () => {
  it.each([
    ["/a/old.vemlo", "board", { nested: 1 }],
    ["/a/plan.nook", "board", { nested: 1 }],
    ["/a/cover.psd", "psd", {}],
    ["/a/Shot.PNG", "image", { embedded: 1 }],
    ["/a/clip.mp4", "video", {}],
    ["/a/doc.pdf", "pdf", {}],
    ["/a/notes.txt", "link", { linked: 1 }],
    ["/a/folder", "link", { linked: 1 }],
  ] as const)("%s → %s", async (path, becomes, counts) => {
    const { board, made } = dropKit();
    const run = newDropRun({ x: 5, y: 6 });
    await classifyDroppedPath(board, run, path, undefined, true);
    expect(run.counts).toEqual({ embedded: 0, linked: 0, nested: 0, ...counts });
    const listed = (["psd", "pdf", "video"] as const).filter((k) => run.lists[k].length);
    expect([...made.map((m) => m.kind), ...listed]).toEqual([becomes]);
    expect(made.every((m) => m.at.x === 5 && m.at.y === 6)).toBe(true);
  });

  it("an old board that cannot be renamed says so and adds nothing; files that wait are left out without lists", async () => {
    const { board, made } = dropKit();
    board.migrateLegacyBoardPath.mockImplementation(async (p) => p);
    const run = newDropRun({ x: 0, y: 0 });
    for (const path of ["/a/old.vemlo", "/a/c.psd", "/a/c.mp4", "/a/c.pdf"]) await classifyDroppedPath(board, run, path);
    expect(board.legacyRenameFailed).toHaveBeenCalledTimes(1);
    expect([made.length, run.lists]).toEqual([0, { psd: [], pdf: [], video: [] }]);
  });

  it.each([
    [{ nested: 1, embedded: 2, linked: 1 }, "nested 1, 2 image(s), linked 1"],
    [{ nested: 0, embedded: 3, linked: 0 }, "3 image(s)"],
    [{ nested: 0, embedded: 0, linked: 0 }, "Drop handled"],
  ])("status %o", (counts, text) => expect(dropStatus(counts)).toBe(text));
});

describe("native drops", () => {
  it("takes one drop per 450 ms; an empty drop says so and does not hold the next one back", async () => {
    const { board, handle, at, statuses, lastToast } = setup();
    const one = drop({ paths: ["/a.png"] });
    for (const [ms, embedded] of [[0, 1], [300, 1], [500, 2]] as const) {
      at(ms);
      await handle(one);
      expect(board.embedImage).toHaveBeenCalledTimes(embedded);
    }
    at(1000);
    await handle(drop({}));
    expect([statuses.at(-1), lastToast()]).toEqual(["clipboard.dropUnsupported", "clipboard.dropUnsupported"]);
    at(1100);
    await handle(one);
    expect(board.embedImage).toHaveBeenCalledTimes(3);
  });

  it("places pictures in a grid from the drop point, selects them and says how many", async () => {
    const { handle, made, arranged, statuses, lastToast } = setup();
    await handle(drop({ paths: ["/p/a.png", "/p/b.jpg", "/p/c.webp"] }));
    expect(made.map((m) => m.what)).toEqual(["a.png", "b.jpg", "c.webp"]);
    expect(arranged).toEqual([{ ids: ["n1", "n2", "n3"], at: { x: 100, y: 50 } }]);
    expect([statuses.at(-1), lastToast()]).toEqual(["3 image(s)", 'clipboard.pasted {"count":3}']);
  });

  it("embeds the host's picture copies first, a same-named dropped picture once, and links the rest", async () => {
    const { handle, made, statuses } = setup();
    await handle(drop({ paths: ["/home/u/Shot.png", "/home/u/notes.txt"], imagePaths: ["/run/d/shot.png", "/run/d/other.png"] }));
    expect(made.map((m) => [m.kind, m.what])).toEqual([
      ["image", "shot.png"],
      ["image", "other.png"],
      ["link", "/home/u/notes.txt"],
    ]);
    expect(statuses.at(-1)).toBe("2 image(s), linked 1");
  });

  it("asks about design files only when they come with videos, and places the other files all the same", async () => {
    const { handle, offered, arranged, made, web } = setup();
    await handle(drop({ paths: ["/d/clip.mp4", "/d/cover.psd", "/d/n.txt"], urls: ["https://a.example/x.png"] }));
    expect(offered).toEqual([{ items: [{ name: "cover.psd", path: "/d/cover.psd" }], kind: "psd", world: { x: 100, y: 50 }, screen: { x: 200, y: 100 } }]);
    // No picture was embedded from the files, so the address is tried too.
    expect(web.loadDroppedUrlAsImage).toHaveBeenCalledWith("https://a.example/x.png", "https://a.example/", expect.anything());
    expect(made.map((m) => m.kind)).toEqual(["link", "image"]);
    expect(arranged.map((a) => a.ids)).toEqual([["n1", "n2"]]);
  });

  it("loads every address when no file gave a picture, and reports a drop of which nothing came", async () => {
    const { handle, made, web, at, lastToast, toasts } = setup();
    await handle(drop({ urls: ["https://a.example/1.png", "https://a.example/2.png"] }));
    expect(made.map((m) => m.what)).toEqual(["1.png", "2.png"]);
    expect(toasts[0]).toEqual(["clipboard.pasting", expect.objectContaining({ persist: true, progress: null })]);
    web.loadDroppedUrlAsImage.mockResolvedValue(null);
    at(5000);
    await handle(drop({ urls: ["https://a.example/3.png"] }));
    expect(lastToast()).toBe("clipboard.dropUnsupported");
    // Nothing came of it, so the same drop tried again at once is taken.
    await handle(drop({ urls: ["https://a.example/3.png"] }));
    expect(web.loadDroppedUrlAsImage).toHaveBeenCalledTimes(4);
  });

  it("embeds the largest pin-board variant instead of the dropped copy when it is larger", async () => {
    const { handle, web, sizes, made } = setup();
    const thumb = `${PIN}/236x/aa/bb/cc/p.jpg`;
    sizes.set("/run/d/p.jpg", 20000);
    web.fetchSharperPinBoardImage.mockResolvedValue(picture("p-original.jpg", 90000));
    await handle(drop({ imagePaths: ["/run/d/p.jpg"], urls: [thumb] }));
    expect(web.fetchSharperPinBoardImage).toHaveBeenCalledWith([thumb], 20000, PIN_BOARD_REFERER, expect.objectContaining({ preferGif: false, currentIsGif: false }));
    expect(made.map((m) => m.what)).toEqual(["p-original.jpg"]);
    expect(web.imageUrlsFromPage).not.toHaveBeenCalled();
  });

  it("a dropped page stands for the picture it names, and a failed upgrade leaves the drop going on", async () => {
    const { handle, web, made } = setup();
    web.imageUrlsFromPage.mockResolvedValue([`${PIN}/564x/aa/bb/cc/p.gif`]);
    web.fetchSharperPinBoardImage.mockRejectedValue(new Error("boom"));
    await handle(drop({ paths: ["/d/a.gif"], urls: ["https://blog.example/post/1"] }));
    expect(web.imageUrlsFromPage).toHaveBeenCalledWith("https://blog.example/post/1", expect.objectContaining({ referer: "https://blog.example/" }));
    expect(web.fetchSharperPinBoardImage.mock.calls[0].slice(0, 1)).toEqual([[`${PIN}/564x/aa/bb/cc/p.gif`]]);
    expect(web.fetchSharperPinBoardImage.mock.calls[0][3]).toMatchObject({ preferGif: true, currentIsGif: true });
    expect(made.map((m) => m.what)).toEqual(["a.gif"]);
  });

  it("Cancel during the files stops before the next one, keeps and selects what was placed, and says cancelled", async () => {
    const { handle, board, made, arranged, cancel, ui, toasts, statuses, lastToast } = setup();
    let release: () => void = () => {};
    board.readFile.mockImplementationOnce(async () => new Uint8Array(4)).mockImplementationOnce(
      () => new Promise((resolve) => (release = () => resolve(new Uint8Array(4)))),
    );
    const done = handle(drop({ paths: ["/p/1.png", "/p/2.png", "/p/3.png", "/p/n.txt"] }));
    await vi.waitFor(() => expect(board.readFile).toHaveBeenCalledTimes(2));
    cancel();
    expect(ui.cancelFetch).toHaveBeenCalledTimes(1);
    release();
    await done;
    // The file being read when Cancel came is finished; nothing after it is started.
    expect(made.map((m) => m.what)).toEqual(["1.png", "2.png"]);
    expect(arranged).toEqual([{ ids: ["n1", "n2"], at: { x: 100, y: 50 } }]);
    expect(lastToast()).toBe("clipboard.importCancelled");
    expect(toasts.some(([t]) => t?.startsWith("clipboard.pasted"))).toBe(false);
    expect(statuses.at(-1)).toBe("clipboard.importCancelled");
  });

  it("Cancel during an address load stops the host's fetch by its token and places nothing that arrives after", async () => {
    const { handle, web, made, cancel, ui, lastToast } = setup();
    let arrive: (image: CollectedImage) => void = () => {};
    web.loadDroppedUrlAsImage.mockImplementationOnce(() => new Promise((resolve) => (arrive = resolve)));
    const done = handle(drop({ urls: ["https://slow.example/1.png", "https://a.example/2.png"] }));
    await vi.waitFor(() => expect(web.loadDroppedUrlAsImage).toHaveBeenCalledTimes(1));
    const { token, shouldAbort } = web.loadDroppedUrlAsImage.mock.calls[0][2] as { token: string; shouldAbort(): boolean };
    cancel();
    expect(ui.cancelFetch).toHaveBeenCalledWith(token);
    expect(shouldAbort()).toBe(true);
    arrive(picture("late.png"));
    await done;
    expect([made.length, web.loadDroppedUrlAsImage.mock.calls.length, lastToast()]).toEqual([0, 1, "clipboard.importCancelled"]);
  });

  it("maps device pixels of the window to the board under the canvas", () => {
    expect(nativeDropToWorld(400, 300, 2, { left: 0, top: 48 }, { x: 10, y: 2, zoom: 0.5 })).toEqual({ x: 380, y: 200 });
    expect(nativeDropToWorld(100, 100, 0, { left: 0, top: 0 }, { x: 0, y: 0, zoom: 1 })).toEqual({ x: 100, y: 100 });
  });
});
