import { assertNever } from "./assertNever";
import { isNodeType, type BoardNode } from "./types";

// Nodes store a colour together with an optional slot naming a palette entry. A slot that
// resolves in the current content palette wins, so default-coloured content follows the theme
// while colours the user picked once stay as stored.

export type ThemeName = "light" | "dark";

export interface ChromePalette {
  canvas: string;
  grid: string;
  gridDot: string;
  gridLine: string;
  selection: string;
  accent: string;
  chromeBg: string;
  chromeElevated: string;
  border: string;
  text: string;
  muted: string;
  onAccent: string;
  danger: string;
  warning: string;
  shadow: string;
}

export interface Swatch {
  name: string;
  hex: string;
}

export interface ContentPalette {
  stickyDefault: string;
  text: string;
  shapeFill: string;
  shapeStroke: string;
  frameFill: string;
  connectorStroke: string;
  pen: string[];
  highlighter: string[];
  stickySwatches: Swatch[];
}

export interface ThemePalette {
  chrome: ChromePalette;
  content: ContentPalette;
}

/** Swatch names are stored in slots: never rename them. */
export const SWATCH_NAMES = [
  "Gray",
  "Light Yellow",
  "Yellow",
  "Orange",
  "Light Green",
  "Green",
  "Dark Green",
  "Cyan",
  "Light Pink",
  "Pink",
  "Violet",
  "Red",
  "Light Blue",
  "Blue",
  "Dark Blue",
  "Black",
] as const;

const LIGHT_SWATCH_HEX = [
  "#E0E0E0", "#FFE84A", "#FFF176", "#FFB300", "#C6EF4A", "#76C043", "#43C047", "#00D4E0",
  "#FF80AB", "#F04878", "#C060D8", "#FF5252", "#40C4FF", "#1E88E5", "#5C6BC0", "#424242",
];
const DARK_SWATCH_HEX = [
  "#8A8A8A", "#C4B03A", "#C4B46A", "#C48A28", "#7A9A40", "#5C8430", "#3C743E", "#1A8494",
  "#C46886", "#A83258", "#9458A4", "#C04040", "#3A8CB0", "#2E72A8", "#424C98", "#4A4A4A",
];
/** Earlier defaults: recognised by slot inference only. */
const EARLIER_SWATCH_HEX = [
  "#B0BEC5", "#FEF445", "#FFF59D", "#FFB74D", "#AED581", "#8BC34A", "#66BB6A", "#26C6DA",
  "#F8BBD0", "#EC407A", "#CE93D8", "#EF5350", "#81D4FA", "#42A5F5", "#5C6BC0", "#424242",
];
const OLDER_SWATCH_HEX = [
  "#90A4AE", "#F5E663", "#F6E7A1", "#F0A84A", "#9CCC65", "#7CB342", "#57A85C", "#26C6DA",
  "#F48FB1", "#EC407A", "#CE93D8", "#EF5350", "#4FC3F7", "#42A5F5", "#5C6BC0", "#616161",
];

function swatches(hex: readonly string[]): Swatch[] {
  return SWATCH_NAMES.map((name, i) => ({ name, hex: hex[i] }));
}

export const PALETTES: Record<ThemeName, ThemePalette> = {
  light: {
    chrome: {
      canvas: "#f2f3f5",
      grid: "#d8dce3",
      gridDot: "#aab3c0",
      gridLine: "#d8dce3",
      selection: "#3d5afe",
      accent: "#4262ff",
      chromeBg: "#ffffff",
      chromeElevated: "#f4f5f7",
      border: "#e0e4ea",
      text: "#172b4d",
      muted: "#6b778c",
      onAccent: "#ffffff",
      danger: "#c62828",
      warning: "#b76e00",
      shadow: "rgba(9, 30, 66, 0.12)",
    },
    content: {
      stickyDefault: "#FFE84A",
      text: "#1a1a1a",
      shapeFill: "#E3F2FD",
      shapeStroke: "#1E88E5",
      frameFill: "#F2F2F2",
      connectorStroke: "#1a1a1a",
      pen: ["#1a1a1a", "#E53935", "#1E88E5"],
      highlighter: ["#FFEB3B", "#FF9800", "#8BC34A"],
      stickySwatches: swatches(LIGHT_SWATCH_HEX),
    },
  },
  dark: {
    chrome: {
      canvas: "#1d1d1d",
      grid: "#525252",
      gridDot: "#525252",
      gridLine: "#262626",
      selection: "#7c93ff",
      accent: "#8b9cff",
      chromeBg: "#141414",
      chromeElevated: "#202020",
      border: "#2e2e2e",
      text: "#e4e4e4",
      muted: "#8a8a8a",
      onAccent: "#141414",
      danger: "#ef5350",
      warning: "#ffb74d",
      shadow: "rgba(0, 0, 0, 0.45)",
    },
    content: {
      stickyDefault: "#C4B03A",
      text: "#e5e5e5",
      shapeFill: "#1A3A52",
      shapeStroke: "#64B5F6",
      frameFill: "#242424",
      connectorStroke: "#e5e5e5",
      pen: ["#e5e5e5", "#EF5350", "#64B5F6"],
      highlighter: ["#FFE082", "#FFB74D", "#AED581"],
      stickySwatches: swatches(DARK_SWATCH_HEX),
    },
  },
};

