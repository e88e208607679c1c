// Where the selection toolbar floats: above the selection, kept inside the window and clear of an open sidebar.
// Kanban boards are tall and usually start near the top, so there the toolbar moves beside them instead.

import type { ScreenRect } from "../../canvas/overlays";

export interface PlacementInput {
  rect: ScreenRect;
  /** The toolbar's width; 0 before it has been measured. */
  width: number;
  windowWidth: number;
  windowHeight: number;
  leftInset: number;
  /** Whether a selected node is a kanban board or list. */
  kanban: boolean;
}

/** `left` is the toolbar's horizontal centre (the style sheet shifts it by half its width). */
export interface Placement {
  left: number;
  top: number;
}

export const TOOLBAR_MARGIN = 8;
const TOOLBAR_HEIGHT = 44;
const TOOLBAR_GAP = 44;
const DEFAULT_WIDTH = 320;

export function toolbarPlacement(input: PlacementInput): Placement {
  const { rect, windowWidth: vw, windowHeight: vh, leftInset } = input;
  const w = input.width > 0 ? input.width : DEFAULT_WIDTH;
  const m = TOOLBAR_MARGIN;
  const lo = leftInset + m + w / 2;
  const hi = vw - m - w / 2;
  // When the window is narrower than the toolbar the left limit wins, so it never slides under the sidebar.
  const clampCentre = (c: number) => Math.max(lo, Math.min(hi, c));
  const above = rect.y - (TOOLBAR_HEIGHT + TOOLBAR_GAP);
  if (input.kanban && above < m) {
    const top = Math.min(Math.max(rect.y, m), vh - 48);
    const fits = (c: number) => c + w / 2 <= vw - m && c - w / 2 >= leftInset + m;
    const right = rect.x + rect.w + 12 + w / 2;
    if (fits(right)) return { left: right, top };
    const left = rect.x - 12 - w / 2;
    if (fits(left)) return { left, top };
    return { left: clampCentre(rect.x + rect.w / 2), top: Math.min(rect.y + 52, vh - 48) };
  }
  return { left: clampCentre(rect.x + rect.w / 2), top: Math.max(above, TOOLBAR_HEIGHT) };
}
