import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const fetchUrlBytes = vi.fn<(url: string, referer?: string | null, token?: string | null) => Promise<Uint8Array>>();
const fetchUrlText = vi.fn<(url: string, referer?: string | null, token?: string | null) => Promise<string>>();
const readFile = vi.fn<(path: string) => Promise<Uint8Array>>();
vi.mock("../ai/urlFetch", () => ({ fetchUrlBytes, fetchUrlText }));
vi.mock("../shell/fs", () => ({ readFile }));

const {
  dropReferer,
  extractPageImageUrls,
  fetchSharperPinBoardImage,
  fileNameFromUrl,
  imageUrlsFromPage,
  isLocalNetworkHost,
  loadDroppedUrlAsImage,
  pinBoardFullSizeCandidates,
  pinBoardReferer,
  pinBoardUpgradeUrls,
} = await import("./dropWebImages");
const { PIN_BOARD_IMAGE_HOST, PIN_BOARD_REFERER } = await import("./pinBoard");

const PNG = Uint8Array.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 0]);
const GIF = (n: number) => Uint8Array.from({ length: n }, (_, i) => (i < 6 ? "GIF89a".charCodeAt(i) : 0));
const JPG = (n: number) => Uint8Array.from({ length: n }, (_, i) => (i < 3 ? 0xff - (i === 1 ? 0x27 : 0) : 0));
const toBase64 = (b: Uint8Array) => btoa(String.fromCharCode(...b));
const PIN = `https://${PIN_BOARD_IMAGE_HOST}`;

beforeEach(() => {
  vi.spyOn(console, "warn").mockImplementation(() => {});
});
afterEach(() => {
  vi.restoreAllMocks();
  fetchUrlBytes.mockReset();
  fetchUrlText.mockReset();
  readFile.mockReset();
});

describe("loadDroppedUrlAsImage", () => {
  it("takes data addresses by their sniffed kind and refuses non-image media types", async () => {
    const png = await loadDroppedUrlAsImage(`data:image/jpeg;base64,${toBase64(PNG)}`);
    expect(png?.bytes).toEqual(PNG);
    expect(png?.name).toMatch(/^drop_\d+\.png$/);
    expect(await loadDroppedUrlAsImage("data:text/plain,hello")).toBeNull();
    expect(await loadDroppedUrlAsImage("data:image/png;charset=utf-8;base64,AAAA")).toBeNull();
  });

  it("reads file addresses, gives bare bitmaps a file header, and takes no file that is not a picture", async () => {
    const dib = new Uint8Array(40);
    dib[0] = 40;
    readFile.mockResolvedValueOnce(dib);
    const bmp = await loadDroppedUrlAsImage("file:///home/u/My%20Pics/shot.dib");
    expect(readFile).toHaveBeenLastCalledWith("/home/u/My Pics/shot.dib");
    expect(bmp?.name).toBe("shot.bmp");
    expect(bmp?.bytes.length).toBe(54);
    expect(new DataView(bmp!.bytes.buffer).getUint32(10, true)).toBe(54);

    readFile.mockResolvedValueOnce(PNG);
    expect((await loadDroppedUrlAsImage("file:///D:/a%20b/photo.jpeg"))?.name).toBe("photo.png");
    expect(readFile).toHaveBeenLastCalledWith("D:\\a b\\photo.jpeg");

    readFile.mockResolvedValueOnce(new TextEncoder().encode("-----BEGIN OPENSSH PRIVATE KEY-----"));
    expect(await loadDroppedUrlAsImage("file:///home/u/.ssh/id_ed25519")).toBeNull();

    readFile.mockRejectedValueOnce(new Error("no such file"));
    expect(await loadDroppedUrlAsImage("file:///gone.png")).toBeNull();
    expect(console.warn).toHaveBeenCalledWith("file:// drop read failed:", expect.any(Error));
  });

  it("fetches http(s) addresses with the referer and token, and keeps only pictures", async () => {
    fetchUrlBytes.mockResolvedValueOnce(new TextEncoder().encode("<html>hi</html>"));
    expect(await loadDroppedUrlAsImage("https://x.example/page", "https://x.example/", { token: "t1" })).toBeNull();
    expect(fetchUrlBytes).toHaveBeenLastCalledWith("https://x.example/page", "https://x.example/", "t1");
    expect(console.warn).toHaveBeenCalledWith("drop URL is not an image:", "https://x.example/page");

    const unknown = Uint8Array.from([1, 2, 3, 4, 5]);
    fetchUrlBytes.mockResolvedValueOnce(unknown);
    expect(await loadDroppedUrlAsImage("https://x.example/pics/cat%20one.jpg")).toEqual({ bytes: unknown, name: "cat one.jpg" });

    fetchUrlBytes.mockResolvedValueOnce(PNG);
    expect((await loadDroppedUrlAsImage("https://x.example/render?id=3"))?.name).toMatch(/^drop_\d+\.png$/);

    fetchUrlBytes.mockRejectedValueOnce("cancelled");
    expect(await loadDroppedUrlAsImage("https://x.example/a.png")).toBeNull();
    expect(console.warn).toHaveBeenCalledWith("http(s) drop fetch failed:", "cancelled");
  });

  it("gives nothing once aborted and for other schemes", async () => {
    expect(await loadDroppedUrlAsImage("https://x.example/a.png", undefined, { shouldAbort: () => true })).toBeNull();
    expect(await loadDroppedUrlAsImage("ftp://x.example/a.png")).toBeNull();
    expect(fetchUrlBytes).not.toHaveBeenCalled();
  });
});