function copyContent(p: ContentPalette): ContentPalette {
  return {
    ...p,
    pen: [...p.pen],
    highlighter: [...p.highlighter],
    stickySwatches: p.stickySwatches.map((s) => ({ ...s })),
  };
}

// ---- the current content palette (one per page) ----

let current: ContentPalette = copyContent(PALETTES.light.content);
let serial = 0;

export function setContentPalette(palette: ContentPalette): void {
  current = copyContent(palette);
  serial++;
}

export function currentContentPalette(): ContentPalette {
  return copyContent(current);
}

/** The current palette's text colour, read without copying the palette: node builders ask for it for every node. */
export function currentTextColor(): string {
  return current.text;
}

export function contentPaletteSerial(): number {
  return serial;
}

// ---- slots ----

export function swatchSlot(name: string): string {
  return `swatch:${name}`;
}

export function penSlot(index: number): string {
  return `role:pen:${index}`;
}

export function highlighterSlot(index: number): string {
  return `role:highlighter:${index}`;
}

function indexedEntry(list: readonly string[], rest: string): string | undefined {
  if (!/^[0-9]+$/.test(rest)) return undefined;
  const i = Number(rest);
  return i < list.length ? list[i] : undefined;
}

export function resolveSlot(palette: ContentPalette, slot: unknown): string | undefined {
  if (typeof slot !== "string") return undefined;
  switch (slot) {
    case "role:text":
    case "role:connectorStroke":
      return palette.text;
    case "role:shapeFill":
      return palette.shapeFill;
    case "role:shapeStroke":
      return palette.shapeStroke;
    case "role:frameFill":
      return palette.frameFill;
    default:
      break;
  }
  if (slot.startsWith("role:pen:")) return indexedEntry(palette.pen, slot.slice("role:pen:".length));
  if (slot.startsWith("role:highlighter:")) return indexedEntry(palette.highlighter, slot.slice("role:highlighter:".length));
  if (slot.startsWith("swatch:")) {
    const name = slot.slice("swatch:".length);
    return palette.stickySwatches.find((s) => s.name === name)?.hex;
  }
  return undefined;
}

export function resolveColor(slot: unknown, color: unknown, fallback = "#000000"): string {
  const fromSlot = resolveSlot(current, slot);
  if (fromSlot !== undefined) return fromSlot;
  if (typeof color === "string" && color.trim() !== "") return color.trim();
  return fallback;
}

export function nodeFillColor(node: BoardNode): string {
  if (node.type !== "sticky" && node.type !== "shape" && node.type !== "frame") return "";
  const fill = typeof node.props?.fill === "string" ? node.props.fill : "";
  return resolveColor(node.props?.fillSlot, fill, fill);
}

// ---- contrast ----

/** The six hex digits of a "#rrggbb" or "rrggbb" colour text (spaces around allowed), or null. */
export function hexDigits(color: unknown): string | null {
  if (typeof color !== "string") return null;
  const m = /^#?([0-9a-fA-F]{6})$/.exec(color.trim());
  return m ? m[1] : null;
}

