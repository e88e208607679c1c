// @vitest-environment happy-dom
import { type Container, Graphics, Sprite, Texture } from "pixi.js";
import { describe, expect, it } from "vitest";
import type { BoardNode } from "../../board/types";
import { scrollBarHit, scrollFromThumbDrag, scrollMetrics, thumbHeight, thumbTop } from "../scrollBars";
import { buildNodeRoot, layoutNodeRoot, redrawInk } from "../nodeRoot";
import { agentRunMeta, agentRunText } from "./agentRun";
import { LABEL, findLabel } from "./common";
import { applyPictureAdjust, channelMatrix } from "./pictureAdjust";
import { stickyFontSize, tagStripHeight } from "./sticky";
import { displayName, runsToHtml } from "./textObjects";
import { distanceToPolyline } from "../../testing/polyline";
import { tessellate } from "../../testing/tessellation";

const sticky = (width: number, height: number, props: Record<string, unknown>): BoardNode => ({ id: "s", type: "sticky", x: 0, y: 0, width, height, rotation: 0, zIndex: 0, props });

describe("sticky metrics", () => {
  it("picks the auto font size from the width", () => {
    expect([100, 200, 400].map((w) => stickyFontSize(sticky(w, 200, { fontSize: "auto" })))).toEqual([12, 20, 28]);
    expect(stickyFontSize(sticky(400, 200, { fontSize: 9 }))).toBe(9);
  });
  it("reserves the tag strip up to 35 % of the height", () => {
    const tags = [{ text: "a", color: "#f00" }, { text: "b", color: "#0f0" }, { text: "c", color: "#00f" }];
    expect(tagStripHeight(sticky(200, 100, { tags }))).toBe(35);
    expect(tagStripHeight(sticky(200, 400, { tags }))).toBe(70);
    expect(tagStripHeight(sticky(200, 100, {}))).toBe(0);
  });
});

describe("scroll bars", () => {
  const m = { x: 90, y: 4, trackH: 100, overflow: 100, scrollY: 50 };
  it("sizes the thumb by the visible share and places it by the offset", () => {
    expect(thumbHeight(m)).toBe(50);
    expect(thumbTop(m)).toBe(4 + 25);
    expect(thumbHeight({ ...m, overflow: 10000 })).toBe(18);
  });
  it("hits thumb and track with two units of slack, and maps a drag back to an offset", () => {
    expect(scrollBarHit(m, 88, 40)).toBe("thumb");
    expect(scrollBarHit(m, 99, 10)).toBe("track");
    expect(scrollBarHit(m, 87, 40)).toBeNull();
    expect(scrollFromThumbDrag(m, 4 + 25 + 10, 10)).toBe(50);
    expect(scrollFromThumbDrag(m, 1000, 0)).toBe(100);
    expect(scrollFromThumbDrag({ ...m, trackH: 10 }, 50, 0)).toBe(0); // thumb fills the track: no travel
  });
  it("shows no bar for text that fits and keeps the offset within the overflow", () => {
    const place = { x: 90, y: 4, trackH: 100 };
    expect(scrollMetrics(place, 0.5, 10)).toBeNull();
    expect(scrollMetrics(place, 40, -5)).toEqual({ ...place, overflow: 40, scrollY: 0 });
    expect(scrollMetrics(place, 40, 100)).toEqual({ ...place, overflow: 40, scrollY: 40 });
  });
});

describe("agent run text", () => {
  it("labels steps by kind and names the total when steps were cut", () => {
    const steps = Array.from({ length: 500 }, (_, i) => ({ kind: i === 0 ? "user" : "tool", title: `t${i}`, body: i === 0 ? "hi" : "" }));
    const text = agentRunText({ steps, totalSteps: 600, truncated: true });
    expect(text.startsWith("你：\nhi\n\n▸ t1")).toBe(true);
    expect(text.length).toBeLessThanOrEqual(3500 + 3);
    const short = agentRunText({ steps: steps.slice(0, 3), totalSteps: 600 });
    expect(short.endsWith("……（共 600 步，卡片显示前 3 步）")).toBe(true);
    expect(agentRunText({ steps: [{ kind: "error", title: "boom" }, { kind: "other", title: "x" }] })).toBe("错误：boom\n\n· x");
  });
  it("writes the meta line with the shortened session id", () => {
    expect(agentRunMeta({ agent: "dev", sessionId: "session-abcdef123456", steps: [{}, {}], totalSteps: 5 })).toBe("dev · abcdef12 · 2/5 步");
    expect(agentRunMeta({})).toBe("Agent");
  });
});

