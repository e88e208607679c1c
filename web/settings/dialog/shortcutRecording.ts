// Recording a new chord for a shortcut: what one key press does while a command records, which commands a chord
// would take away from, and which catalogue entries a filter leaves.

import {
  bindingFromEvent,
  findBindingConflicts,
  formatBindings,
  isFixedShortcut,
  type KeyPress,
  type Keymap,
  type ShortcutBinding,
} from "../shortcutBindings";
import { SHORTCUT_CATALOGUE, SHORTCUT_CATEGORIES, type ShortcutCategory, type ShortcutCommand } from "../shortcuts";
import { normalizeQuery } from "./settingsSearch";

export type RecordStep =
  | { kind: "stop" }
  | { kind: "unbind" }
  | { kind: "ignore" }
  | { kind: "apply"; binding: ShortcutBinding };

// A modifier pressed on its own is the start of a chord, never a chord itself.
const LONE_MODIFIERS = new Set(["control", "shift", "alt", "altgraph", "meta", "os", "super", "hyper"]);

export function recordStep(e: KeyPress, fixed: boolean): RecordStep {
  const key = e.key.toLowerCase();
  if (key === "escape") return { kind: "stop" };
  if (key === "backspace" || key === "delete") return fixed ? { kind: "stop" } : { kind: "unbind" };
  if (LONE_MODIFIERS.has(key)) return { kind: "ignore" };
  if (fixed) return { kind: "stop" };
  return { kind: "apply", binding: bindingFromEvent(e) };
}

/** The commands that would lose the chord; fixed commands keep theirs and are never asked to give it up. */
export function chordConflicts(id: string, binding: ShortcutBinding, keymap: Keymap): string[] {
  return findBindingConflicts(id, binding, keymap).filter((other) => !isFixedShortcut(other));
}

export interface ShortcutGroup {
  category: ShortcutCategory;
  entries: ShortcutCommand[];
}

/**
 * The catalogue entries a query leaves, grouped by category in the catalogue's category order; an entry matches
 * on its id, label, description or the text of its chords.
 */
export function filterShortcuts(
  query: string,
  keymap: Keymap,
  t: (key: string) => string,
  none: string,
): ShortcutGroup[] {
  const q = normalizeQuery(query);
  const matches = (c: ShortcutCommand) =>
    q === "" ||
    [c.id, t(`shortcut.${c.id}.label`), t(`shortcut.${c.id}.description`), formatBindings(keymap[c.id], none)].some((text) =>
      text.toLowerCase().includes(q),
    );
  return SHORTCUT_CATEGORIES.map((category) => ({
    category,
    entries: SHORTCUT_CATALOGUE.filter((c) => c.category === category && matches(c)),
  })).filter((group) => group.entries.length > 0);
}
