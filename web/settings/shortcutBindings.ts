// Key chords of the shortcut catalogue: the defaults, how a key press matches a chord, how a chord is shown, and how
// the user's overrides are laid over the defaults.

import { SHORTCUT_CATALOGUE, type ShortcutId } from "./shortcuts";

export interface ShortcutBinding {
  /** The key value of the keyboard event, lower-cased ("s", "=", "pageup", "arrowleft"). */
  key: string;
  /** The primary modifier: Ctrl, or Super/Cmd. Either key held satisfies it. */
  ctrl?: boolean;
  shift?: boolean;
  alt?: boolean;
  meta?: boolean;
}

export type ShortcutBindings = ShortcutBinding | ShortcutBinding[];
export type Keymap = Partial<Record<string, ShortcutBindings>>;
/** What the user changed: null unbinds a command, a missing entry keeps its default. */
export type KeymapOverrides = Partial<Record<string, ShortcutBindings | null | undefined>>;

/** The part of a keyboard event the matching reads. */
export interface KeyPress {
  key: string;
  ctrlKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
  metaKey: boolean;
}

const plain = (key: string): ShortcutBinding => ({ key });
const ctrl = (key: string, shift = false): ShortcutBinding => (shift ? { key, ctrl: true, shift: true } : { key, ctrl: true });

export const DEFAULT_KEYMAP: Readonly<Record<ShortcutId, ShortcutBindings>> = {
  "file.save": ctrl("s"),
  "file.saveAs": ctrl("s", true),
  "edit.undo": ctrl("z"),
  "edit.redo": ctrl("z", true),
  "edit.delete": [plain("delete"), plain("backspace")],
  "edit.cut": ctrl("x"),
  "edit.copy": ctrl("c"),
  "edit.paste": ctrl("v"),
  "edit.duplicate": ctrl("d"),
  "selection.selectAll": ctrl("a"),
  "selection.escape": plain("escape"),
  "selection.edit": plain("enter"),
  "selection.focus": plain("f"),
  "arrange.group": ctrl("g"),
  "arrange.ungroup": ctrl("g", true),
  "arrange.lock": plain("l"),
  "arrange.pack": ctrl("p", true),
  "arrange.bringToFront": plain("pageup"),
  "arrange.bringForward": { key: "pageup", shift: true },
  "arrange.sendToBack": plain("pagedown"),
  "arrange.sendBackward": { key: "pagedown", shift: true },
  "arrange.copyAsNookpane": ctrl("c", true),
  "view.zoomIn": [ctrl("="), ctrl("+")],
  "view.zoomOut": ctrl("-"),
  "view.zoomReset": ctrl("0"),
  "view.nudgeLeft": [],
  "view.nudgeRight": [],
  "view.nudgeUp": [],
  "view.nudgeDown": [],
  "view.nudgeLargeLeft": [],
  "view.nudgeLargeRight": [],
  "view.nudgeLargeUp": [],
  "view.nudgeLargeDown": [],
  "view.arrangeAlignLeft": ctrl("arrowleft"),
  "view.arrangeAlignRight": ctrl("arrowright"),
  "view.arrangeAlignTop": ctrl("arrowup"),
  "view.arrangeAlignBottom": ctrl("arrowdown"),
  "tool.select": plain("v"),
  "tool.hand": plain("h"),
  "tool.sticky": plain("n"),
  "tool.text": plain("t"),
  "tool.frame": [],
  "tool.connector": plain("l"),
  "tool.shapeRect": plain("r"),
  "tool.shapeEllipse": plain("o"),
  "tool.shapesMenu": plain("s"),
  "tool.pen": plain("p"),
  "tool.eraser": plain("e"),
  "tool.image": plain("i"),
  "tool.video": { key: "i", shift: true },
  "tool.altTempInk": [],
};

export const FIXED_SHORTCUTS: ReadonlySet<string> = new Set(SHORTCUT_CATALOGUE.filter((c) => c.fixed).map((c) => c.id));

export function isFixedShortcut(id: string): boolean {
  return FIXED_SHORTCUTS.has(id);
}

export function normalizeKey(key: string): string {
  return key.toLowerCase();
}

const hasPrimaryModifier = (b: ShortcutBinding) => !!(b.ctrl || b.meta);

