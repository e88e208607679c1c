// @vitest-environment happy-dom
import { Container, type RenderGroup, updateRenderGroupTransforms } from "pixi.js";
import { describe, expect, it } from "vitest";
import { FAR_PICTURE_MAX_ZOOM, createFarPicture, farPictureFits } from "./farPicture";

// What a render leaves behind: every render group's pending work done (the transforms by PixiJS's own pass).
// The layers hold plain containers, which need no render pipes for that pass.
function rendered(group: RenderGroup): void {
  updateRenderGroupTransforms(group);
  group.structureDidChange = false;
  group.childrenRenderablesToUpdate.index = 0;
  for (const depth in group.childrenToUpdate) group.childrenToUpdate[depth].index = 0;
  for (const child of group.renderGroupChildren) rendered(child);
}

function scene() {
  const stage = new Container({ isRenderGroup: true });
  const content = new Container({ isRenderGroup: true });
  const chunk = new Container({ isRenderGroup: true });
  const root = new Container();
  root.addChild(new Container({ label: "body" }));
  chunk.addChild(root);
  content.addChild(chunk);
  stage.addChild(content);
  content.scale.set(0.01);
  let resolution = 1;
  const picture = createFarPicture({
    content,
    resolution: () => resolution,
    size: () => ({ width: 800, height: 600 }),
    sceneBounds: () => ({ minX: 0, minY: 0, maxX: 50000, maxY: 40000 }),
  });
  // One frame: the picture decides, then the application renders.
  const frame = () => {
    picture.beforeRender();
    rendered(stage.renderGroup!);
    return picture.showing();
  };
  return { stage, content, root, picture, frame, setResolution: (r: number) => void (resolution = r) };
}

describe("far picture", () => {
  it("fits only a whole board far out and at most one and a half screens large", () => {
    const board = { minX: 0, minY: 0, maxX: 60000, maxY: 40000 };
    const table: [number, typeof board | null, boolean][] = [
      [0.01, board, true], // 600 × 400 on an 800 × 600 canvas
      [0.019, board, true], // 1140 × 760: within 1.5 screens
      [FAR_PICTURE_MAX_ZOOM, board, false], // videos may still play
      [0.005, null, false], // empty board
      [0.005, { ...board, maxX: 250000 }, false], // 1250 px wide: more than 1.5 screens
      [0, board, false],
      [Number.NaN, board, false],
    ];
    for (const [zoom, bounds, fits] of table) expect(farPictureFits(zoom, bounds, 800, 600), `zoom ${zoom}`).toBe(fits);
    // Closer in, when the renderer allows it (many roots, none changing by itself), the size alone decides.
    const dense = { minX: 0, minY: 0, maxX: 12800, maxY: 8000 };
    expect(farPictureFits(0.0625, dense, 800, 600, true)).toBe(true);
    expect(farPictureFits(0.0625, dense, 800, 600, false)).toBe(false);
    expect(farPictureFits(0.2, dense, 800, 600, true)).toBe(false);
  });

  it("is taken after quiet frames at a steady zoom, dropped by any change inside the layer, kept while panning", () => {
    const { stage, content, root, picture, frame } = scene();
    const group = content.renderGroup!;
    // The first frame has no zoom to compare with and the layer has just been built.
    expect([frame(), frame()]).toEqual([false, false]);
    picture.beforeRender();
    expect(group.isCachedAsTexture).toBe(true);
    expect(group.textureOptions.resolution).toBeCloseTo(0.01, 9);
    // Sized from the board's bounds and a margin on screen, not by measuring every object in the layer.
    const { x, y, width, height } = content.boundsArea;
    expect([x, y, width, height]).toEqual([-12800, -12800, 75600, 65600]);
    expect(stage.renderGroup!.structureDidChange).toBe(true); // the parent switches to drawing the picture
    rendered(stage.renderGroup!);

    content.position.set(-40, -25); // a pan moves the layer, not what is in it
    expect(frame()).toBe(true);

    root.alpha = 0.5; // a fade, deep inside a chunk
    picture.beforeRender();
    expect(group.isCachedAsTexture).toBe(false);
    expect(content.boundsArea).toBeFalsy(); // drawn directly, the layer measures itself again
    expect(stage.renderGroup!.structureDidChange).toBe(true);
    rendered(stage.renderGroup!);
    expect([frame(), frame()]).toEqual([false, true]);

    root.addChild(new Container({ label: "badge" }));
    expect(frame()).toBe(false);
    expect([frame(), frame()]).toEqual([false, true]);
  });

  it("is dropped while zooming and retaken at the new zoom and resolution", () => {
    const { content, frame, setResolution, picture } = scene();
    frame();
    frame();
    expect(frame()).toBe(true);
    content.scale.set(0.012);
    expect(frame()).toBe(false);
    expect(frame()).toBe(true);
    expect(content.renderGroup!.textureOptions.resolution).toBeCloseTo(0.012, 9);

    setResolution(2);
    expect(frame()).toBe(true);
    expect(content.renderGroup!.textureOptions.resolution).toBeCloseTo(0.024, 9);

    content.scale.set(0.5); // zoomed in: no picture however still
    expect([frame(), frame(), frame()]).toEqual([false, false, false]);

    content.scale.set(0.01);
    frame();
    frame();
    expect(picture.showing()).toBe(true);
    picture.drop(); // a board load
    expect(picture.showing()).toBe(false);
    expect(content.renderGroup!.isCachedAsTexture).toBe(false);
  });
});
