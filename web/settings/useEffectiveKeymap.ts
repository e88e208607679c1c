import { useEffect, useState } from "react";
import { getEffectiveKeymap, subscribeKeymap } from "./keymapStore";
import type { Keymap } from "./shortcutBindings";

/** The keymap in force, following every change the keymap store makes. */
export function useEffectiveKeymap(): Keymap {
  const [keymap, setKeymap] = useState<Keymap>(getEffectiveKeymap);
  useEffect(() => subscribeKeymap(setKeymap), []);
  return keymap;
}