describe("channel matrix", () => {
  it("shows the picture unchanged unless a channel, range or luminance is set", () => {
    expect(channelMatrix({})).toBeNull();
    expect(channelMatrix({ channels: { r: true, g: true, b: true, a: true }, rangeMin: 0, rangeMax: 1 })).toBeNull();
  });
  it("builds the rows for one channel, alpha only, luminance and a range", () => {
    expect(channelMatrix({ channels: { g: false, b: false } })).toEqual([1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0]);
    expect(channelMatrix({ channels: { r: false, g: false, b: false } })).toEqual([0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1]);
    const lum = channelMatrix({ luminance: true, channels: { a: false } })!;
    expect(lum.slice(0, 5)).toEqual([0.2126, 0.7152, 0.0722, 0, 0]);
    expect(lum.slice(15)).toEqual([0, 0, 0, 0, 1]);
    const ranged = channelMatrix({ rangeMin: 0.25, rangeMax: 0.75 })!;
    expect(ranged.slice(0, 5)).toEqual([2, 0, 0, 0, -0.5]);
    expect(ranged.slice(10, 15)).toEqual([0, 0, 2, 0, -0.5]);
  });
});

describe("picture flips", () => {
  it("mirrors the sprite inside its box and puts it back when the flip is cleared", () => {
    const s = new Sprite(Texture.WHITE);
    const image = (props: Record<string, unknown>): BoardNode => ({ id: "i", type: "image", x: 0, y: 0, width: 100, height: 50, rotation: 0, zIndex: 0, props });
    applyPictureAdjust(s, image({ flipX: true }), 100, 50);
    expect([s.x, s.y, Math.sign(s.scale.x), Math.sign(s.scale.y), Math.abs(s.width), s.height]).toEqual([100, 0, -1, 1, 100, 50]);
    applyPictureAdjust(s, image({ flipY: true }), 100, 50);
    expect([s.x, s.y, Math.sign(s.scale.x), Math.sign(s.scale.y)]).toEqual([0, 50, 1, -1]);
  });
});

describe("text rules", () => {
  it("lets long names wrap after separators", () => {
    expect(displayName("a/b.c_d-e\\f")).toBe("a/\u200bb.\u200bc_\u200bd-\u200be\\\u200bf");
  });
  it("escapes run text and lets no CSS outside a colour value into the markup", () => {
    const html = runsToHtml([{ text: "<img src=x onerror=1>&", color: "red;background:url(x)" }, { text: "ok", color: "#E53935", bold: true }], "#1a1a1a", () => false);
    expect(html).not.toContain("<img");
    expect(html).toContain("&lt;img src=x onerror=1&gt;&amp;");
    expect(html).not.toContain("url(");
    expect(html).toContain("font-weight:700;color:#E53935");
  });
});

