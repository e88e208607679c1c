// The canvas's view of content colours, from the board's palette module.

import { contentPaletteSerial, currentTextColor } from "../board/palette";

export { contrastTextColor, isDefaultTextColor, relativeLuminance, resolveColor, resolveTextColor } from "../board/palette";

export const paletteRevision = () => contentPaletteSerial();
export const themeTextColor = currentTextColor;