describe("page images", () => {
  it("finds og:image in either attribute order before the page's own images", () => {
    const html = `<meta content="//cdn.example/og.png" property="og:image"><meta name='twitter:image' content='https://cdn.example/tw.png'>
      <meta property="og:title" content="t"><img src="https://cdn.example/body.jpg"><img src="//cdn.example/og.png">`;
    expect(extractPageImageUrls(html)).toEqual(["https://cdn.example/og.png", "https://cdn.example/tw.png", "https://cdn.example/body.jpg"]);
  });

  it("fetches the page with its origin as referer and answers the best address", async () => {
    fetchUrlText.mockResolvedValueOnce(`<img src="https://cdn.example/icon-small.png"><img src="https://cdn.example/photo.jpg">`);
    expect(await imageUrlsFromPage(" https://news.example/a/b?c ", { token: "t" })).toEqual(["https://cdn.example/photo.jpg"]);
    expect(fetchUrlText).toHaveBeenCalledWith("https://news.example/a/b?c", "https://news.example/", "t");
    expect(await imageUrlsFromPage("file:///x.html")).toEqual([]);
  });

  it("never lets a public page point the fetch at this machine, the local network or a local file", async () => {
    const html = `<meta property="og:image" content="http://127.0.0.1:8080/admin.png"><img src="http://router/cam.jpg">
      <img src="file:///etc/shadow.png"><img src="http://[::1]/a.png"><img src="http://10.1.2.3/a.png">`;
    fetchUrlText.mockResolvedValue(html);
    expect(await imageUrlsFromPage("https://public.example/")).toEqual([]);
    // A page on the local network may name its neighbours.
    expect(await imageUrlsFromPage("http://192.168.1.5/gallery")).toEqual(["http://router/cam.jpg"]);
  });

  it("sorts hosts into local and public", () => {
    const local = ["localhost", "printer", "nas.local", "127.8.0.1", "10.0.0.1", "172.20.1.1", "192.168.0.9", "169.254.1.1", "[::1]", "[fd00::1]", "[fe80::1]", "[::ffff:127.0.0.1]"];
    const publicHosts = ["example.com", "8.8.8.8", "172.32.0.1", "[2001:db8::1]"];
    expect(local.filter((h) => !isLocalNetworkHost(h))).toEqual([]);
    expect(publicHosts.filter(isLocalNetworkHost)).toEqual([]);
  });

  it("logs a failed page fetch and gives an empty list", async () => {
    fetchUrlText.mockRejectedValueOnce("fetch failed: x");
    expect(await imageUrlsFromPage("https://x.example/")).toEqual([]);
    expect(console.warn).toHaveBeenCalledWith("drop page fetch failed:", "fetch failed: x");
  });
});

