// Several new nodes side by side instead of on top of each other: a near-square grid whose cells fit their
// widest and highest items.

import type { EditorPort } from "../editor/port";
import type { Point } from "../types";
import { moveNodes } from "./selection";

export interface GridItemSize {
  width: number;
  height: number;
}

export type GridAnchor = "center" | "topLeft";

/**
 * Top-left corners for items of these sizes in ⌈√n⌉ columns, each centred in its cell; the grid's corner sits on
 * (x, y) for "topLeft", its middle for "center".
 */
export function layoutGrid(sizes: readonly GridItemSize[], x: number, y: number, gap = 16, anchor: GridAnchor = "center"): Point[] {
  const n = sizes.length;
  if (n === 0) return [];
  const columns = n <= 1 ? 1 : Math.ceil(Math.sqrt(n));
  const rows = Math.ceil(n / columns);
  const colWidth = new Array<number>(columns).fill(0);
  const rowHeight = new Array<number>(rows).fill(0);
  sizes.forEach((s, i) => {
    colWidth[i % columns] = Math.max(colWidth[i % columns], s.width);
    rowHeight[Math.floor(i / columns)] = Math.max(rowHeight[Math.floor(i / columns)], s.height);
  });
  const offsets = (lengths: number[]) => lengths.map((_, i) => lengths.slice(0, i).reduce((a, b) => a + b + gap, 0));
  const colLeft = offsets(colWidth);
  const rowTop = offsets(rowHeight);
  const gridW = colWidth.reduce((a, b) => a + b, 0) + gap * (columns - 1);
  const gridH = rowHeight.reduce((a, b) => a + b, 0) + gap * (rows - 1);
  const left = anchor === "topLeft" ? x : x - gridW / 2;
  const top = anchor === "topLeft" ? y : y - gridH / 2;
  return sizes.map((s, i) => {
    const c = i % columns;
    const r = Math.floor(i / columns);
    return { x: left + colLeft[c] + (colWidth[c] - s.width) / 2, y: top + rowTop[r] + (rowHeight[r] - s.height) / 2 };
  });
}

/** Moves a node's top-left corner to (x, y), taking its contents along; connectors are not placed this way. */
export function moveNodeTo(editor: EditorPort, id: string, x: number, y: number): void {
  const node = editor.getNode(id);
  if (!node || node.type === "connector") return;
  moveNodes(editor, [id], x - node.x, y - node.y);
}

/** Lays the nodes out by `layoutGrid` on their current sizes and moves each into its cell. */
export function arrangeInGrid(editor: EditorPort, ids: readonly string[], at: Point, anchor: GridAnchor, gap = 16): void {
  const nodes = ids.map((id) => editor.getNode(id)).filter((n) => n !== undefined);
  const cells = layoutGrid(nodes, at.x, at.y, gap, anchor);
  nodes.forEach((n, i) => moveNodeTo(editor, n.id, cells[i].x, cells[i].y));
}
