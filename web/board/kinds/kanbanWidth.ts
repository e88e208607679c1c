/** Kanban widths come in whole cells of 32: 8, 10 or 12 cells. */
export const KANBAN_CELL = 32;
export const KANBAN_WIDTH_CELLS = [8, 10, 12] as const;

export function snapKanbanCells(width: number): number {
  const i = Math.round((width - 256) / 64);
  const clamped = Number.isFinite(i) ? Math.min(2, Math.max(0, i)) : 0;
  return KANBAN_WIDTH_CELLS[clamped];
}

export function snapKanbanWidth(width: number): number {
  return KANBAN_CELL * snapKanbanCells(width);
}
