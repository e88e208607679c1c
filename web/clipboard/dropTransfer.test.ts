import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const fetchUrlBytes = vi.fn<(url: string, referer?: string | null, token?: string | null) => Promise<Uint8Array>>();
const fetchUrlText = vi.fn<(url: string, referer?: string | null, token?: string | null) => Promise<string>>();
const written = new Map<string, Uint8Array>();
vi.mock("../ai/urlFetch", () => ({ fetchUrlBytes, fetchUrlText }));
vi.mock("../shell/fs", () => ({
  readFile: vi.fn(),
  stat: vi.fn(async (path: string) => ({ isDirectory: path.endsWith("/dir") })),
  mkdir: vi.fn(async () => {}),
  writeFile: vi.fn(async (path: string, bytes: Uint8Array) => void written.set(path, bytes)),
}));
vi.mock("../shell/path", async (original) => ({ ...(await original<typeof import("../shell/path")>()), tempDir: async () => "/tmp/np" }));

const { collectDroppedImages, gatherDropUrls } = await import("./dropTransfer");
const { snapshotTransfer, describeDataTransfer } = await import("./boardDrop");
const { firstDirectory, readDroppedImageFile, stageDroppedOsFile } = await import("./dropFiles");
const { PIN_BOARD_IMAGE_HOST } = await import("./pinBoard");

const PNG = (n = 12) => Uint8Array.from({ length: n }, (_, i) => [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a][i] ?? i);
const GIF = (n: number) => Uint8Array.from({ length: n }, (_, i) => (i < 6 ? "GIF89a".charCodeAt(i) : i % 251));
const PIN = `https://${PIN_BOARD_IMAGE_HOST}`;

/** A DataTransfer as the web view hands one to a drop listener. */
function transfer(data: Record<string, string>, files: File[] = [], itemFiles: File[] = files) {
  const dt = {
    types: [...Object.keys(data), ...(files.length ? ["Files"] : [])],
    files,
    items: [...itemFiles.map((f) => ({ kind: "file", getAsFile: () => f })), ...Object.keys(data).map(() => ({ kind: "string", getAsFile: () => null }))],
    getData: (type: string) => data[type] ?? "",
  };
  return snapshotTransfer(dt as unknown as DataTransfer);
}

beforeEach(() => void vi.spyOn(console, "warn").mockImplementation(() => {}));
afterEach(() => {
  vi.restoreAllMocks();
  fetchUrlBytes.mockReset();
  fetchUrlText.mockReset();
  written.clear();
});

describe("addresses of a dropped DataTransfer", () => {
  it("keeps the best-scored one address of a single dragged entry, and the page it came from", () => {
    const html = `<img src="https://c.example/thumb/a.png"><img src="https://c.example/full/a.png?w=1600"><img src='https://c.example/b.png'>`;
    const got = gatherDropUrls(transfer({ "text/uri-list": "# comment\r\nhttps://c.example/post/9\r\n", "text/html": html, "text/plain": "https://c.example/c.jpg" }));
    expect(got).toMatchObject({ urls: ["https://c.example/full/a.png?w=1600"], pageUrl: "https://c.example/post/9", uriListCount: 1 });
  });

  it("reads download lines and moz addresses, and takes no file: address from dropped HTML", () => {
    const got = gatherDropUrls(
      transfer({
        "text/uri-list": "https://d.example/u.png\nhttps://d.example/v.png",
        DownloadURL: "image/png:a.png:https://d.example/a.png",
        "text/x-moz-url": "https://d.example/b.png\nB picture",
        "text/html": `<img src="file:///home/u/.ssh/id.png">`,
      }),
    );
    expect(got.urls).toEqual(["https://d.example/u.png", "https://d.example/v.png", "https://d.example/a.png", "https://d.example/b.png"]);
  });

  it("describes a transfer for console lines", () => {
    expect(describeDataTransfer(transfer({ "text/plain": "x" }, [new File(["a"], "a.txt")]))).toBe("types=[text/plain,Files] files=1 items=2");
  });
});

