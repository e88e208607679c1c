import { invoke, isDesktopShell } from "../../shell/bridge";
import { startDragging } from "../../shell/window";

export interface WindowDragDeps {
  inShell: () => boolean;
  beginNative: () => Promise<unknown>;
  startDragging: () => Promise<unknown>;
}

const SHELL_DEPS: WindowDragDeps = {
  inShell: isDesktopShell,
  beginNative: () => invoke("begin_window_drag"),
  startDragging,
};

/**
 * A right-button drag on the canvas moves the window: the host's own move loop when it starts, the window's
 * plain drag when that fails. Only the first report of a drag acts; outside the desktop program nothing does.
 */
export async function rightDragWindow(first: boolean, deps: WindowDragDeps = SHELL_DEPS): Promise<void> {
  if (!first || !deps.inShell()) return;
  try {
    await deps.beginNative();
  } catch (err) {
    console.warn("right-drag window: native loop failed:", err);
    await deps.startDragging().catch(() => {});
  }
}