export function relativeLuminance(color: unknown): number {
  const hex = hexDigits(color);
  if (!hex) return 1;
  const lin = (c: number) => (c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);
  const r = lin(parseInt(hex.slice(0, 2), 16) / 255);
  const g = lin(parseInt(hex.slice(2, 4), 16) / 255);
  const b = lin(parseInt(hex.slice(4, 6), 16) / 255);
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

export function contrastTextColor(background: unknown): "#1a1a1a" | "#e5e5e5" {
  return relativeLuminance(background) >= 0.4 ? "#1a1a1a" : "#e5e5e5";
}

/** Colours earlier versions stored as theme defaults for text. */
export const DEFAULT_TEXT_COLORS = ["#1a1a1a", "#e5e5e5", "#3a3a3a", "#d4d4d4", "#172B4D", "#E8EAED", "#e4e4e4"];

function norm(color: unknown): string {
  return typeof color === "string" ? color.trim().toUpperCase() : "";
}

/** The sets below are a few literals each, upper-cased once rather than at every comparison. */
const upperOf = new Map<string, string>();

function inSet(color: unknown, set: readonly string[]): boolean {
  const c = norm(color);
  if (c === "") return false;
  for (const s of set) {
    let u = upperOf.get(s);
    if (u === undefined) upperOf.set(s, (u = s.toUpperCase()));
    if (u === c) return true;
  }
  return false;
}

export function isDefaultTextColor(color: unknown): boolean {
  return inSet(color, DEFAULT_TEXT_COLORS);
}

/**
 * Text on shapes, stickies and frames: a chosen colour is kept, but a colour that was only
 * ever a theme default gives way to the contrast colour of the fill, so it stays readable.
 */
export function resolveTextColor(slot: unknown, color: unknown, background: unknown): string {
  if (slot !== "role:text") {
    const fromSlot = resolveSlot(current, slot);
    if (fromSlot !== undefined) return fromSlot;
    if (typeof color === "string" && color.trim() !== "" && !isDefaultTextColor(color)) return color.trim();
  }
  return contrastTextColor(background);
}

// ---- overrides ----

function invertHex(color: string): string {
  const hex = hexDigits(color) ?? "1a1a1a";
  const out = [0, 2, 4]
    .map((i) => (255 - parseInt(hex.slice(i, i + 2), 16)).toString(16).padStart(2, "0"))
    .join("");
  return `#${out}`;
}

function overrideOf(overrides: Record<string, unknown> | null | undefined, slot: string): string | undefined {
  const v = overrides?.[slot];
  return typeof v === "string" && v.trim() !== "" ? v.trim() : undefined;
}

export function contentPaletteWithOverrides(
  theme: string,
  overrides?: Record<string, unknown> | null,
): ContentPalette {
  const dark = theme === "dark";
  const base = copyContent(PALETTES[dark ? "dark" : "light"].content);
  const light = (overrideOf(overrides, "role:text") ?? "#1a1a1a").toLowerCase();
  base.text = dark ? invertHex(light) : light;
  base.shapeFill = overrideOf(overrides, "role:shapeFill") ?? base.shapeFill;
  base.shapeStroke = overrideOf(overrides, "role:shapeStroke") ?? base.shapeStroke;
  base.frameFill = overrideOf(overrides, "role:frameFill") ?? base.frameFill;
  base.connectorStroke = base.text;
  base.stickySwatches = base.stickySwatches.map((s) => ({ name: s.name, hex: overrideOf(overrides, swatchSlot(s.name)) ?? s.hex }));
  base.stickyDefault = base.stickySwatches.find((s) => s.name === "Light Yellow")!.hex;
  base.pen = [
    overrideOf(overrides, penSlot(0)) ?? base.text,
    overrideOf(overrides, penSlot(1)) ?? base.pen[1],
    overrideOf(overrides, penSlot(2)) ?? base.pen[2],
  ];
  base.highlighter = base.highlighter.map((h, i) => overrideOf(overrides, highlighterSlot(i)) ?? h);
  return base;
}

/** The "role:text" override is kept in its light-theme form whatever theme it was set in. */
export function normalizeTextOverride(theme: string, color: unknown): string {
  let c = typeof color === "string" ? color.trim() : "";
  if (c === "") c = "#1a1a1a";
  if (!c.startsWith("#")) c = `#${c}`;
  if (!/^#[0-9a-fA-F]{6}$/.test(c)) c = "#1a1a1a";
  return theme === "dark" ? invertHex(c) : c.toLowerCase();
}

// ---- inference from stored colours ----

const SWATCH_SETS = [LIGHT_SWATCH_HEX, DARK_SWATCH_HEX, EARLIER_SWATCH_HEX, OLDER_SWATCH_HEX];

/**
 * Upper-case swatch colour → its slot, the first set and the first place in it winning. Opening a board infers
 * slots for every node saved without them, which compared each colour with every swatch of every set.
 */
let swatchSlotByHex: Map<string, string> | null = null;

export function inferSwatchSlot(color: unknown): string | undefined {
  const c = norm(color);
  if (!c) return undefined;
  if (!swatchSlotByHex) {
    swatchSlotByHex = new Map();
    for (const set of SWATCH_SETS)
      set.forEach((h, i) => {
        const key = h.toUpperCase();
        if (!swatchSlotByHex!.has(key)) swatchSlotByHex!.set(key, swatchSlot(SWATCH_NAMES[i]));
      });
  }
  return swatchSlotByHex.get(c);
}

export function inferFillSlot(kind: string, color: unknown): string | undefined {
  if (kind === "frame" && inSet(color, ["#F2F2F2", "#F4F5F7", "#242424", "#2A2E36"])) return "role:frameFill";
  if (kind === "shape" && inSet(color, ["#E3F2FD", "#1A3A52"])) return "role:shapeFill";
  return inferSwatchSlot(color);
}

export function inferTextSlot(color: unknown): string | undefined {
  if (isDefaultTextColor(color)) return "role:text";
  return inferSwatchSlot(color);
}

const PEN_SETS = [DEFAULT_TEXT_COLORS, ["#E53935", "#EF5350"], ["#1E88E5", "#64B5F6"]];
const HIGHLIGHTER_SETS = [["#FFEB3B", "#FFE082"], ["#FF9800", "#FFB74D"], ["#8BC34A", "#AED581"]];

export function inferStrokeSlot(kind: string, color: unknown): string | undefined {
  if (kind === "connector" && (inSet(color, ["#1A1A1A", "#B0B8C4", "#b0b0b0"]) || isDefaultTextColor(color))) {
    return "role:text";
  }
  if ((kind === "shape" || kind === "connector") && inSet(color, ["#1E88E5", "#64B5F6"])) return "role:shapeStroke";
  if (kind === "drawing") {
    const pen = PEN_SETS.findIndex((s) => inSet(color, s));
    if (pen >= 0) return penSlot(pen);
    const hl = HIGHLIGHTER_SETS.findIndex((s) => inSet(color, s));
    if (hl >= 0) return highlighterSlot(hl);
  }
  return inferSwatchSlot(color);
}

function hasSlot(props: Record<string, unknown>, key: string): boolean {
  return typeof props[key] === "string" && props[key] !== "";
}

function setIf(props: Record<string, unknown>, key: string, slot: string | undefined): boolean {
  if (slot === undefined) return false;
  props[key] = slot;
  return true;
}

/**
 * Gives slots to nodes of boards saved before slots existed. Only fills what is missing (and
 * retires two slots older versions wrote); changes the nodes in place; true if anything changed.
 */
export function migrateColorSlots(nodes: BoardNode[]): boolean {
  let changed = false;
  for (const node of nodes) {
    const p = node?.props;
    if (!p || typeof p !== "object" || !isNodeType(node.type)) continue;
    switch (node.type) {
      case "sticky":
        if (!hasSlot(p, "fillSlot")) changed = setIf(p, "fillSlot", inferFillSlot("sticky", p.fill)) || changed;
        break;
      case "shape": {
        if (!hasSlot(p, "fillSlot")) changed = setIf(p, "fillSlot", inferFillSlot("shape", p.fill)) || changed;
        if (!hasSlot(p, "strokeSlot")) changed = setIf(p, "strokeSlot", inferStrokeSlot("shape", p.stroke)) || changed;
        if (p.colorSlot === "role:text") {
          delete p.colorSlot;
          changed = true;
        } else if (!hasSlot(p, "colorSlot") && typeof p.color === "string" && p.color !== "") {
          const slot = inferTextSlot(p.color);
          if (slot !== "role:text") changed = setIf(p, "colorSlot", slot) || changed;
        }
        break;
      }
      case "text":
        if (!hasSlot(p, "colorSlot")) changed = setIf(p, "colorSlot", inferTextSlot(p.color)) || changed;
        break;
      case "frame":
        if (!hasSlot(p, "fillSlot")) changed = setIf(p, "fillSlot", inferFillSlot("frame", p.fill)) || changed;
        break;
      case "connector": {
        const stroke = typeof p.stroke === "string" ? p.stroke.trim() : "";
        const inferred = stroke === "" ? undefined : inferStrokeSlot("connector", stroke);
        const textLike = stroke === "" || inferred === "role:text";
        if (p.strokeSlot === "role:connectorStroke") {
          if (textLike) p.strokeSlot = "role:text";
          else delete p.strokeSlot;
          changed = true;
        } else if (!hasSlot(p, "strokeSlot") && stroke !== "") {
          changed = setIf(p, "strokeSlot", textLike ? "role:text" : inferred) || changed;
        }
        break;
      }
      case "drawing":
        if (!hasSlot(p, "strokeSlot")) changed = setIf(p, "strokeSlot", inferStrokeSlot("drawing", p.stroke)) || changed;
        break;
      case "code":
      case "image":
      case "video":
      case "pdf":
      case "fileLink":
      case "nestedBoard":
      case "web":
      case "kanbanBoard":
      case "kanbanGroup":
      case "kanbanCard":
      case "agentRun":
        break;
      default:
        assertNever(node.type, "node kind");
    }
  }
  return changed;
}
