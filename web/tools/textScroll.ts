// Scrolling the overflowing text of a note: by the wheel, or by pressing and dragging its scroll bar. The offsets
// live with the renderer, which lays the node out again for each new one.

import type { BoardNode } from "../board";
import { type ScrollBarMetrics, scrollBarHit, scrollFromThumbDrag, thumbHeight, thumbTop } from "../canvas/scrollBars";

/** The text scroll of shown nodes, as the renderer lays them out. */
export interface TextScroll {
  /** How far the node's text overflows its box; 0 when it fits or is not shown. */
  overflow(id: string): number;
  offset(id: string): number;
  /** Sets the offset and lays the node out again at once. */
  set(id: string, offset: number): void;
  /** The node's scroll bar as shown now, in node units; null when it shows none. */
  bar(id: string): ScrollBarMetrics | null;
  /** Opens (id) or ends (null) a scroll interaction: the bar stays shown, then lingers after the end. */
  interact(id: string | null): void;
}

/** Kinds whose overflowing text the wheel scrolls (a code block only while selected). */
const WHEEL_KINDS = new Set(["sticky", "text", "kanbanCard"]);
/** Kinds whose scroll bar can be grabbed. */
const BAR_KINDS = new Set(["sticky", "text", "kanbanCard", "code"]);

/**
 * A wheel step over `node`: scrolls its overflowing text by half the delta. False when the node has nothing to
 * scroll, so that the wheel zooms instead.
 */
export function wheelScroll(scroll: TextScroll, node: BoardNode, selected: boolean, deltaY: number): boolean {
  if (!WHEEL_KINDS.has(node.type) && !(node.type === "code" && selected)) return false;
  const over = scroll.overflow(node.id);
  if (over <= 0) return false;
  const next = Math.min(over, Math.max(0, scroll.offset(node.id) + 0.5 * deltaY));
  if (next !== scroll.offset(node.id)) {
    scroll.set(node.id, next);
    scroll.interact(node.id);
    scroll.interact(null);
  }
  return true;
}

/** A drag of a scroll bar's thumb: the grab offset is kept from the thumb's top to the pointer. */
export interface BarDrag {
  nodeId: string;
  grab: number;
}

/**
 * A press at world point (x, y) on `node`'s scroll bar, taken relative to the node's top-left corner as it is
 * stored (a turned node's rotation is not undone). On the track the thumb first jumps to centre under the
 * pointer. Null when the press misses the bar.
 */
export function pressBar(scroll: TextScroll, node: BoardNode, x: number, y: number): BarDrag | null {
  if (node.locked || !BAR_KINDS.has(node.type)) return null;
  const bar = scroll.bar(node.id);
  if (!bar) return null;
  const lx = x - node.x;
  const ly = y - node.y;
  const hit = scrollBarHit(bar, lx, ly);
  if (!hit) return null;
  scroll.interact(node.id);
  if (hit === "thumb") return { nodeId: node.id, grab: ly - thumbTop(bar) };
  const grab = thumbHeight(bar) / 2;
  scroll.set(node.id, scrollFromThumbDrag(bar, ly, grab));
  return { nodeId: node.id, grab };
}

/** The thumb follows the pointer's world y. */
export function dragBar(scroll: TextScroll, drag: BarDrag, node: BoardNode | undefined, y: number): void {
  const bar = node ? scroll.bar(drag.nodeId) : null;
  if (!node || !bar) return;
  const next = scrollFromThumbDrag(bar, y - node.y, drag.grab);
  if (next !== scroll.offset(drag.nodeId)) scroll.set(drag.nodeId, next);
}
