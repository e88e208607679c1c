// What the context menu lists for a target: the empty canvas, or the node under the pointer and the selection.
// Entries that a registered command does the same for name its shortcut id, so the menu runs it from the action
// registry and shows its current keys; the rest name the shell or editor step they take.

import type { Background, BoardNode } from "../../board/types";
import { formatBindings, type Keymap } from "../../settings/shortcutBindings";
import type { ShortcutId } from "../../settings/shortcuts";

export interface ContextMenuState {
  /** Where the menu opens, in window client pixels. */
  x: number;
  y: number;
  nodeId?: string | null;
  /** The board point under the pointer, only when there is no node. */
  worldX?: number;
  worldY?: number;
}

/** Equal keys mean the same menu: a repeated right click at the same pixel keeps it open as it is. */
export function contextMenuKey(s: ContextMenuState): string {
  return `${Math.round(s.x)}:${Math.round(s.y)}:${s.nodeId ?? ""}`;
}

/** The menu's top-left corner, pulled into the window with an 8 px margin. */
export function placeContextMenu(
  s: { x: number; y: number },
  menu: { w: number; h: number },
  win: { w: number; h: number },
): { left: number; top: number } {
  const M = 8;
  return {
    left: Math.min(Math.max(M, s.x), Math.max(M, win.w - menu.w - M)),
    top: Math.min(Math.max(M, s.y), Math.max(M, win.h - menu.h - M)),
  };
}

export const BACKGROUND_CHOICES: ReadonlyArray<{ id: Background; label: string }> = [
  { id: "grid", label: "bg.grid" },
  { id: "dots", label: "bg.dots" },
  { id: "blank", label: "bg.blank" },
];

export const COPY_IMAGE_SCALES: readonly number[] = [0.25, 0.5, 1, 2];

export const ALIGN_DIRECTIONS = ["left", "center", "right", "top", "middle", "bottom"] as const;
export type AlignDirection = (typeof ALIGN_DIRECTIONS)[number];

/** What an entry does when chosen. */
export type ContextMenuRun =
  | { kind: "command"; id: ShortcutId }
  | { kind: "createKanban"; worldX: number; worldY: number }
  | { kind: "unlockAll" }
  | { kind: "background"; background: Background }
  | { kind: "openLocalPath"; nodeId: string }
  | { kind: "openNestedBoard"; nodeId: string }
  | { kind: "edit"; nodeId: string }
  | { kind: "toggleStar" }
  | { kind: "lock"; lock: boolean }
  | { kind: "createFrame" };

export type ContextMenuEntry =
  | {
      kind: "item";
      /** Message key of the label. */
      label: string;
      /** Text shown before the label ("✓ ", "★ ", "☆ "). */
      mark?: string;
      /** The shortcut text as shown, or a message key in `shortcutMessage`. */
      shortcut?: string;
      shortcutMessage?: string;
      run: ContextMenuRun;
    }
  | { kind: "separator" }
  | { kind: "copyImage" }
  | { kind: "align" };

export interface ContextMenuTarget {
  state: ContextMenuState;
  /** The node under `nodeId`, when it exists. */
  target: BoardNode | undefined;
  selection: readonly BoardNode[];
  starred: boolean;
  background: Background;
}

/** The keys bound to a command, " / " between several; the fixed text when there is no keymap or no binding. */
export function shortcutLabel(keymap: Keymap | null | undefined, id: ShortcutId, fixed: string): string {
  return keymap ? formatBindings(keymap[id], fixed) : fixed;
}

const SEPARATOR: ContextMenuEntry = { kind: "separator" };

export function isCanvasMenu(t: ContextMenuTarget): boolean {
  return !t.state.nodeId && t.selection.length === 0;
}

