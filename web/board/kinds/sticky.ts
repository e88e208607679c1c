import { currentContentPalette, inferFillSlot, swatchSlot } from "../palette";
import type { StickyProps, StickySize } from "../types";
import { defaultSizeLimits, type KindModule, noAssets, RICH_TEXT_EDIT, TEXT_STYLE_ABSENT } from "./kind";
import { answerSizeLimits } from "./textStyle";

export const STICKY_SIZES: Record<StickySize, number> = { S: 140, M: 200, L: 280 };
export const DEFAULT_STICKY_SLOT = swatchSlot("Light Yellow");

export function isStickySize(v: unknown): v is StickySize {
  return v === "S" || v === "M" || v === "L";
}

/** The layout every new note is written with, and what a note without these fields reads as. */
const STICKY_LAYOUT = { stickySize: "M", fontSize: "auto", textAlign: "center", verticalAlign: "middle" } as const;

export const stickyKind: KindModule<"sticky"> = {
  type: "sticky",
  idPrefix: "sticky",
  rotatable: true,
  answerNote: "card",
  hasText: true,
  textEdit: () => RICH_TEXT_EDIT,
  kanban: null,
  toolbarSections: { text: "rich", appearance: { fill: true, border: false, opacity: true, media: false }, content: true, arrange: true, common: true },
  zBand: "node",
  assetIds: noAssets,
  absent: {
    text: "",
    ...STICKY_LAYOUT,
    tags: [],
    ideaAge: "new",
    opacity: 1,
    ...TEXT_STYLE_ABSENT,
  },
  sizeLimits: (node, w, h) => answerSizeLimits(node, w, h) ?? defaultSizeLimits(node, w, h),
};

/**
 * A new note's props. A given fill keeps its own colour: it gets a slot only when it is a
 * known swatch, so a custom colour is not overridden by the default swatch.
 */
export function newStickyProps(text: string, fill?: string, fillSlot?: string): StickyProps {
  const hasFill = typeof fill === "string" && fill.trim() !== "";
  const slot = fillSlot || (hasFill ? inferFillSlot("sticky", fill) : DEFAULT_STICKY_SLOT);
  const props: StickyProps = {
    text,
    fill: hasFill ? fill : currentContentPalette().stickyDefault,
    ...STICKY_LAYOUT,
    tags: [],
  };
  if (slot) props.fillSlot = slot;
  return props;
}
