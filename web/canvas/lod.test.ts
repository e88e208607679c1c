import { describe, expect, it } from "vitest";
import { layoutCharBlocks, breakBlockLines, MAX_CHAR_BLOCKS } from "./charBlocks";
import {
  checkNodeLevel,
  createLodState,
  geometryZoom,
  lodPixels,
  nodeGeometryZoom,
  nodeLevel,
  nodeThresholds,
  planLodBatch,
  setNodeLevel,
  svgTextureLevel,
  textResolutionFor,
  type LodLevel,
} from "./lod";

const text24 = { id: "t", type: "text", width: 200, height: 40, props: { fontSize: 24 } };

describe("level-of-detail thresholds", () => {
  it("clamps the settings and keeps rowPx below charPx", () => {
    const table: [unknown, unknown, number, number][] = [
      [undefined, undefined, 3.6, 1.8],
      [1, 10, 0.36, 0.18], // charPct 1 reads as 2: charPx 0.36, rowPx 1.8 >= it so halved
      [40, 50, 7.2, 3.6],
      [NaN, "x", 3.6, 1.8],
      [500, 0, 18, 0.18],
    ];
    for (const [c, r, charPx, rowPx] of table) {
      const px = lodPixels(c, r);
      expect(px.charPx).toBeCloseTo(charPx, 6);
      expect(px.rowPx).toBeCloseTo(rowPx, 6);
    }
  });

  it("gives per-kind zoom thresholds", () => {
    const px = lodPixels();
    expect(nodeThresholds(text24, px)).toEqual({ char: 0.15, row: 0.075 });
    expect(nodeThresholds({ type: "frame", width: 1, props: { title: "x" } }, px)).toEqual({ char: 0.1, row: 0.05 });
    expect(nodeThresholds({ type: "image", width: 1, props: {} }, px)).toEqual({ char: 0.05, row: 0 });
    expect(nodeThresholds({ type: "code", width: 1, props: {} }, px)).toEqual({ char: 0.02, row: 0 });
    // huge fonts clamp the char threshold at 0.02; a sticky of width 100 with auto size uses 12 px
    expect(nodeThresholds({ type: "text", width: 1, props: { fontSize: 1000 } }, px).char).toBe(0.02);
    expect(nodeThresholds({ type: "sticky", width: 100, props: { fontSize: "auto" } }, px).char).toBeCloseTo(0.3);
  });

  it("simplifies ink once its stroke is under a screen pixel wide", () => {
    const ink = (strokeWidth: unknown) => nodeThresholds({ type: "drawing", width: 100, props: { strokeWidth } }).char;
    const table: [unknown, number][] = [[4, 0.25], [1, 1], [0.5, 1], [undefined, 1], ["x", 1], [500, 0.02]];
    for (const [width, char] of table) expect(ink(width)).toBeCloseTo(char, 6);
    expect(nodeLevel(0, 0.24, nodeThresholds({ type: "drawing", width: 100, props: { strokeWidth: 4 } }))).toBe(1);
  });
});

describe("nodeLevel", () => {
  const t = { char: 0.15, row: 0.075 };
  const table: [LodLevel, number, LodLevel][] = [
    [0, 0.148, 0], // inside the hysteresis band
    [0, 0.146, 1],
    [1, 0.152, 1],
    [1, 0.154, 0],
    [0, 0.073, 2], // drops two levels at once
    [1, 0.0734, 2],
    [2, 0.076, 2],
    [2, 0.0766, 1], // climbs one level at a time
    [2, 5, 1],
    [0, Number.NaN, 0],
  ];
  for (const [from, zoom, want] of table) it(`from ${from} at zoom ${zoom} -> ${want}`, () => expect(nodeLevel(from, zoom, t)).toBe(want));

  it("a node without text never reaches the row level", () => {
    expect(nodeLevel(0, 0.001, { char: 0.05, row: 0 })).toBe(1);
    expect(nodeLevel(1, 0.001, { char: 0.05, row: 0 })).toBe(1);
  });
});

