// The three pen and three highlighter presets (colour and width) with the active one of each, as stored in the
// page's local storage. A preset's colour follows the theme's ink palette until the user fixes it.

import { PALETTES, type ContentPalette, type ThemeName } from "../board/palette";
import { migrateStorageKey, pageStorage } from "./appSettings";

export const DRAWING_PRESETS_KEY = "nookpane.drawing.presets.v1";

export interface DrawingPreset {
  color: string;
  width: number;
  colorFollowsTheme?: boolean;
}

export type InkKind = "pen" | "highlighter";

export interface DrawingPresets {
  pen: DrawingPreset[];
  highlighter: DrawingPreset[];
  activePen: number;
  activeHighlighter: number;
}

export const DEFAULT_DRAWING_PRESETS: Readonly<DrawingPresets> = Object.freeze({
  pen: [
    { color: "#172B4D", width: 4 },
    { color: "#E53935", width: 4 },
    { color: "#1E88E5", width: 8 },
  ],
  highlighter: [
    { color: "#FFEB3B", width: 18 },
    { color: "#FF9800", width: 18 },
    { color: "#8BC34A", width: 22 },
  ],
  activePen: 0,
  activeHighlighter: 0,
});

const knownDefaultInkColors: ReadonlySet<string> = new Set(
  Object.values(PALETTES).flatMap((p) => [...p.content.pen, ...p.content.highlighter].map((c) => c.toUpperCase())),
);

function defaultPresets(): DrawingPresets {
  return {
    pen: DEFAULT_DRAWING_PRESETS.pen.map((p) => ({ ...p })),
    highlighter: DEFAULT_DRAWING_PRESETS.highlighter.map((p) => ({ ...p })),
    activePen: 0,
    activeHighlighter: 0,
  };
}

export function inferColorFollowsTheme(color: unknown, flag: unknown): boolean {
  if (flag === false || flag === true) return flag;
  return knownDefaultInkColors.has(String(color ?? "").trim().toUpperCase());
}

function sanitizePresetList(value: unknown, defaults: readonly DrawingPreset[]): DrawingPreset[] {
  if (!Array.isArray(value) || value.length < 3) return defaults.map((p) => ({ ...p }));
  return defaults.map((fallback, i) => {
    const item: unknown = value[i];
    const record = typeof item === "object" && item !== null ? (item as Record<string, unknown>) : {};
    const color = record.color == null ? fallback.color : String(record.color);
    const n = Number(record.width);
    const width = Math.max(1, n === 0 || Number.isNaN(n) ? fallback.width : n);
    return { color, width, colorFollowsTheme: inferColorFollowsTheme(color, record.colorFollowsTheme) };
  });
}

function sanitizePresetIndex(value: unknown): number {
  const n = Number(value);
  return n === 1 || n === 2 ? n : 0;
}

export function loadDrawingPresets(): DrawingPresets {
  try {
    const store = pageStorage();
    migrateStorageKey(DRAWING_PRESETS_KEY, store);
    const text = store?.getItem(DRAWING_PRESETS_KEY);
    if (!text) return defaultPresets();
    const parsed: unknown = JSON.parse(text);
    if (typeof parsed !== "object" || parsed === null || Array.isArray(parsed)) return defaultPresets();
    const record = parsed as Record<string, unknown>;
    return {
      pen: sanitizePresetList(record.pen, DEFAULT_DRAWING_PRESETS.pen),
      highlighter: sanitizePresetList(record.highlighter, DEFAULT_DRAWING_PRESETS.highlighter),
      activePen: sanitizePresetIndex(record.activePen),
      activeHighlighter: sanitizePresetIndex(record.activeHighlighter),
    };
  } catch {
    return defaultPresets();
  }
}

export function saveDrawingPresets(presets: DrawingPresets): void {
  try {
    pageStorage()?.setItem(DRAWING_PRESETS_KEY, JSON.stringify(presets));
  } catch {
    // The presets hold for this page; they are simply not remembered.
  }
}

export function resolveDrawingPresetColors(presets: DrawingPresets, palette: ContentPalette): DrawingPresets {
  const resolve = (list: DrawingPreset[], colors: readonly string[]) =>
    list.map((p, i) => ({ ...p, color: colors[i] ?? p.color }));
  return {
    ...presets,
    pen: resolve(presets.pen, palette.pen),
    highlighter: resolve(presets.highlighter, palette.highlighter),
  };
}

export function inkBrushFromPresets(presets: DrawingPresets, kind: InkKind): { stroke: string; strokeWidth: number; opacity: number } {
  const preset = kind === "pen" ? presets.pen[presets.activePen] : presets.highlighter[presets.activeHighlighter];
  return { stroke: preset.color, strokeWidth: preset.width, opacity: kind === "highlighter" ? 0.4 : 1 };
}

/** The theme's ink colours with the ones the user fixed put in their place. */
export function snapshotContentForLock(theme: ThemeName): ContentPalette {
  const content = PALETTES[theme].content;
  const presets = loadDrawingPresets();
  const fixed = (list: DrawingPreset[], colors: readonly string[]) =>
    colors.map((c, i) => (list[i]?.colorFollowsTheme === false ? list[i].color : c));
  return {
    ...content,
    pen: fixed(presets.pen, content.pen),
    highlighter: fixed(presets.highlighter, content.highlighter),
    stickySwatches: content.stickySwatches.map((s) => ({ ...s })),
  };
}
