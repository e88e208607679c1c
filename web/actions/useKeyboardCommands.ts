import { useEffect, useRef } from "react";
import { getEffectiveKeymap, subscribeKeymap } from "../settings/keymapStore";
import type { Keymap } from "../settings/shortcutBindings";
import { createKeyboardDispatcher, type KeyboardHost } from "./keyboard";
import type { ActionRegistry } from "./registry";
import { shellActions, type ShellCommandHost } from "./shellActions";

export type KeyboardCommandsHost = KeyboardHost & ShellCommandHost & { actions: ActionRegistry };

/**
 * Turns key presses anywhere in the window into the board shell's commands. The shell's actions are registered in
 * its action registry for as long as the shell is mounted, so its menus and toolbars run the same actions.
 */
export function useKeyboardCommands(host: KeyboardCommandsHost): void {
  const hostRef = useRef(host);
  hostRef.current = host;
  const keymapRef = useRef<Keymap | null>(null);
  keymapRef.current ??= getEffectiveKeymap();
  const { actions } = host;

  useEffect(() => actions.register(shellActions(() => hostRef.current)), [actions]);

  useEffect(() => {
    const stopKeymap = subscribeKeymap((keymap) => (keymapRef.current = keymap));
    const dispatcher = createKeyboardDispatcher(
      () => hostRef.current,
      actions,
      () => keymapRef.current ?? getEffectiveKeymap(),
    );
    const keydown = (e: KeyboardEvent) => dispatcher.keydown(e);
    const keyup = (e: KeyboardEvent) => dispatcher.keyup(e);
    const blur = () => dispatcher.blur();
    window.addEventListener("keydown", keydown);
    window.addEventListener("keyup", keyup);
    window.addEventListener("blur", blur);
    return () => {
      window.removeEventListener("keydown", keydown);
      window.removeEventListener("keyup", keyup);
      window.removeEventListener("blur", blur);
      dispatcher.dispose();
      stopKeymap();
    };
  }, [actions]);
}
