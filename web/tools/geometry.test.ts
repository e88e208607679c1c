import { describe, expect, it } from "vitest";
import type { BoardNode } from "../board/types";
import { fitViewport, nearestInDirection, popupPlacement, screenToWorld, zoomAt } from "../canvas/viewport";
import { groupScale, resizeFromCorner, resizeRule } from "./resize";
import { alignSnap } from "./snap";
import { createWheelZoom } from "./wheel";

const node = (type: string, w: number, h: number, props: Record<string, unknown> = {}, rotation = 0): BoardNode => ({
  id: type, type, x: 0, y: 0, width: w, height: h, rotation, zIndex: 0, props,
});

describe("viewport", () => {
  it.each([
    [{ x: 0, y: 0, zoom: 1 }, 100, 50, 2],
    [{ x: -300, y: 40, zoom: 0.5 }, 400, 300, 0.01],
    [{ x: 10, y: 10, zoom: 4 }, 0, 0, 100],
  ])("zooming %o at (%s, %s) keeps the world point under the pointer", (v, sx, sy, zoom) => {
    const before = screenToWorld(sx, sy, v);
    const next = zoomAt(v, sx, sy, zoom);
    expect(next.zoom).toBe(Math.min(8, Math.max(0.03, zoom)));
    const after = screenToWorld(sx, sy, next);
    expect(after.x).toBeCloseTo(before.x);
    expect(after.y).toBeCloseTo(before.y);
  });

  it("fits bounds with a margin and finds the neighbour in a direction", () => {
    expect(fitViewport({ minX: 0, minY: 0, maxX: 100, maxY: 100 }, 296, 1000)).toEqual({ x: 48, y: 400, zoom: 2 });
    const at = (id: string, x: number, y: number) => ({ ...node("sticky", 10, 10), id, x, y });
    const here = at("here", 0, 0);
    const nodes = [here, at("right", 100, 0), at("farRight", 300, 0), at("diag", 100, 150), at("up", 0, -50)];
    expect(nearestInDirection(nodes, here, "right")?.id).toBe("right");
    expect(nearestInDirection(nodes, here, "up")?.id).toBe("up");
    expect(nearestInDirection(nodes, here, "left")).toBeNull();
    expect(popupPlacement({ x: 0, y: 5, w: 10, h: 10 }, { width: 500, height: 400 }, { width: 100, height: 40 })).toEqual({ centerX: 58, top: 27, below: true });
  });

  it("sums ten wheel events of one frame into one zoom of 1.1 to the net count", () => {
    let v = { x: 0, y: 0, zoom: 1 };
    const frames: (() => void)[] = [];
    const sets: number[] = [];
    const wheel = createWheelZoom({
      viewport: () => v,
      setViewport: (next) => {
        v = next;
        sets.push(next.zoom);
      },
      requestFrame: (cb) => frames.push(cb),
      cancelFrame: () => {},
    });
    for (let i = 0; i < 10; i++) wheel.push(i < 7 ? -1 : 1, 200, 100);
    expect(frames).toHaveLength(1);
    frames[0]();
    expect(sets).toHaveLength(1);
    expect(sets[0]).toBeCloseTo(1.1 ** 4);
  });
});

