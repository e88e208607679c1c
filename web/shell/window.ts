// The window controls the page's own title bar uses. Sizes are physical pixels.

import { invoke } from "./bridge";

export interface PhysicalSize {
  width: number;
  height: number;
}

const call = async (command: string, args: Record<string, unknown> = {}): Promise<void> => {
  await invoke(`plugin:window|${command}`, args);
};

/** Lets the window manager move the window with the pressed primary button. */
export const startDragging = (): Promise<void> => call("start_dragging");
export const toggleMaximize = (): Promise<void> => call("toggle_maximize");
export const minimize = (): Promise<void> => call("minimize");
/** Asks to close, like the title bar's close button: the page's close-request listener decides. */
export const close = (): Promise<void> => call("close");
/** Closes at once; closing the last window ends the program. */
export const destroy = (): Promise<void> => call("destroy");
/** Rejects where the display cannot keep a window above the others (Wayland). */
export const setAlwaysOnTop = (value: boolean): Promise<void> => call("set_always_on_top", { value });

export const isMaximized = (): Promise<boolean> => invoke<boolean>("plugin:window|is_maximized");
export const innerSize = (): Promise<PhysicalSize> => invoke<PhysicalSize>("plugin:window|inner_size");
export const scaleFactor = (): Promise<number> => invoke<number>("plugin:window|scale_factor");
