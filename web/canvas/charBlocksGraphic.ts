import { Graphics } from "pixi.js";
import { type CharBlockOptions, layoutCharBlocks } from "./charBlocks";

/** The character blocks of a text as one graphic. */
export function drawCharBlocks(text: string, options: CharBlockOptions): Graphics {
  const g = new Graphics();
  g.label = "nookpane-char-blocks";
  const { rects, alpha } = layoutCharBlocks(text, options);
  for (const r of rects) g.rect(r.x, r.y, r.w, r.h);
  if (rects.length > 0) g.fill({ color: options.color, alpha });
  return g;
}