describe("file names and referers", () => {
  it.each([
    ["https://x.example/a/b%20c.png?x=1", "b c.png"],
    ["https://x.example/a/b/", "fb"],
    ["https://x.example/a/render", "fb"],
    ["https://x.example/a/%2F..%2Fx.png", "_.._x.png"],
    ["not a url", "fb"],
  ])("fileNameFromUrl(%s) is %s", (url, name) => expect(fileNameFromUrl(url, "fb")).toBe(name));

  it("takes the referer from the first dropped page address, else the base element", () => {
    expect(dropReferer([`${PIN}/736x/aa/bb/cc/x.jpg`, "https://Site.example:8443/p"], "")).toBe("https://site.example:8443/");
    expect(dropReferer(["data:image/png,x"], `<base href="https://base.example/dir/">`)).toBe("https://base.example/");
    expect(dropReferer([], `<base href="javascript:alert(1)">`)).toBeNull();
    expect(pinBoardReferer([`${PIN}/736x/aa/bb/cc/x.jpg`])).toBe(PIN_BOARD_REFERER);
    expect(pinBoardReferer(["https://x.example/a.jpg"])).toBeNull();
  });
});

describe("pin-board sizes", () => {
  const at736 = `${PIN}/736x/0a/1b/2c/pic.jpg`;

  it("lists the other sizes largest first, each preceded by its GIF when asked", () => {
    expect(pinBoardFullSizeCandidates(at736)).toEqual([`${PIN}/originals/0a/1b/2c/pic.jpg`, `${PIN}/1200x/0a/1b/2c/pic.jpg`, `${PIN}/564x/0a/1b/2c/pic.jpg`]);
    expect(pinBoardFullSizeCandidates("https://other.example/736x/0a/1b/2c/pic.jpg")).toEqual([]);
    expect(pinBoardFullSizeCandidates(`${at736}?q=1`)).toEqual([]);
    expect(pinBoardUpgradeUrls([at736, at736], true)).toEqual([
      `${PIN}/originals/0a/1b/2c/pic.gif`, `${PIN}/originals/0a/1b/2c/pic.jpg`,
      `${PIN}/1200x/0a/1b/2c/pic.gif`, `${PIN}/1200x/0a/1b/2c/pic.jpg`,
      `${PIN}/564x/0a/1b/2c/pic.gif`, `${PIN}/564x/0a/1b/2c/pic.jpg`,
    ]);
  });

  it("uses a still image only when it beats the current size and 4 KiB", async () => {
    const sizes: Record<string, number> = { originals: 60_000, "1200x": 40_000, "564x": 10_000 };
    fetchUrlBytes.mockImplementation(async (url) => JPG(sizes[url.split("/")[3]] ?? 0));
    expect((await fetchSharperPinBoardImage([at736], 50_000))?.bytes.length).toBe(60_000);
    sizes.originals = 0;
    fetchUrlBytes.mockImplementation(async (url) => {
      const n = sizes[url.split("/")[3]];
      if (!n) throw "fetch failed: 404";
      return JPG(n);
    });
    expect(await fetchSharperPinBoardImage([at736], 50_000)).toBeNull();
    expect(fetchUrlBytes.mock.calls.every(([, referer]) => referer === PIN_BOARD_REFERER)).toBe(true);
  });

  it("stops at the first originals GIF above 2 KiB", async () => {
    fetchUrlBytes.mockImplementation(async (url) => (url.endsWith(".gif") ? GIF(3000) : JPG(90_000)));
    const got = await fetchSharperPinBoardImage([at736], 0, undefined, { preferGif: true });
    expect(got?.name).toBe("pic.gif");
    expect(fetchUrlBytes).toHaveBeenCalledTimes(1);
  });
});
