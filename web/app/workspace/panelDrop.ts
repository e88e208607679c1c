// Drops from other programs reach the page as one host event with a window point in device pixels; a drop on the
// workspace panel opens a folder there and must not also land on the board below.

export const WORKSPACE_DROP_ATTR = "data-workspace-drop";

/** True when the point (device pixels) lies on a shown workspace panel, its borders included. */
export function isOverWorkspacePanel(x: number, y: number, pixelRatio: number, doc: Document = document): boolean {
  const ratio = pixelRatio > 0 ? pixelRatio : 1;
  const px = x / ratio;
  const py = y / ratio;
  for (const element of doc.querySelectorAll(`[${WORKSPACE_DROP_ATTR}]`)) {
    const r = element.getBoundingClientRect();
    if (r.width > 0 && r.height > 0 && px >= r.left && px <= r.right && py >= r.top && py <= r.bottom) return true;
  }
  return false;
}

/** Whether a drag from another program, as the host reports it, is a folder drag over a shown workspace panel. */
export function outsideDragOverPanel(
  drag: { phase: string; x: number; y: number; files: boolean },
  pixelRatio: number,
  doc: Document = document,
): boolean {
  return drag.phase === "over" && drag.files && isOverWorkspacePanel(drag.x, drag.y, pixelRatio, doc);
}

/** Whether a drop the host reports names anything at all; an empty one is the board's to report. */
export function carriesAnything(drop: { paths?: unknown; imagePaths?: unknown; urls?: unknown }): boolean {
  return [drop.paths, drop.imagePaths, drop.urls].some((list) => Array.isArray(list) && list.length > 0);
}