export function contextMenuEntries(t: ContextMenuTarget, keymap: Keymap | null | undefined): ContextMenuEntry[] {
  const command = (label: string, id: ShortcutId, fixed: string): ContextMenuEntry => ({
    kind: "item",
    label,
    shortcut: shortcutLabel(keymap, id, fixed),
    run: { kind: "command", id },
  });
  const plain = (label: string, run: ContextMenuRun, mark?: string): ContextMenuEntry =>
    mark === undefined ? { kind: "item", label, run } : { kind: "item", label, mark, run };
  const paste = command("ctx.paste", "edit.paste", "Ctrl+V");

  if (isCanvasMenu(t)) {
    const { worldX, worldY } = t.state;
    const out: ContextMenuEntry[] = [paste, command("ctx.selectAll", "selection.selectAll", "Ctrl+A")];
    if (typeof worldX === "number" && typeof worldY === "number") {
      out.push(plain("ctx.createKanban", { kind: "createKanban", worldX, worldY }));
    }
    out.push(SEPARATOR, command("ctx.undo", "edit.undo", "Ctrl+Z"), command("ctx.redo", "edit.redo", "Ctrl+Shift+Z"));
    out.push(SEPARATOR, plain("ctx.unlockAll", { kind: "unlockAll" }), SEPARATOR);
    for (const b of BACKGROUND_CHOICES) {
      out.push(plain(b.label, { kind: "background", background: b.id }, b.id === t.background ? "✓ " : undefined));
    }
    return out;
  }

  const target = t.target;
  const hasSelection = t.selection.length >= 1;
  const several = t.selection.length >= 2;
  const grouped = t.selection.some((n) => typeof n.groupId === "string" && n.groupId !== "");
  const locked = target?.locked === true;
  const out: ContextMenuEntry[] = [];
  if (target?.type === "fileLink") {
    out.push({ kind: "item", label: "ctx.openDefault", shortcutMessage: "ctx.dblClick", run: { kind: "openLocalPath", nodeId: target.id } });
  }
  if (target?.type === "nestedBoard") {
    out.push({ kind: "item", label: "ctx.openNested", shortcutMessage: "ctx.dblClick", run: { kind: "openNestedBoard", nodeId: target.id } });
  }
  if (target && !locked && target.type !== "fileLink" && target.type !== "nestedBoard") {
    out.push({ kind: "item", label: "ctx.edit", shortcut: shortcutLabel(keymap, "selection.edit", "Enter"), run: { kind: "edit", nodeId: target.id } });
  }
  out.push(command("ctx.cut", "edit.cut", "Ctrl+X"), command("ctx.copy", "edit.copy", "Ctrl+C"));
  if (hasSelection) {
    out.push(command("ctx.copyNookpane", "arrange.copyAsNookpane", "Ctrl+Shift+C"), { kind: "copyImage" });
    out.push(t.starred ? plain("sel.unstar", { kind: "toggleStar" }, "★ ") : plain("ctx.addMarker", { kind: "toggleStar" }, "☆ "));
  }
  out.push(paste, command("ctx.duplicate", "edit.duplicate", "Ctrl+D"), command("ctx.delete", "edit.delete", "Del"));
  out.push(SEPARATOR, {
    kind: "item",
    label: locked ? "ctx.unlock" : "ctx.lock",
    shortcut: shortcutLabel(keymap, "arrange.lock", "L"),
    run: { kind: "lock", lock: !locked },
  });
  out.push(SEPARATOR);
  out.push(plain("ctx.bringToFront", { kind: "command", id: "arrange.bringToFront" }));
  out.push(plain("ctx.bringForward", { kind: "command", id: "arrange.bringForward" }));
  out.push(plain("ctx.sendBackward", { kind: "command", id: "arrange.sendBackward" }));
  out.push(plain("ctx.sendToBack", { kind: "command", id: "arrange.sendToBack" }));
  const ungroup = command("ctx.ungroup", "arrange.ungroup", "Ctrl+Shift+G");
  if (several) {
    out.push(SEPARATOR, command("ctx.group", "arrange.group", "Ctrl+G"));
    if (grouped) out.push(ungroup);
    out.push({ kind: "align" });
  } else if (grouped) {
    out.push(ungroup);
  }
  out.push(SEPARATOR, plain("ctx.createFrame", { kind: "createFrame" }));
  if (hasSelection) out.push(command("ctx.pack", "arrange.pack", "Ctrl+Shift+P"));
  return out;
}
