import { describe, expect, it } from "vitest";
import type { BoardNode, Scene } from "../../board/types";
import { clampExportScale, exportPixelSize, PRINT_SCALE } from "./budget";
import { cleanFileName, joinExportPath, pngBaseName, uniqueFileName } from "./names";
import { exportTasks } from "./tasks";

const node = (id: string, type: string, extra: Partial<BoardNode> = {}, props: Record<string, unknown> = {}): BoardNode => ({
  id, type, x: 0, y: 0, width: 100, height: 100, rotation: 0, zIndex: 0, props, ...extra,
});

describe("export tasks", () => {
  const scene: Scene = {
    version: 1,
    nodes: [
      node("f1", "frame", {}, { title: "Plan: A/B" }),
      node("s1", "sticky", { parentId: "f1" }),
      node("s2", "sticky", { parentId: "s1" }),
      node("f2", "frame"),
      node("loose", "sticky"),
      node("c1", "sticky", { parentId: "c2" }),
      node("c2", "sticky", { parentId: "c1" }),
    ],
  };

  it.each([
    ["selection", ["loose", "gone", "s1"], [["selection", "Selection", ["loose", "s1"]]]],
    ["selection", [], []],
    ["selected-frames", ["s2", "f1", "f2"], [["f1", "Plan AB", ["f1", "s1", "s2"]], ["f2", "Frame2", ["f2"]]]],
    // A parent cycle ends the walk; nothing frames it, so the selection is exported instead.
    ["selected-frames", ["c1"], [["selection", "Selection", ["c1"]]]],
    ["all-frames", ["loose"], [["f1", "Plan AB", ["f1", "s1", "s2"]], ["f2", "Frame2", ["f2"]]]],
  ] as const)("%s of %j", (scope, selection, expected) => {
    const { tasks } = exportTasks(scene, selection, scope);
    expect(tasks.map((t) => [t.id, t.name, t.nodeIds])).toEqual(expected);
  });

  it("falls back to the selection when a board has no frames, and to nothing when that is empty", () => {
    const plain: Scene = { version: 1, nodes: [node("a", "sticky")] };
    expect(exportTasks(plain, ["a"], "all-frames").tasks.map((t) => t.id)).toEqual(["selection"]);
    expect(exportTasks(plain, [], "all-frames").tasks).toEqual([]);
  });
});

describe("export file names", () => {
  it.each([
    ['a<b>c:d"e/f\\g|h?i*j', "abcdefghij"],
    ["  two   words \t here ", "two words here"],
    ["trailing dots...  ", "trailing dots"],
    ["..", ""],
    ["../../etc/passwd", "....etcpasswd"],
    ["bell\u0007 and\u0000 nul\u009b", "bell and nul"],
    ["x".repeat(100), "x".repeat(80)],
    [42, ""],
  ])("cleans %j to %j", (raw, clean) => {
    expect(cleanFileName(raw)).toBe(clean);
  });

  it("numbers taken names without regard to case, and never leaves the folder", () => {
    const taken = new Set(["trip-plan a-01.png"]);
    expect(uniqueFileName("Trip-Plan A-01", ".png", taken)).toBe("Trip-Plan A-01-2.png");
    expect(uniqueFileName("Trip-Plan A-01", ".png", taken)).toBe("Trip-Plan A-01-3.png");
    expect(pngBaseName("", "../..", 3)).toBe("Board-Frame-03");
    expect(pngBaseName("a/b", "c\\d", 12)).toBe("ab-cd-12");
    expect(joinExportPath("/tmp/out", "x.png")).toBe("/tmp/out/x.png");
    expect(joinExportPath("/tmp/out/", "x.png")).toBe("/tmp/out/x.png");
    expect(joinExportPath("C:\\out", "x.png")).toBe("C:\\out\\x.png");
  });
});

describe("pixel budget", () => {
  it.each([
    // width, height, asked → used, clamped
    [1064, 864, 1, 1, false],
    [100, 100, 0, 1, false],
    [100, 100, -3, 1, false],
    [20064, 20064, 8, 0.8, true],
    // The side limit binds before the pixel count does.
    [20000, 100, 1, 0.8, true],
    [1_000_000, 1_000_000, 1, 0.1, true],
  ])("%i × %i at %d", (w, h, asked, used, clamped) => {
    const r = clampExportScale(w, h, asked);
    expect(r.scale).toBeCloseTo(used, 10);
    expect(r.clamped).toBe(clamped);
  });

  it("sizes pixels by rounding each side, at least one", () => {
    expect(exportPixelSize(1064, 864, 1)).toEqual({ width: 1064, height: 864, pixels: 1064 * 864 });
    expect(exportPixelSize(100, 0.1, PRINT_SCALE)).toEqual({ width: 313, height: 1, pixels: 313 });
  });
});
