import { describe, expect, it, vi } from "vitest";
import type { ToastOptions } from "../app/Toast";
import { dropImports } from "./dropProgress";
import { createNativeDropHandler, nativeDropToWorld, sortDroppedPaths, type NativeDropDeps, type NativeDropPayload } from "./nativeDrop";

const drop = (over: Partial<NativeDropPayload>): NativeDropPayload => ({ x: 200, y: 100, paths: [], imagePaths: [], urls: [], ...over });

const picture = { bytes: new Uint8Array([1, 2, 3]), name: "a.png" };

function setup(embedded = 1, urlWorks = true) {
  let now = 0;
  const toasts: [string | null, ToastOptions | undefined][] = [];
  const statuses: string[] = [];
  const ui = {
    setToast: (text: string | null, options?: ToastOptions) => void toasts.push([text, options]),
    setStatus: (text: string) => void statuses.push(text),
    t: (key: string, params?: Record<string, string | number>) => (params ? `${key} ${JSON.stringify(params)}` : key),
    cancelFetch: vi.fn(async (_token: string) => {}),
  };
  const imports = dropImports(() => ui);
  const deps = {
    now: () => now,
    placePaths: vi.fn(async () => embedded),
    offerImport: vi.fn(),
    startImport: () => imports.start(),
    loadUrl: vi.fn(async (_url: string, _all: string[], _o: { shouldAbort(): boolean; token: string }) => (urlWorks ? picture : null)),
    placeImage: vi.fn(async () => {}),
    toWorld: (x: number, y: number) => ({ x: x / 2, y: y / 2 }),
    unsupported: vi.fn(),
  } satisfies NativeDropDeps;
  return { deps, ui, toasts, statuses, handle: createNativeDropHandler(deps), at: (ms: number) => (now = ms) };
}

