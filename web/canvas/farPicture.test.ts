// @vitest-environment happy-dom
import { Container, type RenderGroup, TexturePool, updateRenderGroupTransforms } from "pixi.js";
import { describe, expect, it } from "vitest";
import type { Bounds, Viewport } from "../board/types";
import {
  FAR_PICTURE_MAX_ZOOM, FAR_PICTURE_REACH_PX, type TitleReach, VIEW_PICTURE_MARGIN_PX, VIEW_PICTURE_TRAIL_PX,
  createFarPicture, farPictureFits, filledMargin, pictureOffset, viewPictureArea,
} from "./farPicture";
import type { PictureStill } from "./pictureStill";
import { type StripPainter, type StripPlan, planStrips } from "./viewStrips";

// What a render leaves behind: every render group's pending work done (the transforms by PixiJS's own pass).
// The layers hold plain containers, which need no render pipes for that pass.
function rendered(group: RenderGroup): void {
  updateRenderGroupTransforms(group);
  group.structureDidChange = false;
  group.childrenRenderablesToUpdate.index = 0;
  group.textureNeedsUpdate = false; // a picture asked for is drawn
  for (const depth in group.childrenToUpdate) group.childrenToUpdate[depth].index = 0;
  for (const child of group.renderGroupChildren) rendered(child);
}

interface SceneOpts {
  viewPicture?: boolean;
  renderRect?: Bounds | null;
  panOnly?: () => boolean;
  chunksOnly?: () => boolean;
  allBuilt?: () => boolean;
  liftedOnly?: () => boolean;
  liftedAreas?: () => Bounds[];
  painter?: StripPainter;
  still?: PictureStill;
  titleReach?: TitleReach;
}

function scene(opts: SceneOpts = {}) {
  const stage = new Container({ isRenderGroup: true });
  const content = new Container({ isRenderGroup: true });
  const chunk = new Container({ isRenderGroup: true });
  const root = new Container();
  root.addChild(new Container({ label: "body" }));
  chunk.addChild(root);
  content.addChild(chunk);
  stage.addChild(content);
  let resolution = 1;
  const view: Viewport = { x: 0, y: 0, zoom: 0.01 };
  // What the scene sync does on a redraw: the layer takes the viewport as it stands.
  const moveTo = (v: Partial<Viewport>) => {
    Object.assign(view, v);
    content.position.set(view.x, view.y);
    content.scale.set(view.zoom);
  };
  moveTo({});
  const picture = createFarPicture({
    content,
    resolution: () => resolution,
    size: () => ({ width: 800, height: 600 }),
    viewport: () => view,
    sceneBounds: () => ({ minX: 0, minY: 0, maxX: 50000, maxY: 40000 }),
    titleReach: opts.titleReach && (() => opts.titleReach!),
    viewPicture: () => opts.viewPicture ?? false,
    renderRect: () => opts.renderRect ?? null,
    panOnly: opts.panOnly,
    chunksOnly: opts.chunksOnly,
    allBuilt: opts.allBuilt,
    liftedOnly: opts.liftedOnly,
    liftedAreas: opts.liftedAreas,
    painter: opts.painter && (() => opts.painter!),
    still: opts.still && (() => opts.still!),
    settle: (group) => {
      settled.push(group);
      rendered(group);
    },
  });
  const settled: RenderGroup[] = [];
  // One frame: the picture decides, then the application renders. `change` is the frame's own work.
  const frame = (change?: () => void) => {
    picture.frameStart();
    change?.();
    picture.beforeRender();
    rendered(stage.renderGroup!);
    picture.afterRender();
    return picture.showing();
  };
  return { stage, content, chunk, root, picture, frame, moveTo, settled, setResolution: (r: number) => void (resolution = r) };
}

