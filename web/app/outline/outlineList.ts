// The outline's list arithmetic: which rows are rendered, where they sit, and how far to scroll to keep the
// selection in view.

export const OUTLINE_ROW_HEIGHT = 28;
export const OUTLINE_INDENT = 14;
export const OUTLINE_INSET = 8;
/** Rows rendered beyond the visible ones on each side, so a fast scroll shows no gap. */
export const OUTLINE_OVERSCAN = 10;
/** The list height assumed until the list area is measured. */
export const OUTLINE_DEFAULT_HEIGHT = 420;

export function rowIndentPx(depth: number): number {
  return OUTLINE_INSET + depth * OUTLINE_INDENT;
}

/** The rows to render: `first` up to `last` (exclusive). */
export function visibleRowRange(rowCount: number, scrollTop: number, listHeight: number): { first: number; last: number } {
  const first = Math.min(
    Math.max(0, rowCount - 1),
    Math.max(0, Math.floor(scrollTop / OUTLINE_ROW_HEIGHT) - OUTLINE_OVERSCAN),
  );
  const last = Math.min(rowCount, first + Math.ceil(listHeight / OUTLINE_ROW_HEIGHT) + 2 * OUTLINE_OVERSCAN);
  return { first, last };
}

/**
 * Where to scroll so the row at `index` shows: null while its centre lies in the middle third of the list,
 * else the offset putting the centre at one third (coming from above) or two thirds (from below).
 */
export function scrollToKeepRow(index: number, scrollTop: number, listHeight: number, rowCount: number): number | null {
  const centre = index * OUTLINE_ROW_HEIGHT + OUTLINE_ROW_HEIGHT / 2;
  const top = scrollTop + listHeight / 3;
  const bottom = scrollTop + (2 * listHeight) / 3;
  if (centre >= top && centre <= bottom) return null;
  const wanted = centre < top ? centre - listHeight / 3 : centre - (2 * listHeight) / 3;
  const max = Math.max(0, rowCount * OUTLINE_ROW_HEIGHT - listHeight);
  return Math.min(max, Math.max(0, wanted));
}

export const OUTLINE_SCROLL_MS = 180;

export function easeOutCubic(p: number): number {
  return 1 - (1 - p) ** 3;
}