describe("cooldown and batches", () => {
  it("climbing back from row bars passes through blocks for at least the cooldown", () => {
    const s = createLodState();
    expect(checkNodeLevel(s, text24, 0.05, 0)).toBe(2);
    expect(checkNodeLevel(s, text24, 1, 100)).toBeNull(); // on cooldown
    expect(checkNodeLevel(s, text24, 1, 180)).toBe(1);
    expect(checkNodeLevel(s, text24, 1, 300)).toBeNull();
    expect(checkNodeLevel(s, text24, 1, 360)).toBe(0);
  });

  it("file links stay at full detail", () => {
    const s = createLodState();
    expect(checkNodeLevel(s, { id: "f", type: "fileLink", width: 10, props: {} }, 0.01, 0)).toBeNull();
  });

  it("queues changed nodes largest first and skips those on cooldown", () => {
    const s = createLodState();
    const nodes = [
      { ...text24, id: "small", width: 10, height: 10 },
      { ...text24, id: "big", width: 100, height: 100 },
      { ...text24, id: "cool", width: 1000, height: 1000 },
    ];
    s.cooldownUntil.set("cool", 500);
    expect(planLodBatch(s, nodes, 0.1, 0)).toEqual([
      { id: "big", level: 1 },
      { id: "small", level: 1 },
    ]);
    expect(s.cooldownUntil.get("big")).toBe(180);
  });

  it("repeats a batch that changed nothing without walking the board, until something it read changes", () => {
    const px = { charPx: 3.6, rowPx: 1.8 };
    const walked = (nodes: object[]) => {
      let reads = 0;
      const counted = new Proxy(nodes, { get: (t, k, r) => (k === "length" && reads++, Reflect.get(t, k, r)) });
      return { counted: counted as never, reads: () => reads };
    };
    // Each case: after a quiet evaluation at zoom 1 (nodes key 1, node "cool" cooling until 500), what changed, and
    // whether the next evaluation must walk the nodes.
    const cases: [string, (s: ReturnType<typeof createLodState>) => [zoom: number, now: number, nodesKey: number, p: typeof px], boolean][] = [
      ["nothing", () => [1, 100, 1, px], false],
      ["zoom", () => [0.5, 100, 1, px], true],
      ["the nodes (scene or set)", () => [1, 100, 2, px], true],
      ["thresholds", () => [1, 100, 1, { charPx: 7, rowPx: 1.8 }], true],
      ["a level set elsewhere", (s) => (setNodeLevel(s, "n", 1), [1, 100, 1, px]), true],
      ["a skipped cooldown ended", () => [1, 500, 1, px], true],
    ];
    for (const [what, change, walks] of cases) {
      const s = createLodState();
      s.cooldownUntil.set("cool", 500);
      const nodes = [{ ...text24, id: "n", height: 10 }, { ...text24, id: "cool", height: 10 }];
      expect(planLodBatch(s, nodes, 1, 0, px, 1)).toEqual([]);
      const [zoom, now, key, p] = change(s);
      const w = walked(nodes);
      planLodBatch(s, w.counted, zoom, now, p, key);
      expect(w.reads() > 0, what).toBe(walks);
    }
  });

  it("a quiet repeat still finds a node whose cooldown ended", () => {
    const s = createLodState();
    const nodes = [{ ...text24, id: "n", height: 10 }];
    expect(planLodBatch(s, nodes, 0.05, 0, undefined, 1)).toEqual([{ id: "n", level: 2 }]);
    setNodeLevel(s, "n", 2);
    expect(planLodBatch(s, nodes, 1, 100, undefined, 1)).toEqual([]);
    expect(planLodBatch(s, nodes, 1, 150, undefined, 1)).toEqual([]);
    expect(planLodBatch(s, nodes, 1, 180, undefined, 1)).toEqual([{ id: "n", level: 1 }]);
  });
});

