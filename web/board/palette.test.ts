import { afterEach, describe, expect, it } from "vitest";
import {
  contentPaletteSerial,
  contentPaletteWithOverrides,
  contrastTextColor,
  currentContentPalette,
  migrateColorSlots,
  nodeFillColor,
  normalizeTextOverride,
  PALETTES,
  resolveColor,
  resolveTextColor,
  setContentPalette,
} from "./palette";
import type { BoardNode } from "./types";

function n(type: string, props: Record<string, unknown>): BoardNode {
  return { id: "x", type, x: 0, y: 0, width: 1, height: 1, rotation: 0, zIndex: 0, props };
}

afterEach(() => setContentPalette(PALETTES.light.content));

describe("slots and themes", () => {
  it("shows a swatch slot in the active theme, and an override in both", () => {
    const pink = n("sticky", { fill: "#000000", fillSlot: "swatch:Pink" });
    expect(nodeFillColor(pink)).toBe("#F04878");
    setContentPalette(contentPaletteWithOverrides("dark", {}));
    expect(nodeFillColor(pink)).toBe("#A83258");
    for (const theme of ["light", "dark"]) {
      setContentPalette(contentPaletteWithOverrides(theme, { "swatch:Pink": " #112233 " }));
      expect(nodeFillColor(pink)).toBe("#112233");
    }
  });

  it("derives the dark text colour from the light form and follows it in connectors and pen 0", () => {
    const dark = contentPaletteWithOverrides("dark", {});
    expect([dark.text, dark.connectorStroke, dark.pen[0]]).toEqual(["#e5e5e5", "#e5e5e5", "#e5e5e5"]);
    const stored = normalizeTextOverride("dark", "#FFFFFF");
    expect(stored).toBe("#000000");
    expect(contentPaletteWithOverrides("dark", { "role:text": stored }).text).toBe("#ffffff");
    expect(contentPaletteWithOverrides("light", { "role:text": stored }).text).toBe("#000000");
    expect([normalizeTextOverride("light", "  "), normalizeTextOverride("light", "ABCDEF"), normalizeTextOverride("light", "red")]).toEqual([
      "#1a1a1a",
      "#abcdef",
      "#1a1a1a",
    ]);
  });

  it("makes the sticky default follow an overridden Light Yellow, and ignores blank overrides", () => {
    const p = contentPaletteWithOverrides("light", { "swatch:Light Yellow": "#ABCDEF", "role:shapeFill": "   ", "role:pen:2": "#000001" });
    expect(p.stickyDefault).toBe("#ABCDEF");
    expect(p.shapeFill).toBe("#E3F2FD");
    expect(p.pen).toEqual(["#1a1a1a", "#E53935", "#000001"]);
  });

  it("counts palette installs and hands out copies", () => {
    const before = contentPaletteSerial();
    const mine = currentContentPalette();
    mine.pen[0] = "#ff00ff";
    expect(currentContentPalette().pen[0]).toBe("#1a1a1a");
    setContentPalette(mine);
    expect(contentPaletteSerial()).toBe(before + 1);
  });

  it.each([
    ["role:pen:5", "#123456", "#123456"],
    ["role:pen:2", "#123456", "#1E88E5"],
    ["role:highlighter:1", "", "#FF9800"],
    ["swatch:Mauve", " #abcabc ", "#abcabc"],
    ["role:unknown", "", "#000000"],
    [undefined, "", "#000000"],
  ])("resolveColor(%s, %s) = %s", (slot, color, want) => {
    expect(resolveColor(slot, color)).toBe(want);
  });
});

describe("text contrast", () => {
  it.each([
    ["#FFE84A", undefined, "#1a1a1a", "#1a1a1a"],
    ["#1A3A52", undefined, "#1a1a1a", "#e5e5e5"],
    ["#1A3A52", undefined, "#FF0000", "#FF0000"],
    ["#1A3A52", "role:text", "#FF0000", "#e5e5e5"],
    ["#FFFFFF", "swatch:Red", "#000000", "#FF5252"],
    ["#FFFFFF", "swatch:Nope", "#E8EAED", "#1a1a1a"],
    ["not a colour", undefined, "", "#1a1a1a"],
  ])("on %s with slot %s and colour %s → %s", (bg, slot, color, want) => {
    expect(resolveTextColor(slot, color, bg)).toBe(want);
  });

  it("switches at luminance 0.4", () => {
    expect(contrastTextColor("#aaaaaa")).toBe("#1a1a1a");
    expect(contrastTextColor("#a0a0a0")).toBe("#e5e5e5");
  });
});

describe("migrateColorSlots", () => {
  it.each([
    ["sticky with an earlier default", n("sticky", { fill: "#FEF445" }), { fillSlot: "swatch:Light Yellow" }],
    ["sticky with an older swatch", n("sticky", { fill: "#616161" }), { fillSlot: "swatch:Black" }],
    ["sticky keeps its slot", n("sticky", { fill: "#FEF445", fillSlot: "swatch:Red" }), { fillSlot: "swatch:Red" }],
    ["sticky with a custom fill", n("sticky", { fill: "#010203" }), {}],
    [
      "shape with defaults",
      n("shape", { fill: "#1a3a52", stroke: "#64B5F6", color: "#1a1a1a", colorSlot: "role:text" }),
      { fillSlot: "role:shapeFill", strokeSlot: "role:shapeStroke" },
    ],
    ["shape text in a swatch colour", n("shape", { color: "#FF5252" }), { colorSlot: "swatch:Red" }],
    ["shape text in a default colour", n("shape", { color: "#172B4D" }), {}],
    ["text in a default colour", n("text", { color: "#e4e4e4" }), { colorSlot: "role:text" }],
    ["frame fill", n("frame", { fill: "#2A2E36" }), { fillSlot: "role:frameFill" }],
    ["connector slot, text-like stroke", n("connector", { stroke: "#b0b8c4", strokeSlot: "role:connectorStroke" }), { strokeSlot: "role:text" }],
    ["connector slot, other stroke", n("connector", { stroke: "#FF5252", strokeSlot: "role:connectorStroke" }), {}],
    ["connector slot, no stroke", n("connector", { strokeSlot: "role:connectorStroke" }), { strokeSlot: "role:text" }],
    ["connector without slot", n("connector", { stroke: "#1E88E5" }), { strokeSlot: "role:shapeStroke" }],
    ["connector with empty stroke", n("connector", { stroke: "" }), {}],
    ["pen drawing", n("drawing", { stroke: "#ef5350" }), { strokeSlot: "role:pen:1" }],
    ["highlighter drawing", n("drawing", { stroke: "#AED581" }), { strokeSlot: "role:highlighter:2" }],
    ["unknown kind", n("hologram", { fill: "#FEF445" }), {}],
  ])("%s", (_name, node, slots) => {
    const before = structuredClone(node.props);
    const changed = migrateColorSlots([node]);
    const pick = (p: Record<string, unknown>) =>
      Object.fromEntries(Object.entries(p).filter(([k]) => k.endsWith("Slot")));
    expect(pick(node.props)).toEqual(slots);
    expect(changed).toBe(JSON.stringify(before) !== JSON.stringify(node.props));
    for (const [k, v] of Object.entries(before)) if (!k.endsWith("Slot")) expect(node.props[k]).toBe(v);
  });
});
