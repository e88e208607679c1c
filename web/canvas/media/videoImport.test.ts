import { afterEach, expect, test } from "vitest";
import { BoardEditor } from "../../board/editor/BoardEditor";
import { addVideo } from "../../board/ops/create";
import { hydrateAssetsFromDoc, storeAssetBytes } from "./assetStore";
import { boardVideoBytes, videoNodeSize } from "./videoImport";
import { posterSize, posterTime } from "./videoProbe";

afterEach(() => hydrateAssetsFromDoc({ assets: new Map(), assetExt: new Map() }));

test.each([
  [1920, 1080, { width: 640, height: 360 }],
  [100, 50, { width: 120, height: 80 }],
  [1080, 1920, { width: 360, height: 640 }],
  [0, 0, { width: 120, height: 80 }],
])("a %i × %i video becomes a node of %o", (w, h, want) => {
  expect(videoNodeSize(w, h, 640)).toEqual(want);
});

test("the poster comes from 0 s for a short clip and 0.5 s for a long one, at most 640 pixels", () => {
  expect([posterTime(1), posterTime(2), posterTime(60), posterTime(0)]).toEqual([0, 0, 0.5, 0]);
  expect(posterTime(3)).toBeCloseTo(0.3);
  expect(posterSize(1920, 1080)).toEqual({ width: 640, height: 360 });
  expect(posterSize(100, 50)).toEqual({ width: 100, height: 50 });
  expect(posterSize(4000, 1)).toEqual({ width: 640, height: 1 });
});

test("the board's embedded video counts each asset once, and references nothing", () => {
  const editor = new BoardEditor();
  storeAssetBytes("vid_00000001", new Uint8Array(1000), ".mp4");
  addVideo(editor, 0, 0, "vid_00000001", "video/mp4", 100, 100);
  addVideo(editor, 200, 0, "vid_00000001", "video/mp4", 100, 100);
  addVideo(editor, 400, 0, "vid_00000002", "video/mp4", 100, 100, { srcPath: "/v/clip.mp4" });
  expect(boardVideoBytes(editor)).toBe(1000);
});
