import type { Tool } from "./tool";

/** The hand tool: a drag pans the view by the pointer's movement in host pixels. */
export function createHandTool(): Tool {
  let last: { sx: number; sy: number } | null = null;
  return {
    id: "hand",
    down(p) {
      last = { sx: p.sx, sy: p.sy };
      return true;
    },
    move(p, { editor }) {
      if (!last) return;
      const v = editor.getMeta().viewport;
      editor.setViewport({ x: v.x + p.sx - last.sx, y: v.y + p.sy - last.sy, zoom: v.zoom });
      last = { sx: p.sx, sy: p.sy };
    },
    up() {
      last = null;
    },
    cancel() {
      last = null;
    },
  };
}
