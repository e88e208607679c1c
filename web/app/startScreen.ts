// The start screen's rules that do not need React: dates on the cards, the order of a workspace's boards and
// where the card menu opens.

import type { RecentWorkspace } from "../board/recent";
import type { WorkspaceEntry } from "../board/workspace";

export type { WorkspaceEntry };

export const CARD_MENU_WIDTH = 228;
export const CARD_MENU_HEIGHT = 92;
const MENU_MARGIN = 8;

/** Short month, day, hours and minutes in the user's locale; an invalid time gives "". */
export function formatStartDate(iso: string, locale?: string): string {
  const date = new Date(iso);
  if (!iso || Number.isNaN(date.getTime())) return "";
  try {
    return new Intl.DateTimeFormat(locale, { month: "short", day: "numeric", hour: "2-digit", minute: "2-digit" }).format(date);
  } catch {
    return "";
  }
}

const orderKey = (path: string) => path.replace(/\\/g, "/").toLowerCase();

/**
 * Boards opened most recently come first, in the order of `boards`; the rest follow, and ties go newest
 * modification first. Only ordering compares paths without case, so it cannot merge two files.
 */
export function orderWorkspaceEntries(entries: readonly WorkspaceEntry[], boards: readonly string[]): WorkspaceEntry[] {
  const rank = new Map<string, number>();
  boards.forEach((p, i) => {
    const key = orderKey(p);
    if (!rank.has(key)) rank.set(key, i);
  });
  const pos = (e: WorkspaceEntry) => rank.get(orderKey(e.path)) ?? Number.POSITIVE_INFINITY;
  return [...entries].sort((a, b) => {
    const ra = pos(a);
    const rb = pos(b);
    if (ra !== rb) return ra < rb ? -1 : 1;
    return b.modifiedMs - a.modifiedMs;
  });
}

/** The card menu's corner, pulled back so the whole menu stays inside the window. */
export function cardMenuPosition(x: number, y: number, viewWidth: number, viewHeight: number): { left: number; top: number } {
  return {
    left: Math.max(MENU_MARGIN, Math.min(x, viewWidth - CARD_MENU_WIDTH)),
    top: Math.max(MENU_MARGIN, Math.min(y, viewHeight - CARD_MENU_HEIGHT)),
  };
}

/** The sub-line of a workspace card: the board count when known and the date, without empty parts. */
export function workspaceCardSub(count: string | null, date: string): string {
  return [count ?? "", date].filter((s) => s !== "").join(" · ");
}

export type { RecentWorkspace };