// Records the retakes it is asked to make; what a real one draws is checked in the web view.
function fakePainter() {
  const plans: StripPlan[] = [];
  let held = false;
  const painter: StripPainter = {
    hold: () => (held = true),
    prepare: (_group, plan) => {
      if (!held) return false;
      held = false;
      plans.push(plan);
      return true;
    },
    release: () => {
      held = false;
      releases++;
    },
    dispose: () => {},
  };
  let releases = 0;
  return { plans, painter, holding: () => held, releases: () => releases };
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
    const { stage, content, root, picture, frame, moveTo } = scene();
    const group = content.renderGroup!;
    // The first frame has no zoom to compare with and the layer has just been built.
    expect([frame(), frame()]).toEqual([false, false]);
    picture.beforeRender();
    expect(group.isCachedAsTexture).toBe(true);
    expect(group.textureOptions.resolution).toBeCloseTo(0.01, 9);
    // Sized from the board's bounds and a margin on screen, not by measuring every object in the layer.
    const { x, y, width, height } = content.getLocalBounds();
    expect([x, y, width, height]).toEqual([-4800, -4800, 59600, 49600]);
    expect(stage.renderGroup!.structureDidChange).toBe(true); // the parent switches to drawing the picture
    rendered(stage.renderGroup!);

    moveTo({ x: -40.3, y: -25.6 }); // a pan moves the layer, not what is in it
    expect(frame()).toBe(true);
    // The picture's corner, (-128, -55) px on screen, on a whole pixel: the layer is moved by less than half of one.
    expect([content.x, content.y]).toEqual([-40, -26]);

    root.alpha = 0.5; // a fade, deep inside a chunk
    picture.beforeRender();
    expect(group.isCachedAsTexture).toBe(false);
    expect(content.getLocalBounds().width).toBe(0); // drawn directly, the layer measures itself again
    expect([content.x, content.y]).toEqual([-40.3, -25.6]);
    expect(stage.renderGroup!.structureDidChange).toBe(true);
    rendered(stage.renderGroup!);
    expect([frame(), frame()]).toEqual([false, true]);

    root.addChild(new Container({ label: "badge" }));
    expect(frame()).toBe(false);
    expect([frame(), frame()]).toEqual([false, true]);
  });

  it("retakes the board's picture at once when nodes were only lifted off the layer or put back, over their area alone, and drops it for anything else", () => {
    let lifted = false;
    let areas: Bounds[] = [];
    const { plans, painter } = fakePainter();
    const { content, chunk, root, picture, frame } = scene({ liftedOnly: () => lifted, liftedAreas: () => areas, painter });
    const group = content.renderGroup!;
    expect([frame(), frame(), frame()]).toEqual([false, false, true]);
    const takes = picture.takes();
    const box = { minX: 20000, minY: 10000, maxX: 20450, maxY: 10320 }; // a few texels at zoom 0.01
    const table: [string, () => void, boolean, Bounds[], boolean, "patch" | "whole" | null][] = [
      // what changed in the frame, whether the renderer counts it a lift alone, the areas it noted, picture shown
      // after it, how it was retaken
      ["a node lifted off", () => chunk.removeChild(root), true, [box], true, "patch"],
      ["nothing", () => {}, false, [], true, null],
      ["put back, over most of the picture", () => chunk.addChild(root), true, [box, { minX: -5000, minY: -5000, maxX: 55000, maxY: 45000 }], true, "whole"],
      ["lifted off, no area noted", () => chunk.removeChild(root), true, [], true, "whole"],
      ["put back", () => chunk.addChild(root), true, [box], true, "patch"],
      ["a fade", () => void (root.alpha = 0.5), false, [box], false, null],
    ];
    for (const [what, change, only, noted, shown, retaken] of table) {
      [lifted, areas] = [only, noted];
      const [before, planned] = [picture.takes(), plans.length];
      const now = frame(change);
      const how = picture.takes() === before ? null : plans.length > planned ? "patch" : "whole";
      expect({ what, shown: now, how }).toEqual({ what, shown, how: retaken });
    }
    expect(group.isCachedAsTexture).toBe(false);
    expect(picture.takes()).toBe(takes + 4);
    // The patch: the whole picture copied, and a rectangle around the box, a texel or so wider, drawn again.
    const [plan] = plans;
    expect(plan.from).toEqual(plan.to);
    const drawn = plan.stripAreas[0];
    expect(drawn.minX <= box.minX && drawn.minY <= box.minY && drawn.maxX >= box.maxX && drawn.maxY >= box.maxY).toBe(true);
    expect(drawn.minX > box.minX - 300 && drawn.minY > box.minY - 300 && drawn.maxX < box.maxX + 300 && drawn.maxY < box.maxY + 300).toBe(true);
  });

  it("is kept still after the frame that follows a rest, and drawn multisampled again when retaken", () => {
    const stilled: RenderGroup[] = [];
    let drawn = true;
    const still: PictureStill = { still: (group) => drawn && stilled.push(group) > 0 };
    const { plans, painter, releases } = fakePainter();
    const { content, root, picture, frame, moveTo } = scene({ still, viewPicture: true, painter });
    const group = content.renderGroup!;
    // The whole board: frames while the layer settles keep the multisampled picture, for retakes.
    expect([frame(), frame(), frame(), frame()]).toEqual([false, false, true, true]);
    expect(stilled).toEqual([]);
    expect(picture.rest()).toBe(true);
    expect(stilled).toEqual([]); // between frames the driver would keep the buffer
    frame();
    expect([stilled, picture.showingStill()]).toEqual([[group], true]);
    moveTo({ x: -30, y: 12 }); // a pan moves the still picture
    expect([frame(), frame()]).toEqual([true, true]);
    expect(picture.rest()).toBe(false); // nothing left to let go
    root.alpha = 0.5;
    expect([frame(), frame(), frame()]).toEqual([false, false, true]);
    expect([picture.showingStill(), stilled.length]).toEqual([false, 1]);

    // The view, retaken by strips during a pan: still once the pan is over, and the pictures held for the strips go.
    moveTo({ x: 0, y: 0, zoom: 1 });
    for (let i = 0; i < 4; i++) frame();
    moveTo({ x: -250 });
    frame();
    expect([picture.showingView(), picture.showingStrips(), picture.showingStill()]).toEqual([true, true, false]);
    const released = releases();
    drawn = false; // a picture not drawn yet is left as it is
    picture.rest();
    frame();
    expect([picture.showingStill(), stilled.length, releases()]).toEqual([false, 1, released + 1]);
    drawn = true;
    picture.rest();
    frame();
    expect([picture.showingStill(), stilled.length]).toEqual([true, 2]);
    // The next pan retakes it by strips from the still, into a picture of its own.
    moveTo({ x: -500 });
    frame();
    expect([picture.showingStrips(), picture.showingStill(), plans.length]).toEqual([true, false, 2]);
  });

  it("of the whole board covers what reaches past the boxes, titles above all, in a texture of its own size", () => {
    // The board is 500 × 400 px at zoom 0.01, at one and at two device pixels a pixel.
    for (const d of [1, 2]) {
      const { content, frame, picture, setResolution } = scene();
      setResolution(d);
      for (let i = 0; i < 3; i++) frame();
      expect(picture.showing()).toBe(true);
      const reach = FAR_PICTURE_REACH_PX / 0.01;
      const { x, y, width, height } = content.getLocalBounds();
      expect([x, y, width, height]).toEqual([-reach, -reach, 50000 + 2 * reach, 40000 + 2 * reach]);
      // The pool sizes the picture's texture as it is asked: 596 × 496 px, not 1,024 × 512.
      const size = (r: number) => TexturePool.getOptimalSize(width, height, r);
      expect(size(0.01 * d)).toEqual({ width: 596 * d, height: 496 * d });
      picture.drop();
      expect(size(0.01 * d)).toEqual({ width: 1024 * d, height: 512 * d });
    }

    // Titles of frames: above them, or all around a turned one.
    for (const [titleReach, box] of [
      [{ above: 300, around: 0 }, [-4800, -30000, 59600, 74800]],
      [{ above: 0, around: 150 }, [-15000, -15000, 80000, 70000]],
    ] as const) {
      const { content, frame } = scene({ titleReach });
      for (let i = 0; i < 3; i++) frame();
      const { x, y, width, height } = content.getLocalBounds();
      expect([x, y, width, height], JSON.stringify(titleReach)).toEqual(box);
    }
  });

  it("is dropped while zooming and retaken at the new zoom and resolution", () => {
    const { content, frame, setResolution, picture, moveTo } = scene();
    frame();
    frame();
    expect(frame()).toBe(true);
    moveTo({ zoom: 0.012 });
    expect(frame()).toBe(false);
    expect(frame()).toBe(true);
    expect(content.renderGroup!.textureOptions.resolution).toBeCloseTo(0.012, 9);

    setResolution(2);
    expect(frame()).toBe(true);
    expect(content.renderGroup!.textureOptions.resolution).toBeCloseTo(0.024, 9);

    moveTo({ zoom: 0.5 }); // zoomed in: no picture however still
    expect([frame(), frame(), frame()]).toEqual([false, false, false]);

    moveTo({ zoom: 0.01 });
    frame();
    frame();
    expect(picture.showing()).toBe(true);
    picture.drop(); // a board load
    expect(picture.showing()).toBe(false);
    expect(content.renderGroup!.isCachedAsTexture).toBe(false);
  });

  it("of the view: moved while panning within its margin, retaken past it, never reaching past the drawn roots", () => {
    const renderRect = { minX: -400, minY: -300, maxX: 1200, maxY: 900 };
    const { stage, content, root, picture, frame, moveTo } = scene({ viewPicture: true, renderRect });
    const group = content.renderGroup!;
    moveTo({ x: 0, y: 0, zoom: 1 });
    expect([frame(), frame(), frame()]).toEqual([false, false, false]); // not the whole board at this zoom
    expect(picture.showingView()).toBe(true);
    // The margins fill the 1024 × 1024 texture an 800 × 600 view with the least margin needs.
    const [mx, my] = [110, 210];
    expect([filledMargin(800, 1, 1), filledMargin(600, 1, 1)]).toEqual([mx, my]);
    const area = () => {
      const b = content.getLocalBounds();
      return [b.minX, b.minY, b.maxX, b.maxY];
    };
    expect(area()).toEqual([-mx, -my, 800 + mx, 600 + my]);
    expect(group.textureOptions.resolution).toBe(1);
    rendered(stage.renderGroup!);
    const takes = picture.takes();
    // Whether the frame draws the layer into the picture again.
    const redraws = () => {
      picture.beforeRender();
      const again = group.textureNeedsUpdate;
      rendered(stage.renderGroup!);
      return again;
    };

    // Panning within the margin: the picture only moves, at whole pixels.
    for (const [x, y] of [[-10.4, 3.2], [-100, -200], [mx - 1, -my + 1]]) {
      moveTo({ x, y });
      expect(redraws(), `${x},${y}`).toBe(false);
      expect([content.x, content.y]).toEqual([Math.round(x), Math.round(y)]);
    }
    expect(picture.takes()).toBe(takes);

    // Past it: retaken with the margin ahead of the pan (right and up), all but a few pixels of it behind, within
    // the rectangle whose roots are drawn.
    moveTo({ x: -250, y: 0 });
    expect(redraws()).toBe(true);
    expect(picture.takes()).toBe(takes + 1);
    const trail = VIEW_PICTURE_TRAIL_PX;
    expect(area()).toEqual([250 - trail, -300, 1200, 600 + trail]);

    // A view the drawn rectangle does not hold (the sync re-culls in that frame): no picture.
    moveTo({ x: -420 });
    frame();
    expect(picture.showingView()).toBe(false);

    // A change inside the layer drops it, quiet frames take it again; a zoom drops it.
    moveTo({ x: -250 });
    frame();
    frame();
    expect(picture.showingView()).toBe(true);
    root.alpha = 0.4;
    frame();
    expect(picture.showingView()).toBe(false);
    frame();
    frame();
    expect(picture.showingView()).toBe(true);
    moveTo({ zoom: 1.1 });
    frame();
    expect(picture.showingView()).toBe(false);
  });

  it("of the view is kept through a pan's own culling and late builds, not through any other change", () => {
    let panOnly = true;
    let complete = true;
    let chunksOnly = false;
    const renderRect = { minX: -400, minY: -300, maxX: 1200, maxY: 900 };
    const { stage, content, chunk, root, picture, frame, moveTo, settled } = scene({
      viewPicture: true, renderRect, panOnly: () => panOnly, allBuilt: () => complete, chunksOnly: () => chunksOnly,
    });
    const group = content.renderGroup!;
    moveTo({ x: 0, y: 0, zoom: 1 });
    frame();
    frame();
    frame();
    expect(picture.showingView()).toBe(true);
    const takes = picture.takes();
    const cull = () => void (root.visible = !root.visible);

    // Roots hidden and shown, a root built, as the view moves: kept, their work done without drawing them.
    moveTo({ x: -20 });
    frame(cull);
    frame(() => chunk.addChild(new Container({ label: "built late" })));
    expect([picture.showingView(), picture.takes()]).toEqual([true, takes]);
    expect(settled.every((g) => g === chunk.renderGroup)).toBe(true);
    expect(settled.length).toBe(2);
    // A chunk split as nodes were built changes the layer's own list: kept when that is all that changed it.
    chunksOnly = true;
    const split = new Container({ isRenderGroup: true, label: "split chunk" });
    frame(() => content.addChildAt(split, 1));
    expect([picture.showingView(), picture.takes()]).toEqual([true, takes]);
    chunksOnly = false;

    // The same change from elsewhere: in a frame that did more than pan, or made between frames.
    panOnly = false;
    frame(cull);
    expect(picture.showingView()).toBe(false);
    panOnly = true;
    frame();
    frame();
    expect(picture.showingView()).toBe(true);
    cull();
    frame();
    expect(picture.showingView()).toBe(false);
    frame();
    frame();
    // A change to the layer itself, beside its chunks (the sketch, the drop line): dropped.
    frame(() => content.addChild(new Container({ label: "drop line" })));
    expect(picture.showingView()).toBe(false);

    // Not taken while nodes near the view wait to be built; taken once they are.
    complete = false;
    frame();
    frame();
    expect(picture.showingView()).toBe(false);
    complete = true;
    frame();
    expect(picture.showingView()).toBe(true);
    rendered(stage.renderGroup!);
    expect(group.isCachedAsTexture).toBe(true);
  });

  it("of the view is retaken past its margin by strips from the picture shown, whole after a drop, a zoom or a jump", () => {
    const { plans, painter } = fakePainter();
    const { content, root, picture, frame, moveTo } = scene({ viewPicture: true, painter });
    const area = () => {
      const b = content.getLocalBounds();
      return { minX: b.minX, minY: b.minY, maxX: b.maxX, maxY: b.maxY };
    };
    const strips = () => [picture.showingView(), picture.showingStrips(), picture.stripTakes()];
    moveTo({ x: 0, y: 0, zoom: 1 });
    frame();
    frame();
    frame();
    expect(strips()).toEqual([true, false, 0]); // the first picture is drawn whole
    const first = area();

    moveTo({ x: -250, y: -30 });
    frame();
    expect(strips()).toEqual([true, true, 1]);
    const second = area();
    // Exactly what the new picture shows and the old did not: right of it and below, ahead of the pan.
    expect(plans).toEqual([planStrips(first, second, 1)]);
    for (const s of plans[0].strips) expect(s.x + s.w > plans[0].to.w || s.y + s.h > plans[0].to.h).toBe(true);

    // Within the new margin: kept, nothing drawn.
    moveTo({ x: -300 });
    frame();
    expect([...strips(), plans.length]).toEqual([true, true, 1, 1]);

    // A change in the layer drops the picture: the next one is drawn whole, whatever it shares with the old.
    root.alpha = 0.3;
    frame();
    expect(picture.showingView()).toBe(false);
    frame();
    frame();
    expect(strips()).toEqual([true, false, 1]);

    // A zoom: a new scale, a whole picture.
    moveTo({ zoom: 1.25 });
    frame();
    frame();
    expect(strips()).toEqual([true, false, 1]);
    // A jump sharing nothing: whole.
    moveTo({ x: -20000 });
    frame();
    expect(strips()).toEqual([true, false, 1]);
    expect(plans.length).toBe(1);
  });

  it("of the view left while nodes wait to be built is kept unshown for a strip retake, unless the layer changes meanwhile", () => {
    const { plans, painter, holding } = fakePainter();
    let complete = true;
    const { content, chunk, root, picture, frame, moveTo } = scene({ viewPicture: true, panOnly: () => true, allBuilt: () => complete, painter });
    const area = () => {
      const b = content.getLocalBounds();
      return { minX: b.minX, minY: b.minY, maxX: b.maxX, maxY: b.maxY };
    };
    moveTo({ x: 0, y: 0, zoom: 1 });
    frame();
    frame();
    frame();
    const first = area();
    // Past the margin with nodes ahead still being built: the layer is drawn live, the old picture held.
    complete = false;
    moveTo({ x: -250 });
    frame(() => chunk.addChild(new Container({ label: "built late" })));
    expect([picture.showingView(), holding()]).toEqual([false, true]);
    frame();
    complete = true;
    frame();
    expect([picture.showingView(), picture.showingStrips()]).toEqual([true, true]);
    expect(plans).toEqual([planStrips(first, area(), 1)]);

    // The same, but a change that is not the pan's own comes while it is held: the retake is whole.
    complete = false;
    moveTo({ x: -500 });
    frame();
    expect(holding()).toBe(true);
    root.alpha = 0.5;
    frame();
    expect(holding()).toBe(false);
    complete = true;
    frame();
    frame();
    expect([picture.showingView(), picture.showingStrips(), plans.length]).toEqual([true, false, 1]);
  });

  it("of the view leads the way the view moves and keeps the least trail behind it, at any zoom", () => {
    // An 800 × 600 view at (100, 50) world; margins 110 × 210 px; [zoom, lead] → area
    const table: [number, { x: number; y: number }, number[]][] = [
      [1, { x: 0, y: 0 }, [-10, -160, 1010, 860]],
      [1, { x: 1, y: 0 }, [84, -160, 1104, 860]], // 16 px behind, 204 ahead
      [1, { x: -1, y: 1 }, [-104, 34, 916, 1054]],
      // Margins of 109 × 209 px (the rounding reserve grows with the zoom) and the trail are halved in world units,
      // then grown to whole texels (half units): 8 world units below the view, 104.5 + 96.5 above it.
      [2, { x: 0, y: -1 }, [45.5, -151, 554.5, 358]],
    ];
    for (const [zoom, lead, want] of table) {
      const a = viewPictureArea({ x: -100 * zoom, y: -50 * zoom, zoom }, 800, 600, null, 1, lead)!;
      expect([a.minX, a.minY, a.maxX, a.maxY], `${zoom} ${lead.x},${lead.y}`).toEqual(want);
    }
    // At any zoom and device ratio the area's edges lie on whole texels counted from the world's origin, so any
    // two pictures at one scale can share texels.
    for (const [zoom, ratio] of [[0.3, 1], [0.7371, 1.25], [3.3, 2]]) {
      const a = viewPictureArea({ x: -123.4, y: 56.7, zoom }, 800, 600, null, ratio, { x: 1, y: 1 })!;
      for (const edge of [a.minX, a.minY, a.maxX, a.maxY]) expect(Math.abs(edge * zoom * ratio - Math.round(edge * zoom * ratio)), `${zoom} ${ratio}`).toBeLessThan(1e-6);
    }
  });

  it("of the view fills its power-of-two texture, with at least the least margin whatever the zoom and device ratio", () => {
    // [view size, zoom, device ratio, texture side] → margin
    const table: [number, number, number, number, number][] = [
      [800, 1, 1, 1024, 110],
      [1280, 1, 1, 2048, 382],
      [832, 1, 1, 2048, 606], // 1,024 would leave no room for rounding to whole world units
      [1280, 8, 1, 2048, 375],
      [1280, 0.1, 2, 4096, 382.9],
    ];
    for (const [size, zoom, ratio, side, want] of table) {
      const m = filledMargin(size, zoom, ratio);
      expect(m, `${size} ${zoom} ${ratio}`).toBeCloseTo(want, 9);
      expect(m).toBeGreaterThanOrEqual(VIEW_PICTURE_MARGIN_PX);
      // Grown by a world unit on each side, the picture still fits the texture.
      expect(Math.ceil((size + 2 * m + 2 * zoom) * ratio)).toBeLessThanOrEqual(side);
    }
  });

  it("is placed where its texels fall on whole device pixels, within half a pixel of the view", () => {
    // [exact offset, picture corner (world), zoom, device ratio] → offset
    const table: [number, number, number, number, number][] = [
      [10.3, 0, 1, 1, 10],
      [10.3, 0, 1, 2, 10.5],
      [-7.74, 3, 1.5, 1, -7.5], // corner at 4.5 px: 4.5 - 7.74 = -3.24 → -3
      [-7.74, 3, 1.5, 2, -7.5],
      [100.5, -1000, 0.333, 1.25, 100.2], // corner at -333 px: (100.5 - 333) × 1.25 = -290.6 → -291 / 1.25 + 333
    ];
    for (const [exact, origin, zoom, ratio, want] of table) {
      const got = pictureOffset(exact, origin, zoom, ratio);
      expect(got, `${exact} ${origin} ${zoom} ${ratio}`).toBeCloseTo(want, 9);
      expect(Math.abs(got - exact)).toBeLessThanOrEqual(0.5 / ratio + 1e-9);
      const corner = (got + origin * zoom) * ratio;
      expect(Math.abs(corner - Math.round(corner))).toBeLessThan(1e-9);
    }
  });
});
