import { finiteOr, worldToLocal } from "../geometry";
import { currentContentPalette } from "../palette";
import type { BoardNode, Bounds, FrameProps } from "../types";
import { defaultSizeLimits, type HitTolerance, type KindModule, noAssets, TEXT_STYLE_ABSENT, TITLE_EDIT } from "./kind";

export interface FramePreset {
  id: string;
  title: string;
  width: number;
  height: number;
  label: { en: string; zh: string };
}

/** The first entry is what an unknown or missing preset id means. */
export const FRAME_PRESETS: readonly FramePreset[] = [
  { id: "custom", title: "Frame", width: 400, height: 300, label: { en: "Custom", zh: "自定义" } },
  { id: "a4", title: "A4", width: 794, height: 1123, label: { en: "A4", zh: "A4" } },
  { id: "letter", title: "Letter", width: 816, height: 1056, label: { en: "Letter", zh: "Letter" } },
  { id: "r16x9", title: "16:9", width: 1920, height: 1080, label: { en: "16:9", zh: "16:9" } },
  { id: "r4x3", title: "4:3", width: 1024, height: 768, label: { en: "4:3", zh: "4:3" } },
  { id: "r1x1", title: "1:1", width: 1024, height: 1024, label: { en: "1:1", zh: "1:1" } },
  { id: "mobile", title: "Mobile", width: 390, height: 844, label: { en: "Mobile", zh: "手机" } },
  { id: "tablet", title: "Tablet", width: 768, height: 1024, label: { en: "Tablet", zh: "平板" } },
  { id: "desktop", title: "Desktop", width: 1440, height: 900, label: { en: "Desktop", zh: "桌面" } },
];

export function framePreset(id: unknown): FramePreset {
  return FRAME_PRESETS.find((p) => p.id === id) ?? FRAME_PRESETS[0];
}

export function framePresetLabel(id: unknown, locale: string): string {
  const p = framePreset(id);
  return /^zh/i.test(locale ?? "") ? p.label.zh : p.label.en;
}

/**
 * Only a frame's border and title band take the pointer: its inside lets clicks through to what lies behind
 * it. The band above the frame reaches `t`, the border `a` on either side of each edge.
 */
export function frameHits(node: BoardNode, x: number, y: number, { a, t }: HitTolerance): boolean {
  const p = worldToLocal(node, x, y);
  const w = finiteOr(node.width);
  const h = finiteOr(node.height);
  if (p.x < -a || p.x > w + a || p.y < -t || p.y > h + a) return false;
  if (Math.abs(p.x) <= a || Math.abs(p.x - w) <= a || Math.abs(p.y) <= a || Math.abs(p.y - h) <= a) return true;
  return p.y < 0 && p.x >= -2 && p.x <= w + 2;
}

export const frameKind: KindModule<"frame"> = {
  type: "frame",
  idPrefix: "frame",
  rotatable: false,
  answerNote: null,
  hasText: false,
  textEdit: () => TITLE_EDIT,
  kanban: null,
  toolbarSections: { text: "plain", appearance: { fill: true, border: true, opacity: false, media: false }, content: true, arrange: true, common: true },
  zBand: "frame",
  assetIds: noAssets,
  absent: {
    title: "",
    fillAlpha: 0.5,
    preset: "custom",
    fontSize: 14,
    colorAlpha: 1,
    lockAspect: false,
    ...TEXT_STYLE_ABSENT,
  },
  sizeLimits: defaultSizeLimits,
  hits: frameHits,
  inMarquee: (node, r, boxMeets) => boxMeets && !marqueeWithin(node, r),
};

/** Whether a marquee lies wholly inside the frame: a drag across its inside selects what is on it, not it. */
function marqueeWithin(node: BoardNode, r: Bounds): boolean {
  const corners = [[r.minX, r.minY], [r.maxX, r.minY], [r.maxX, r.maxY], [r.minX, r.maxY]];
  return corners.every(([x, y]) => {
    const p = worldToLocal(node, x, y);
    return p.x > 1 && p.y > 1 && p.x < node.width - 1 && p.y < node.height - 1;
  });
}

export function newFrameProps(preset: FramePreset): FrameProps {
  const palette = currentContentPalette();
  return { title: preset.title, fill: palette.frameFill, fillSlot: "role:frameFill", preset: preset.id };
}
