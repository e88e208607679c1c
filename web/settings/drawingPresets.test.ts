// @vitest-environment happy-dom
import { beforeEach, describe, expect, it } from "vitest";
import { PALETTES } from "../board/palette";
import {
  DEFAULT_DRAWING_PRESETS,
  DRAWING_PRESETS_KEY,
  inkBrushFromPresets,
  loadDrawingPresets,
  resolveDrawingPresetColors,
  saveDrawingPresets,
  snapshotContentForLock,
} from "./drawingPresets";

beforeEach(() => localStorage.clear());

const storeRaw = (value: unknown) => localStorage.setItem(DRAWING_PRESETS_KEY, JSON.stringify(value));
const defaults = () => JSON.parse(JSON.stringify(DEFAULT_DRAWING_PRESETS));

describe("drawing presets", () => {
  it("reads nothing, broken text or a non-object as fresh defaults that a caller may change", () => {
    for (const text of [null, "", "{", "7", "[]"]) {
      localStorage.clear();
      if (text !== null) localStorage.setItem(DRAWING_PRESETS_KEY, text);
      const loaded = loadDrawingPresets();
      expect(loaded).toEqual(defaults());
      loaded.pen[0].width = 99;
    }
    expect(DEFAULT_DRAWING_PRESETS.pen[0].width).toBe(4);
  });

  it("sanitises each list and index on its own", () => {
    storeRaw({
      pen: [
        { color: "#123456", width: -3 },
        { color: "#e53935", width: 0 },
        { color: "#1E88E5", width: "6", colorFollowsTheme: false },
        { color: "#000000", width: 2 },
      ],
      highlighter: [{ color: "#FFEB3B", width: 10 }, { color: "#FF9800", width: 10 }],
      activePen: "2",
      activeHighlighter: 3,
    });
    const p = loadDrawingPresets();
    expect(p.pen).toEqual([
      { color: "#123456", width: 1, colorFollowsTheme: false },
      { color: "#e53935", width: 4, colorFollowsTheme: true },
      { color: "#1E88E5", width: 6, colorFollowsTheme: false },
    ]);
    expect(p.highlighter).toEqual(defaults().highlighter);
    expect([p.activePen, p.activeHighlighter]).toEqual([2, 0]);
  });

  it("does not take the default first pen colour for a theme ink colour", () => {
    storeRaw({ ...defaults(), activePen: -1 });
    const p = loadDrawingPresets();
    expect(p.pen[0].colorFollowsTheme).toBe(false);
    expect(p.activePen).toBe(0);
  });

  it("gives the brush of the active preset and resolves colours from the palette", () => {
    expect(inkBrushFromPresets(defaults(), "highlighter")).toEqual({ stroke: "#FFEB3B", strokeWidth: 18, opacity: 0.4 });
    const resolved = resolveDrawingPresetColors({ ...defaults(), activePen: 2 }, PALETTES.dark.content);
    expect(inkBrushFromPresets(resolved, "pen")).toEqual({ stroke: "#64B5F6", strokeWidth: 8, opacity: 1 });
  });

  it("locks the theme's ink colours with the colours the user fixed", () => {
    const presets = loadDrawingPresets();
    presets.pen[1] = { color: "#00FF00", width: 4, colorFollowsTheme: false };
    saveDrawingPresets(presets);
    const content = snapshotContentForLock("light");
    // The default first pen is no theme colour, so it reads as fixed too.
    expect(content.pen).toEqual(["#172B4D", "#00FF00", "#1E88E5"]);
    expect(content.highlighter).toEqual(PALETTES.light.content.highlighter);
  });
});
