import { finiteOr, worldToLocal } from "../geometry";
import { currentContentPalette } from "../palette";
import { breakBlockLines } from "../textLines";
import type { BoardNode, Rect, TextProps } from "../types";
import { atLeast, type EditableText, type KindModule, noAssets, RICH_TEXT_EDIT, TEXT_STYLE_ABSENT } from "./kind";
import { answerSizeLimits, DEFAULT_TEXT_FONT_SIZE, plainTextOf, runsOf } from "./textStyle";

/** A text box's "auto" font size is drawn at this size. */
export const TEXT_AUTO_FONT_SIZE = 24;
export const TEXT_SIZE = { width: 192, height: 64 };

/**
 * Where a text node's letters lie, in node coordinates, estimated with the character-block widths so that it
 * needs no font: a click beside the last word of a line misses the node.
 */
export function textInkBox(node: BoardNode): Rect {
  const fs = node.props.fontSize;
  const f = fs === "auto" ? TEXT_AUTO_FONT_SIZE : Math.max(4, typeof fs === "number" && Number.isFinite(fs) ? fs : 16);
  const w = finiteOr(node.width);
  const h = finiteOr(node.height);
  const text = plainTextOf(node);
  const W = Math.max(8, w - 8);
  const maxH = Math.max(8, h - 8);
  if (text === "") return { x: 4, y: 4, w: Math.min(24, W), h: Math.min(1.6 * f, maxH) };
  const lines = breakBlockLines(text, f, W);
  const widest = Math.max(...lines.map((l) => l.width));
  const align = node.props.textAlign;
  const slack = Math.max(0, W - widest);
  const x0 = align === "center" ? 4 + slack / 2 : align === "right" ? 4 + slack : 4;
  return { x: x0, y: 4, w: Math.min(Math.max(8, widest), W), h: Math.min(1.35 * f * lines.length, maxH) };
}

function hasBackground(node: BoardNode): boolean {
  const alpha = node.props.bgAlpha;
  if (typeof node.props.bgColor === "string" && node.props.bgColor && (typeof alpha === "number" ? alpha : 1) > 0) return true;
  return runsOf(node).some((r) => typeof r.bgColor === "string" && r.bgColor !== "");
}

/** A text node without a background is hit on its letters only (grown by 2), else on its rectangle. */
function textHits(node: BoardNode, x: number, y: number): boolean {
  const p = worldToLocal(node, x, y);
  if (hasBackground(node)) return p.x >= 0 && p.y >= 0 && p.x <= finiteOr(node.width) && p.y <= finiteOr(node.height);
  const b = textInkBox(node);
  return p.x >= b.x - 2 && p.y >= b.y - 2 && p.x <= b.x + b.w + 2 && p.y <= b.y + b.h + 2;
}

const TEXT_BOX_EDIT: EditableText = { ...RICH_TEXT_EDIT, freeText: true };

export const textKind: KindModule<"text"> = {
  type: "text",
  idPrefix: "text",
  rotatable: true,
  answerNote: "plain",
  hasText: true,
  textEdit: () => TEXT_BOX_EDIT,
  kanban: null,
  toolbarSections: { text: "rich", appearance: { fill: false, border: false, opacity: true, media: false }, content: true, arrange: true, common: true },
  zBand: "node",
  assetIds: noAssets,
  absent: { text: "", fontSize: TEXT_AUTO_FONT_SIZE, textAlign: "left", ...TEXT_STYLE_ABSENT },
  sizeLimits: (node, w, h) => answerSizeLimits(node, w, h) ?? atLeast(64, 32, w, h),
  hits: textHits,
};

export function newTextProps(text: string): TextProps {
  return {
    text,
    fontSize: DEFAULT_TEXT_FONT_SIZE,
    color: currentContentPalette().text,
    colorSlot: "role:text",
  };
}
