// Scroll-bar geometry of text-bearing nodes, in node coordinates. Pure.

export interface ScrollBarMetrics {
  x: number;
  y: number;
  trackH: number;
  overflow: number;
  scrollY: number;
  /** The shortest the thumb gets (18 when absent). */
  minThumb?: number;
}

export const SCROLL_BAR_WIDTH = 7;

export function thumbHeight(m: ScrollBarMetrics): number {
  const T = m.trackH;
  return Math.max(m.minThumb ?? 18, (T * T) / (T + m.overflow));
}

export function thumbTop(m: ScrollBarMetrics): number {
  const travel = m.trackH - thumbHeight(m);
  return m.y + (m.overflow > 0 ? (m.scrollY / m.overflow) * travel : 0);
}

/** "thumb" or "track" for a local point on the bar (2 units of slack on either side), else null. */
export function scrollBarHit(m: ScrollBarMetrics, lx: number, ly: number): "thumb" | "track" | null {
  if (lx < m.x - 2 || lx > m.x + SCROLL_BAR_WIDTH + 2) return null;
  if (ly < m.y || ly > m.y + m.trackH) return null;
  const top = thumbTop(m);
  return ly >= top && ly <= top + thumbHeight(m) ? "thumb" : "track";
}

/** Scroll offset for a thumb dragged to local y with the given grab offset. */
export function scrollFromThumbDrag(m: ScrollBarMetrics, ly: number, grabOffset: number): number {
  const travel = m.trackH - thumbHeight(m);
  if (travel <= 0) return 0;
  const pos = Math.min(travel, Math.max(0, ly - m.y - grabOffset));
  return (pos / travel) * m.overflow;
}

/** A bar at this place for text overflowing by `overflow`, scrolled within it; null while the text (nearly) fits. */
export function scrollMetrics(place: { x: number; y: number; trackH: number }, overflow: number, scrollY: number): ScrollBarMetrics | null {
  if (overflow <= 0.5) return null;
  return { ...place, overflow, scrollY: Math.min(Math.max(0, scrollY), overflow) };
}

/** Bar placement by kind; code blocks place their own. */
export function scrollBarPlace(kind: "card" | "answer" | "sticky" | "text", w: number, h: number, header = 0): { x: number; y: number; trackH: number } {
  switch (kind) {
    case "card":
      return { x: w - 9, y: header + 4, trackH: Math.max(1, h - header - 8) };
    case "answer":
      return { x: w - 10, y: 106, trackH: Math.max(1, h - 108) };
    case "sticky":
      return { x: w - 10, y: 4, trackH: Math.max(1, h - 8) };
    case "text":
      return { x: w - 8, y: 2, trackH: Math.max(1, h - 4) };
  }
}