describe("text too small to read", () => {
  const shape: BoardNode = { id: "h", type: "shape", x: 0, y: 0, width: 160, height: 100, rotation: 0, zIndex: 0, props: { kind: "rect", text: "S" } };
  const build = (node: BoardNode, level: 0 | 1 | 2, zoom: number) =>
    buildNodeRoot(node, { resolution: 1, editingId: null, allNodes: [node], scrollY: 0, level, zoom, kanbanEditField: "body" });
  it("builds no shape text at the row level, where it would never be drawn", () => {
    expect(findLabel(build(shape, 1, 0.15), LABEL.shapeText)!.renderable).toBe(true);
    expect(findLabel(build(shape, 2, 0.05), LABEL.shapeText)).toBeNull();
  });

  it("draws simplified backgrounds with square corners, and again after a resize", () => {
    type Drawn = { action: string; data: { style?: { join?: string }; path?: { shapePath: { shapePrimitives: { shape: { type: string } }[] } } } };
    const corners = (root: ReturnType<typeof build>) => {
      const drawn = (findLabel<Graphics>(root, LABEL.bg)!.context as unknown as { instructions: Drawn[] }).instructions;
      return drawn.map((d) => d.action === "stroke" ? d.data.style?.join : d.data.path?.shapePath.shapePrimitives[0]?.shape.type).join(",");
    };
    const sticky: BoardNode = { ...shape, id: "s", type: "sticky", width: 200, height: 200, props: { text: "N" } };
    const bigger = (n: BoardNode) => ({ ...n, width: n.width * 2 });
    for (const [node, full, simplified] of [[shape, "polygon,round", "polygon,miter"], [sticky, "roundedRectangle", "rectangle"]] as const) {
      expect(corners(build(node, 0, 1))).toBe(full);
      const root = build(node, 1, 0.1);
      expect(corners(root)).toBe(simplified);
      layoutNodeRoot(root, bigger(node), { resolution: 1, scrollY: 0, zoom: 0.1 });
      expect(corners(root)).toBe(simplified);
    }
  });
});

