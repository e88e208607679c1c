import { describe, expect, it, vi } from "vitest";
import { createNativeDropHandler, nativeDropToWorld, sortDroppedPaths, type NativeDropDeps, type NativeDropPayload } from "./nativeDrop";

const drop = (over: Partial<NativeDropPayload>): NativeDropPayload => ({ x: 200, y: 100, paths: [], imagePaths: [], urls: [], ...over });

function setup(embedded = 1, urlWorks = true) {
  let now = 0;
  const deps = {
    now: () => now,
    placePaths: vi.fn(async () => embedded),
    offerImport: vi.fn(),
    placeUrl: vi.fn(async () => urlWorks),
    toWorld: (x: number, y: number) => ({ x: x / 2, y: y / 2 }),
    unsupported: vi.fn(),
  } satisfies NativeDropDeps;
  return { deps, handle: createNativeDropHandler(deps), at: (ms: number) => (now = ms) };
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
    expect(deps.placeUrl).not.toHaveBeenCalled();
  });

  it("a drop of only files that wait for the choice asks it and loads no address", async () => {
    const { deps, handle } = setup(0);
    await handle(drop({ paths: ["/d/a.pdf"], urls: ["https://a.example/x.png"] }));
    expect(deps.offerImport).toHaveBeenCalledWith("pdf", ["/d/a.pdf"], { x: 100, y: 50 });
    expect([deps.placePaths, deps.placeUrl, deps.unsupported].map((f) => f.mock.calls.length)).toEqual([0, 0, 0]);
  });

  it("tries addresses in order until one loads, and reports a drop where none did", async () => {
    const works = setup(0, true);
    await works.handle(drop({ urls: ["https://a.example/1.png", "https://a.example/2.png"] }));
    expect(works.deps.placeUrl).toHaveBeenCalledTimes(1);
    expect(works.deps.unsupported).not.toHaveBeenCalled();

    const fails = setup(0, false);
    await fails.handle(drop({ urls: ["https://a.example/1.png", "https://a.example/2.png"] }));
    expect(fails.deps.placeUrl).toHaveBeenCalledTimes(2);
    expect(fails.deps.unsupported).toHaveBeenCalledTimes(1);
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
