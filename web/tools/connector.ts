// The connector tool: a drag from a point (or a node's border near it) to another draws a connector; ends
// near a node attach to it. Dragged from a node onto empty board it may create a node there to connect to.

import { connectorDragCreateNode, addConnector } from "../board/ops/connectors";
import { nearestAttach, type AttachPoint } from "../board/ops/connectorEnds";
import { type CreationDeps, gridPoint } from "./creation";
import { CLICK_RADIUS } from "./select";
import type { Tool, ToolPointer } from "./tool";

/** How near, in screen pixels, an end must come to a node's border to attach. */
export const CONNECTOR_SNAP_PX = 28;

export function createConnectorTool(deps: CreationDeps): Tool {
  const { editor, overlays } = deps;
  let start: (AttachPoint & { sx: number; sy: number }) | null = null;

  const attachAt = (x: number, y: number, skip: string | null) =>
    nearestAttach(editor.getScene().nodes, x, y, skip, CONNECTOR_SNAP_PX / Math.max(0.01, editor.getMeta().viewport.zoom));
  const endAt = (p: ToolPointer) => {
    const at = gridPoint(p, deps.gridStep(), p.ctrl || p.meta);
    return attachAt(at.x, at.y, start?.nodeId ?? null);
  };
  const show = (end: AttachPoint) => {
    if (!start) return;
    overlays.connectorPreview = { x1: start.x, y1: start.y, x2: end.x, y2: end.y, magnet: end.nodeId ? { x: end.x, y: end.y } : null };
    deps.repaint();
  };
  const clear = () => {
    start = null;
    overlays.connectorPreview = null;
    deps.repaint();
  };
  return {
    id: "connector",
    down(p) {
      if (p.button !== 0 && p.button !== 1) return false;
      start = { ...attachAt(p.x, p.y, null), sx: p.sx, sy: p.sy };
      show(start);
      return true;
    },
    move(p) {
      show(endAt(p));
    },
    up(p) {
      const from = start;
      if (!from) return;
      if (Math.hypot(p.sx - from.sx, p.sy - from.sy) < CLICK_RADIUS) return clear();
      const end = endAt(p);
      clear();
      const created = !end.nodeId && from.nodeId ? connectorDragCreateNode(editor, from.nodeId, from.x, from.y, end.x, end.y) : null;
      if (!created) addConnector(editor, from.x, from.y, end.x, end.y, from.nodeId, end.nodeId);
      deps.callbacks().onToolUsed?.("connector");
    },
    cancel: clear,
  };
}
