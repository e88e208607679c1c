// The automatic size of a text node: its editor's content measured unwrapped up to a limit, rounded up to the
// board's grid so that the box grows in whole cells.

export const FIT_MAX_WIDTH = 480;
export const FIT_MIN_WIDTH = 192;
export const FIT_MIN_HEIGHT = 32;
const CELL = 32;

const cells = (v: number) => Math.max(CELL, Math.ceil(v / CELL) * CELL);

/** The size for content of the given natural width and height, in world units. */
export function fitSize(width: number, height: number): { width: number; height: number } {
  return {
    width: Math.min(FIT_MAX_WIDTH, Math.max(FIT_MIN_WIDTH, cells(Math.ceil(width) + 2))),
    height: Math.max(FIT_MIN_HEIGHT, cells(Math.ceil(height) + 2)),
  };
}

/**
 * Measures the editor element at its content's width (at most the limit) and natural height. Its layout box is in
 * world units (the element is scaled by a transform, which neither measure sees); its own sizes are put back.
 */
export function fitText(el: HTMLElement): { width: number; height: number } {
  const { width, height, maxWidth } = el.style;
  el.style.width = "max-content";
  el.style.maxWidth = `${FIT_MAX_WIDTH}px`;
  el.style.height = "auto";
  const measured = { w: el.offsetWidth, h: el.scrollHeight };
  el.style.width = width;
  el.style.height = height;
  el.style.maxWidth = maxWidth;
  return fitSize(measured.w, measured.h);
}