describe("dropped File objects", () => {
  it.each([
    ["image", "", PNG(), /^drop_\d+\.png$/],
    ["shot.jpeg", "image/jpeg", PNG(), /^shot\.png$/],
    ["Photo.PNG", "image/png", PNG(), /^Photo\.PNG$/],
    ["clip.bmp", "", Uint8Array.from({ length: 40 }, (_, i) => (i === 0 ? 40 : 0)), /^clip\.bmp$/],
    ["a.psd", "image/vnd.adobe.photoshop", PNG(), null],
    ["notes.txt", "text/plain", new TextEncoder().encode("hello there"), null],
    ["empty.png", "image/png", new Uint8Array(0), null],
  ])("%s (%s) → %s", async (name, type, bytes, expected) => {
    const image = await readDroppedImageFile(new File([bytes], name, { type }));
    if (!expected) return expect(image).toBeNull();
    expect(image?.name).toMatch(expected);
    // A bare bitmap gets its file header.
    if (name.endsWith(".bmp")) expect([image!.bytes.length, image!.bytes[10]]).toEqual([54, 54]);
  });

  it("copies a File without a path to the temporary folder under a safe name, and finds the first folder", async () => {
    const staged = await stageDroppedOsFile(new File(["x"], "a:b?.txt"));
    expect(staged?.name).toBe("a_b_.txt");
    expect(staged?.path).toMatch(/^\/tmp\/np\/nookpane-drop-files\/\d+_[0-9a-z]{5}_a_b_\.txt$/);
    expect([...written.keys()]).toEqual([staged!.path]);
    expect(await stageDroppedOsFile(new File([], "empty.txt"))).toBeNull();
    const withPath = Object.assign(new File(["x"], "n.txt"), { path: "/home/u/n.txt" });
    expect(await stageDroppedOsFile(withPath)).toEqual({ path: "/home/u/n.txt", name: "n.txt" });
    expect(await firstDirectory(["", "/home/u/a.txt", "/home/u/dir"])).toBe("/home/u/dir");
  });
});

describe("collectDroppedImages", () => {
  it("reads each picture file once though it comes as a file and as an item, and reports what it read", async () => {
    const png = new File([PNG(40)], "a.png", { type: "image/png" });
    const txt = new File(["hello"], "n.txt", { type: "text/plain" });
    const got = await collectDroppedImages(transfer({}, [png, txt], [png]));
    expect(got.images.map((i) => i.name)).toEqual(["a.png"]);
    expect([...got.consumedFileKeys]).toEqual(["a.png:40"]);
    expect(fetchUrlBytes).not.toHaveBeenCalled();
  });

  it("a larger pin-board variant replaces the dropped picture; without one the addresses are loaded", async () => {
    const thumb = `${PIN}/236x/aa/bb/cc/p.jpg`;
    const html = `<img src="${thumb}">`;
    fetchUrlBytes.mockImplementation(async (url) => (url.includes("/originals/") ? PNG(9000) : Promise.reject(new Error("404"))));
    const sharper = await collectDroppedImages(transfer({ "text/html": html }, [new File([PNG(100)], "p.png", { type: "image/png" })]));
    expect(sharper.images.map((i) => [i.name, i.bytes.length])).toEqual([["p.png", 9000]]);

    fetchUrlBytes.mockReset().mockImplementation(async (url) => PNG(url.endsWith("x.png") ? 50 : 60));
    const loaded = await collectDroppedImages(transfer({ "text/uri-list": "https://e.example/x.png\nhttps://e.example/y.png" }));
    expect(loaded.images.map((i) => i.name)).toEqual(["x.png", "y.png"]);
  });

  it("prefers an animated picture among the addresses to a still file, and stops at Cancel", async () => {
    fetchUrlBytes.mockImplementation(async () => GIF(300));
    const still = new File([PNG(60)], "s.png", { type: "image/png" });
    const got = await collectDroppedImages(transfer({ "text/uri-list": "https://g.example/a.gif" }, [still]));
    expect(got.images.map((i) => i.name)).toEqual(["a.gif"]);

    let cancelled = false;
    fetchUrlBytes.mockReset().mockImplementation(async () => ((cancelled = true), PNG(50)));
    const stopped = await collectDroppedImages(transfer({ "text/uri-list": "https://e.example/1.png\nhttps://e.example/2.png" }), {
      shouldAbort: () => cancelled,
      token: "t1",
    });
    expect(stopped.images).toEqual([]);
    expect(fetchUrlBytes).toHaveBeenCalledTimes(1);
    expect(fetchUrlBytes.mock.calls[0][2]).toBe("t1");
  });
});