describe("resizeFromCorner", () => {
  const rect = (n: BoardNode) => ({ x: n.x, y: n.y, w: n.width, h: n.height });
  it.each([
    ["a note follows the pointer", node("sticky", 100, 100), "se", { x: 150, y: 130 }, { x: 0, y: 0, w: 150, h: 130 }],
    ["nw keeps the bottom-right corner", node("sticky", 100, 100), "nw", { x: 20, y: -30 }, { x: 20, y: -30, w: 80, h: 130 }],
    ["a text node stops at 64 × 32", node("text", 200, 100), "se", { x: 10, y: 10 }, { x: 0, y: 0, w: 64, h: 32 }],
    ["others stop at 40 × 40", node("shape", 200, 100), "ne", { x: 5, y: 95 }, { x: 0, y: 60, w: 40, h: 40 }],
    ["a large file link stops at 96 × 96", node("fileLink", 200, 200, { display: "large" }), "se", { x: 5, y: 5 }, { x: 0, y: 0, w: 96, h: 96 }],
    ["an image keeps its pixel proportions", node("image", 100, 100, { pixelWidth: 400, pixelHeight: 200 }), "se", { x: 300, y: 50 }, { x: 0, y: 0, w: 300, h: 150 }],
    ["the taller box wins", node("image", 100, 100, { pixelWidth: 400, pixelHeight: 200 }), "se", { x: 50, y: 300 }, { x: 0, y: 0, w: 600, h: 300 }],
    ["an image below 40 wide grows back", node("image", 100, 50, { lockAspect: true }), "se", { x: 10, y: 2 }, { x: 0, y: 0, w: 40, h: 20 }],
    ["an unlocked image is free", node("image", 100, 50, { lockAspect: false }), "se", { x: 200, y: 60 }, { x: 0, y: 0, w: 200, h: 60 }],
  ] as const)("%s", (_, n, handle, p, want) => {
    const got = resizeFromCorner(rect(n), 0, handle, p, resizeRule(n));
    expect([got.x, got.y, got.w, got.h].map((v) => +v.toFixed(6))).toEqual([want.x, want.y, want.w, want.h]);
  });

  it("keeps the opposite corner of a turned node where it is on screen", () => {
    const n = { ...node("sticky", 200, 100), x: 0, y: 0, rotation: 30 };
    const corner = (r: { x: number; y: number; w: number; h: number }) => {
      // The nw corner of the turned box, in world units.
      const c = { x: r.x + r.w / 2, y: r.y + r.h / 2 };
      const a = (30 * Math.PI) / 180;
      const dx = -r.w / 2;
      const dy = -r.h / 2;
      return { x: c.x + dx * Math.cos(a) - dy * Math.sin(a), y: c.y + dx * Math.sin(a) + dy * Math.cos(a) };
    };
    const before = corner(rect(n));
    const after = corner(resizeFromCorner(rect(n), 30, "se", { x: 300, y: 250 }, resizeRule(n)));
    expect(after.x).toBeCloseTo(before.x);
    expect(after.y).toBeCloseTo(before.y);
  });

  it("scales a group of pictures by the larger axis about the opposite corner", () => {
    expect(groupScale({ x: 0, y: 0, w: 200, h: 100 }, "se", { x: 300, y: 120 })).toEqual({ factor: 1.5, about: { x: 0, y: 0 } });
    expect(groupScale({ x: 0, y: 0, w: 200, h: 100 }, "nw", { x: 190, y: 95 }).factor).toBe(0.2);
  });
});

describe("alignSnap", () => {
  it("centres a note in the gap between two others within the threshold, with a guide across the gap", () => {
    const left = { minX: 0, minY: 0, maxX: 100, maxY: 100 };
    const right = { minX: 400, minY: 0, maxX: 500, maxY: 100 };
    const moving = { minX: 205, minY: 300, maxX: 305, maxY: 400 };
    const snap = alignSnap(moving, [left, right], 7);
    expect(snap.dx).toBeCloseTo(-5);
    expect(snap.guides).toContainEqual({ axis: "y", value: 350, from: 0, to: 500 });
    expect(alignSnap({ ...moving, minX: 215, maxX: 315 }, [left, right], 7).dx).toBe(0);
  });

  it("aligns a line with the nearest reference line and draws its guide", () => {
    const ref = { minX: 0, minY: 0, maxX: 100, maxY: 100 };
    const snap = alignSnap({ minX: 103, minY: 200, maxX: 153, maxY: 250 }, [ref], 7);
    expect([snap.dx, snap.dy]).toEqual([-3, 0]);
    expect(snap.guides).toEqual([{ axis: "x", value: 100, from: 0, to: 250 }]);
  });
});
