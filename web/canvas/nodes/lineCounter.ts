// Line counting with PixiJS's own text measurement, so kanban layout matches the drawn text.

import { CanvasTextMetrics, TextStyle } from "pixi.js";
import { fontStack } from "./textObjects";

import { type LineFont, setTextLineCounter } from "../../board/textLines";

export function countTextLinesPixi(text: string, width: number, font: Partial<LineFont> = {}): number {
  if (!text) return 1;
  const style = new TextStyle({
    fontFamily: fontStack(font.fontFamily),
    fontSize: typeof font.fontSize === "number" ? font.fontSize : 13,
    fontWeight: font.bold ? "700" : "400",
    wordWrap: true,
    wordWrapWidth: Math.max(8, width),
    breakWords: true,
  });
  try {
    return Math.max(1, CanvasTextMetrics.measureText(text, style).lines.length);
  } catch {
    // No 2D canvas (tests without a DOM): fall back to counting line feeds.
    return Math.max(1, text.split("\n").length);
  }
}

/** Installs the measuring counter into the board model once, when the canvas code loads. */
export function installTextLineCounter(): void {
  if (typeof document === "undefined") return;
  setTextLineCounter((text, width, font) => countTextLinesPixi(text, width, font));
}