describe("geometry built for the zoom", () => {
  // The dense benchmark's items: 57 units wide, about 6 pixels on screen when the whole board is seen.
  const box = { x: 0, y: 0, width: 57, height: 57, rotation: 0, zIndex: 0 };
  const wave = Array.from({ length: 30 }, (_, i) => ({ x: (57 * i) / 29, y: 28 + 19 * Math.sin(i / 3) }));
  const ellipse: BoardNode = { ...box, id: "e", type: "shape", props: { kind: "ellipse", strokeWidth: 2 } };
  const arrow: BoardNode = { ...box, id: "a", type: "connector", props: { startX: 0, startY: 28, endX: 57, endY: 28, waypoints: [], endCap: "arrow", strokeWidth: 2 } };
  const ink = (points: { x: number; y: number }[]): BoardNode => ({ ...box, id: "d", type: "drawing", props: { points, strokeWidth: 3 } });
  const build = (node: BoardNode, zoom: number, level: 0 | 1 = 0) =>
    buildNodeRoot(node, { resolution: 1, editingId: null, allNodes: [node], scrollY: 0, level, zoom, kanbanEditField: "body" });
  const graphic = (root: ReturnType<typeof build>) => findLabel<Graphics>(root, LABEL.bg) ?? findLabel<Graphics>(root, LABEL.ink) ?? findLabel<Graphics>(root, "nookpane-connector")!;
  const drawn = (root: ReturnType<typeof build>) => tessellate(graphic(root).context);
  type Stroked = { action: string; data: { style?: { join?: string; cap?: string } } };
  const ends = (root: ReturnType<typeof build>) =>
    (graphic(root).context as unknown as { instructions: Stroked[] }).instructions.filter((d) => d.action === "stroke").map((d) => `${d.data.style!.join}/${d.data.style!.cap}`);

  it("takes fewer triangles the smaller a node is on screen, and more again zoomed in", () => {
    const card: BoardNode = { ...box, id: "k", type: "kanbanCard", width: 180, height: 80, props: { summary: "Card" } };
    const cases: [string, BoardNode, 0 | 1, number, boolean][] = [
      // node, level at the small zoom, most triangles there, whether it is built finer again past zoom 1
      ["ellipse", ellipse, 0, 40, true],
      ["arrow", arrow, 0, 20, false],
      ["ink", ink(wave), 1, 30, true],
      ["kanban card", card, 1, 50, false],
    ];
    for (const [name, node, level, most, finer] of cases) {
      const counts = [0.1, 1, 8].map((zoom, i) => drawn(build(node, zoom, i === 0 ? level : 0)).triangles);
      expect(counts[0], name).toBeLessThanOrEqual(most);
      expect(counts[1], name).toBeGreaterThan(counts[0]);
      if (finer) expect(counts[2], name).toBeGreaterThan(counts[1]);
    }
  });

  it("draws link cards in few triangles far out, their corners round within the tolerance at every zoom", () => {
    const allTriangles = (c: Container): number =>
      (c instanceof Graphics ? tessellate(c.context).triangles : 0) + c.children.reduce((sum, child) => sum + allTriangles(child), 0);
    type Outline = { x: number; y: number; width: number; height: number; points?: number[] };
    const outline = (root: Container) => {
      const fill = (findLabel<Graphics>(root, LABEL.bg)!.context as unknown as { instructions: { data: { path: { shapePath: { shapePrimitives: { shape: Outline }[] } } } }[] }).instructions[0];
      const s = fill.data.path.shapePath.shapePrimitives[0].shape;
      const flat = s.points ?? [s.x, s.y, s.x + s.width, s.y, s.x + s.width, s.y + s.height, s.x, s.y + s.height];
      const points = Array.from({ length: flat.length / 2 }, (_, i) => ({ x: flat[2 * i], y: flat[2 * i + 1] }));
      return [...points, points[0]];
    };
    const cards: [string, BoardNode, 0 | 1, number][] = [
      // node, level far out, corner radius
      ["file link", { ...box, id: "f", type: "fileLink", width: 280, height: 56, locked: true, props: { name: "notes.txt" } }, 0, 8],
      ["large file link", { ...box, id: "l", type: "fileLink", width: 280, height: 200, props: { name: "plan.pdf", display: "large" } }, 0, 8],
      ["nested board", { ...box, id: "n", type: "nestedBoard", width: 280, height: 80, props: { name: "Plans" } }, 1, 10],
    ];
    for (const [name, node, level, r] of cards) {
      const zooms = [1 / 32, 0.1, 1, 8];
      const roots = zooms.map((zoom, i) => build(node, zoom, i < 2 ? level : 0));
      const counts = roots.map(allTriangles);
      // Drawn for any zoom, each took 260 to 310.
      expect(counts[0], name).toBeLessThanOrEqual(40);
      expect(counts[1], name).toBeLessThanOrEqual(100);
      expect(counts[2], name).toBeGreaterThan(counts[1]);
      expect(counts[3], name).toBeGreaterThan(counts[2]);
      roots.forEach((root, i) => {
        // The top right corner's arc; the tolerance is 0.2 screen pixels at the zoom built for, a power of two.
        const tol = 0.2 / 2 ** Math.ceil(Math.log2(zooms[i]));
        const line = outline(root);
        for (let k = 0; k <= 32; k++) {
          const a = (Math.PI / 2) * (k / 32);
          const p = { x: node.width - r + r * Math.sin(a), y: r - r * Math.cos(a) };
          expect(distanceToPolyline(p, line), `${name} at ${zooms[i]}`).toBeLessThanOrEqual(tol + 0.001 * r);
        }
      });
    }
  });

  it("ends and turns thin strokes plainly where they reach as far as round ones", () => {
    // Two dots, strokes of one point each, still show as dots.
    const dots = ink([{ x: 20, y: 20 }, { x: 40, y: 30, b: true } as { x: number; y: number }]);
    for (const [node, level] of [[arrow, 0], [dots, 1]] as const) {
      const thin = build(node, 0.1, level);
      const full = build(node, 1, 0);
      expect(new Set(ends(thin))).toEqual(new Set(["miter/square"]));
      expect(ends(full)).toContain("round/round");
      const [a, b] = [drawn(thin), drawn(full)];
      // In screen pixels at the zoom drawn thin: a corner of a square end on a slanted stroke reaches a hair further.
      for (const side of ["minX", "minY", "maxX", "maxY"] as const) expect(Math.abs(a[side] - b[side]) * 0.1).toBeLessThan(0.05);
    }
  });

  it("keeps the form and zoom of thin ink when its points change in place", () => {
    const moved = ink(wave.map((p) => ({ x: p.x, y: p.y + 1 })));
    const root = build(ink(wave), 0.1, 1);
    redrawInk(root, moved);
    expect(drawn(root).triangles).toBe(drawn(build(moved, 0.1, 1)).triangles);
    expect(ends(root)).toEqual(["miter/square"]);
    const full = build(ink(wave), 1);
    redrawInk(full, moved);
    expect(ends(full)).toEqual(["round/round"]);
  });
});
