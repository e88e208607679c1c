import { currentContentPalette } from "../palette";
import type { TextProps } from "../types";
import { atLeast, TEXT_STYLE_ABSENT, type KindModule } from "./kind";
import { answerSizeLimits, DEFAULT_TEXT_FONT_SIZE } from "./textStyle";

/** A text box's "auto" font size is drawn at this size. */
export const TEXT_AUTO_FONT_SIZE = 24;
export const TEXT_SIZE = { width: 192, height: 64 };

export const textKind: KindModule<"text"> = {
  type: "text",
  idPrefix: "text",
  rotatable: true,
  absent: { text: "", fontSize: TEXT_AUTO_FONT_SIZE, textAlign: "left", ...TEXT_STYLE_ABSENT },
  sizeLimits: (node, w, h) => answerSizeLimits(node, w, h) ?? atLeast(64, 32, w, h),
};

export function newTextProps(text: string): TextProps {
  return {
    text,
    fontSize: DEFAULT_TEXT_FONT_SIZE,
    color: currentContentPalette().text,
    colorSlot: "role:text",
  };
}
