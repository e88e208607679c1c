import type { Tool, ToolContext, ToolPointer } from "./tool";

/**
 * The one way pointer input reaches the tools. Only one pointer drives a drag at a time; the others are
 * ignored until it ends. Whatever ends a drag unfinished — Escape, a cancelled or lost pointer, another tool
 * chosen — goes through `cancel`, so the tool in charge undoes its gesture exactly once.
 */
export interface PointerRouter {
  readonly tool: Tool;
  /** True while a pointer drives a drag. */
  readonly dragging: boolean;
  /** Chooses the tool for the next press; a drag of the previous tool is cancelled first. */
  setTool(tool: Tool): void;
  /** True when the press starts a drag: the caller then captures the pointer. */
  down(p: ToolPointer): boolean;
  move(p: ToolPointer): void;
  up(p: ToolPointer): void;
  /** Cancels the drag, or only the drag of `pointerId` when given (a pointercancel or lost capture). */
  cancel(pointerId?: number): void;
}

export function createPointerRouter(ctx: ToolContext, initial: Tool): PointerRouter {
  let tool = initial;
  let captured: number | null = null;
  const cancel = (pointerId?: number) => {
    if (captured === null || (pointerId !== undefined && pointerId !== captured)) return;
    captured = null;
    tool.cancel(ctx);
  };
  return {
    get tool() {
      return tool;
    },
    get dragging() {
      return captured !== null;
    },
    setTool(next) {
      if (next === tool) return;
      cancel();
      tool = next;
    },
    down(p) {
      if (captured !== null) return false;
      if (!tool.down(p, ctx)) return false;
      captured = p.pointerId;
      return true;
    },
    move(p) {
      if (p.pointerId === captured) tool.move(p, ctx);
    },
    up(p) {
      if (p.pointerId !== captured) return;
      captured = null;
      tool.up(p, ctx);
    },
    cancel,
  };
}