/**
 * The chord of a key press. Ctrl and Super both record as the primary modifier: they match the same presses, so
 * they must also compare equal, or a conflict between Ctrl+K and Super+K would go unnoticed.
 */
export function bindingFromEvent(e: KeyPress): ShortcutBinding {
  const binding: ShortcutBinding = { key: normalizeKey(e.key) };
  if (e.ctrlKey || e.metaKey) binding.ctrl = true;
  if (e.shiftKey) binding.shift = true;
  if (e.altKey) binding.alt = true;
  return binding;
}

export function eventMatchesBinding(e: KeyPress, b: ShortcutBinding): boolean {
  if (typeof b?.key !== "string" || normalizeKey(e.key) !== normalizeKey(b.key)) return false;
  if (e.shiftKey !== !!b.shift || e.altKey !== !!b.alt) return false;
  return (e.ctrlKey || e.metaKey) === hasPrimaryModifier(b);
}

export function toBindingList(bindings: ShortcutBindings | null | undefined): ShortcutBinding[] {
  if (bindings == null) return [];
  return Array.isArray(bindings) ? bindings : [bindings];
}

export function eventMatchesAny(e: KeyPress, bindings: ShortcutBindings | null | undefined): boolean {
  return toBindingList(bindings).some((b) => eventMatchesBinding(e, b));
}

const KEY_LABELS: Readonly<Record<string, string>> = {
  arrowleft: "←",
  arrowright: "→",
  arrowup: "↑",
  arrowdown: "↓",
  escape: "Esc",
  enter: "Enter",
  delete: "Delete",
  backspace: "Backspace",
  pageup: "Page Up",
  pagedown: "Page Down",
};

export function formatKeyLabel(key: string): string {
  const k = normalizeKey(key);
  return KEY_LABELS[k] ?? ([...k].length === 1 ? k.toUpperCase() : k);
}

export function formatBinding(b: ShortcutBinding): string {
  const parts: string[] = [];
  if (hasPrimaryModifier(b)) parts.push("Ctrl");
  if (b.alt) parts.push("Alt");
  if (b.shift) parts.push("Shift");
  parts.push(formatKeyLabel(b.key));
  return parts.join("+");
}

/** The text menus and the settings show for a command's bindings; `none` when it has none. */
export function formatBindings(bindings: ShortcutBindings | null | undefined, none: string): string {
  const list = toBindingList(bindings);
  return list.length ? list.map(formatBinding).join(" / ") : none;
}

/** Ctrl and Super count as one modifier here, as they do when a press is matched. */
export function bindingsEqual(a: ShortcutBinding, b: ShortcutBinding): boolean {
  return (
    normalizeKey(a.key) === normalizeKey(b.key) &&
    hasPrimaryModifier(a) === hasPrimaryModifier(b) &&
    !!a.shift === !!b.shift &&
    !!a.alt === !!b.alt
  );
}

export function findBindingConflicts(id: string, binding: ShortcutBinding, keymap: Keymap): string[] {
  const found: string[] = [];
  for (const [other, bindings] of Object.entries(keymap)) {
    if (other === id || found.includes(other)) continue;
    if (toBindingList(bindings).some((b) => bindingsEqual(b, binding))) found.push(other);
  }
  return found;
}

export function mergeKeymap(defaults: Keymap, overrides: KeymapOverrides): Keymap {
  const merged: Keymap = { ...defaults };
  for (const [id, value] of Object.entries(overrides)) {
    if (value === undefined) continue;
    if (value === null) delete merged[id];
    else merged[id] = value;
  }
  return merged;
}

function isPlainF(bindings: ShortcutBindings | null | undefined): boolean {
  const list = toBindingList(bindings);
  if (list.length !== 1) return false;
  const [b] = list;
  return typeof b?.key === "string" && normalizeKey(b.key) === "f" && !b.ctrl && !b.shift && !b.alt && !b.meta;
}

/** Earlier versions bound the frame tool to F; F now focuses the selection, unless the user moved that away. */
export function migrateFrameBinding(overrides: KeymapOverrides): KeymapOverrides {
  const focus = overrides["selection.focus"];
  if (!isPlainF(overrides["tool.frame"]) || (focus !== undefined && !isPlainF(focus))) return overrides;
  const { ["tool.frame"]: _dropped, ...rest } = overrides;
  return rest;
}
