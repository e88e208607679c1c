// The top bar is the window's caption: a primary press on an empty stretch of it moves the window, a double click
// maximises or restores it. Outside the desktop shell it does nothing.

import { isDesktopShell } from "../../shell/bridge";
import { startDragging, toggleMaximize } from "../../shell/window";

/** Presses inside these are the control's own, never a caption gesture. */
export const CAPTION_EXCLUSION = "button, input, textarea, select, a, .nookpane-tab, .nookpane-nookpane-menu";

/** Runs a window request; a refusal is only logged, since the next resize event corrects what is shown. */
export function windowRequest(request: () => Promise<unknown>): void {
  request().catch((error: unknown) => console.warn("nookpane window:", error));
}

export interface CaptionPress {
  button: number;
  detail: number;
  target: EventTarget | null;
  preventDefault(): void;
}

export interface CaptionWindow {
  inShell(): boolean;
  startDragging(): Promise<unknown>;
  toggleMaximize(): Promise<unknown>;
}

const shellWindow: CaptionWindow = { inShell: isDesktopShell, startDragging, toggleMaximize };

export function onCaptionMouseDown(e: CaptionPress, win: CaptionWindow = shellWindow): void {
  if (e.button !== 0 || !win.inShell()) return;
  const node = e.target as Node | null;
  const element = node && node.nodeType !== 1 ? node.parentElement : (node as Element | null);
  if (!element || element.closest(CAPTION_EXCLUSION)) return;
  if (e.detail === 2) {
    e.preventDefault();
    windowRequest(() => win.toggleMaximize());
    return;
  }
  windowRequest(() => win.startDragging());
}