describe("geometry zoom", () => {
  it("builds curves for the power of two at or above the zoom, and keeps finer ones until four times finer", () => {
    const table: [number | undefined, number, number][] = [
      [undefined, 1, 1],
      [undefined, 0.1, 0.125],
      [undefined, 1.01, 2],
      [undefined, 100, 16],
      [undefined, 0.001, 1 / 64],
      [undefined, Number.NaN, 1],
      [2, 1, 2], // a zoom wavering about 1 builds once
      [1, 0.3, 1],
      [1, 0.25, 0.25],
      [1, 0.1, 0.125],
      [0.125, 0.2, 0.25], // zoomed in: finer
    ];
    for (const [current, zoom, built] of table) expect(geometryZoom(current, zoom), `${current} at ${zoom}`).toBe(built);
  });

  it("queues a built node whose curves want another zoom although its level stays, and not one without curves", () => {
    const s = createLodState();
    const ellipse = { id: "e", type: "shape", width: 50, height: 50, props: { kind: "ellipse" } };
    const rect = { id: "r", type: "shape", width: 60, height: 60, props: { kind: "rect" } };
    const arrow = { id: "a", type: "connector", width: 40, height: 40, props: {} };
    // A file link has no levels of detail, but its rounded corners follow the zoom.
    const link = { id: "f", type: "fileLink", width: 280, height: 56, props: {} };
    const all = [ellipse, rect, arrow, link];
    for (const n of all) nodeGeometryZoom(s, n, 0.1);
    expect(s.geometry.has("r")).toBe(false);
    expect(planLodBatch(s, all, 0.11, 0)).toEqual([]);
    expect(planLodBatch(s, all, 1, 0)).toEqual([{ id: "f", level: 0 }, { id: "e", level: 0 }, { id: "a", level: 0 }]);
    // Once signed for the zoom (the rebuild does that), the next batch leaves them be.
    for (const n of [ellipse, arrow, link]) nodeGeometryZoom(s, n, 1);
    expect(planLodBatch(s, all, 1, 500)).toEqual([]);
  });
});

describe("raster levels", () => {
  it("text resolution follows zoom and pixel ratio within 1..16", () => {
    expect([textResolutionFor(0.01, 1), textResolutionFor(1, 2), textResolutionFor(1.1, 1), textResolutionFor(40, 2)]).toEqual([1, 2, 2, 16]);
  });
  it("svg level is the smallest edge that covers the node on screen", () => {
    expect([svgTextureLevel(200, 100, 1, 1), svgTextureLevel(300, 100, 1, 1), svgTextureLevel(1000, 10, 2, 2), svgTextureLevel(0, 0, 0, 0)]).toEqual([256, 512, 4096, 256]);
  });
});

describe("character blocks", () => {
  it("measures CJK at one em and Latin at 0.56 em", () => {
    expect(breakBlockLines("一二三四五六七八九十", 10, 1e9)[0].width).toBeCloseTo(100);
    expect(breakBlockLines("abcdefghij", 10, 1e9)[0].width).toBeCloseTo(56);
  });

  it("wraps, aligns and places blocks on the line", () => {
    // font 10: L 13.5, b 5, g 1.4; wrap 20 holds three Latin characters of 5.6
    const { rects, alpha } = layoutCharBlocks("abcd\ne", { x: 0, y: 0, wrapWidth: 20, maxHeight: 100, fontSize: 10, color: 0, mode: "char" });
    expect(alpha).toBe(0.55);
    expect(rects.map((r) => [+r.x.toFixed(2), +r.y.toFixed(2)])).toEqual([
      [0, 3.57], [5.6, 3.57], [11.2, 3.57], [0, 17.07], [0, 30.57],
    ]);
    expect(rects[0].w).toBeCloseTo(4.2);
    expect(rects[0].h).toBe(5);
    const right = layoutCharBlocks("ab", { x: 0, y: 0, wrapWidth: 20, maxHeight: 100, fontSize: 10, color: 0, mode: "row", align: "right", bold: true });
    expect(right.rects).toEqual([{ x: expect.closeTo(8.8, 5), y: expect.closeTo(3.57, 2), w: expect.closeTo(11.2, 5), h: 5 }]);
    expect(right.alpha).toBe(1);
  });

  it("stops at the height limit, skips scrolled-off lines and caps the count", () => {
    const opts = { x: 0, y: 0, wrapWidth: 1e6, maxHeight: 30, fontSize: 10, color: 0, mode: "row" as const };
    expect(layoutCharBlocks("a\nb\nc\nd", opts).rects).toHaveLength(2);
    const scrolled = layoutCharBlocks("a\nb\nc\nd", { ...opts, scrollY: 13.5 });
    expect(scrolled.rects[0].y).toBeCloseTo(3.57, 2);
    expect(scrolled.rects).toHaveLength(3); // with scrolling the partly shown last line is kept
    expect(layoutCharBlocks("x".repeat(3000), { ...opts, mode: "char", maxHeight: 1e9, wrapWidth: 100 }).rects).toHaveLength(MAX_CHAR_BLOCKS);
    expect(layoutCharBlocks("", opts).rects).toHaveLength(0);
  });
});