describe("native drops", () => {
  it("counts one drop per 450 ms; an empty drop says so and does not hold the next one back", async () => {
    const { deps, handle, at } = setup();
    const one = drop({ paths: ["/a.png"] });
    for (const [ms, placed] of [[0, 1], [300, 1], [500, 2]] as const) {
      at(ms);
      await handle(one);
      expect(deps.placePaths).toHaveBeenCalledTimes(placed);
    }
    at(600);
    await handle(drop({}));
    expect(deps.unsupported).toHaveBeenCalledTimes(1);
    at(1000);
    await handle(one);
    expect(deps.placePaths).toHaveBeenCalledTimes(3);
  });

  it("sends files to the paste placement, asks about videos, and loads addresses only when no file came", async () => {
    const { deps, handle } = setup();
    await handle(
      drop({ paths: ["/home/u/Clip.MOV", "/home/u/Shot.png", "/home/u/notes.txt"], imagePaths: ["/run/d/shot.png", "/run/d/other.png"], urls: ["https://a.example/x.png"] }),
    );
    // The written copy of Shot.png is left out: the file itself is placed.
    expect(deps.placePaths).toHaveBeenCalledWith(["/run/d/other.png", "/home/u/Shot.png", "/home/u/notes.txt"], { x: 100, y: 50 });
    expect(deps.offerImport).toHaveBeenCalledWith("video", ["/home/u/Clip.MOV"], { x: 100, y: 50 });
    expect(deps.loadUrl).not.toHaveBeenCalled();
  });

  it("a drop of only files that wait for the choice asks it and loads no address", async () => {
    const { deps, handle } = setup(0);
    await handle(drop({ paths: ["/d/a.pdf"], urls: ["https://a.example/x.png"] }));
    expect(deps.offerImport).toHaveBeenCalledWith("pdf", ["/d/a.pdf"], { x: 100, y: 50 });
    expect([deps.placePaths, deps.loadUrl, deps.unsupported].map((f) => f.mock.calls.length)).toEqual([0, 0, 0]);
  });

  it("loads addresses in order under a progress toast until one gives a picture, and reports a drop where none did", async () => {
    const works = setup(0, true);
    const urls = ["https://a.example/1.png", "https://a.example/2.png"];
    await works.handle(drop({ urls }));
    expect(works.deps.loadUrl).toHaveBeenCalledTimes(1);
    const { token } = works.deps.loadUrl.mock.calls[0][2];
    expect(works.deps.loadUrl).toHaveBeenCalledWith(urls[0], urls, expect.objectContaining({ token }));
    expect(works.deps.placeImage).toHaveBeenCalledWith(picture, { x: 100, y: 50 });
    expect(works.toasts.map(([text, o]) => [text, o?.progress, o?.action?.label])).toEqual([
      ["clipboard.pasting", null, "common.cancel"],
      ["clipboard.pasting", 0, "common.cancel"],
      ['clipboard.pasted {"count":1}', undefined, undefined],
    ]);

    const fails = setup(0, false);
    await fails.handle(drop({ urls }));
    expect(fails.deps.loadUrl).toHaveBeenCalledTimes(2);
    expect(fails.toasts.at(-1)).toEqual(["clipboard.dropUnsupported", { tone: "error" }]);
    expect(fails.statuses).toEqual(["clipboard.dropUnsupported"]);
    expect(fails.toasts.map(([, o]) => o?.progress)).toEqual([null, 0, 0.5, undefined]);
    // Nothing came of it, so the same drop tried again at once is taken.
    await fails.handle(drop({ urls }));
    expect(fails.deps.loadUrl).toHaveBeenCalledTimes(4);
  });

  it("Cancel stops the host's fetch, places nothing that arrives after it and tries no further address", async () => {
    const { deps, ui, toasts, statuses, handle } = setup(0, true);
    let arrive: (image: typeof picture) => void = () => {};
    deps.loadUrl.mockImplementationOnce(() => new Promise((resolve) => (arrive = resolve)));
    const done = handle(drop({ urls: ["https://slow.example/1.png", "https://a.example/2.png"] }));
    await vi.waitFor(() => expect(deps.loadUrl).toHaveBeenCalledTimes(1));
    const { token, shouldAbort } = deps.loadUrl.mock.calls[0][2];
    toasts.at(-1)![1]!.action!.run();
    expect(ui.cancelFetch).toHaveBeenCalledWith(token);
    expect(shouldAbort()).toBe(true);
    expect(toasts.at(-1)![0]).toBe("clipboard.importCancelled");
    arrive(picture);
    await done;
    expect(deps.placeImage).not.toHaveBeenCalled();
    expect(deps.loadUrl).toHaveBeenCalledTimes(1);
    expect(toasts.at(-1)).toEqual(["clipboard.importCancelled", undefined]);
    expect(statuses).toEqual(["clipboard.importCancelled", "clipboard.importCancelled"]);
    expect(toasts.filter(([text]) => text === "clipboard.pasting")).toHaveLength(2);
  });

  it("maps device pixels of the window to the board under the canvas", () => {
    expect(nativeDropToWorld(400, 300, 2, { left: 0, top: 48 }, { x: 10, y: 2, zoom: 0.5 })).toEqual({ x: 380, y: 200 });
    expect(nativeDropToWorld(100, 100, 0, { left: 0, top: 0 }, { x: 0, y: 0, zoom: 1 })).toEqual({ x: 100, y: 100 });
  });

  it.each([
    ["PSD before picture, and design files before PDFs and videos", ["/a/cover.PSD", "/a/b.pdf", "/a/c.mp4", "/a/d.png"], ["/a/d.png"], "psd", ["/a/cover.PSD"]],
    ["PDFs before videos", ["/a/c.webm", "/a/b.pdf", "/a/e.PDF"], [], "pdf", ["/a/b.pdf", "/a/e.PDF"]],
    ["videos alone", ["/a/c.mov"], [], "video", ["/a/c.mov"]],
    // Other design files are cards at once; boards, old boards and folders are placed too.
    ["nothing to ask", ["/a/s.blend", "/a/b.nook", "/a/old.vemlo", "/a/folder", "/a/x.exe"], ["/a/s.blend", "/a/b.nook", "/a/old.vemlo", "/a/folder", "/a/x.exe"], null, null],
  ])("sorting: %s", (_what, paths, place, kind, asked) => {
    const sorted = sortDroppedPaths(paths);
    expect(sorted.place).toEqual(place);
    expect(sorted.choice).toEqual(kind ? { kind, paths: asked } : null);
  });
});
