// Key presses anywhere in the window become board commands: fixed keys first, then the keymap, each keymap command
// running its action from the registry. Also the two hold gestures: L held on a locked selection unlocks it, and
// Alt with a digit held stores the view in that slot.

import { viewSlotKeyAction } from "../board/model";
import type { MessageParams } from "../settings/messages";
import { eventMatchesAny, type Keymap, type KeyPress } from "../settings/shortcutBindings";
import type { ShortcutId } from "../settings/shortcuts";
import type { ActionRegistry } from "./registry";
import type { BoardEditor } from "../board";
import { lockSelection } from "../board/ops/selection";
import { editTargetOf, singleSelected } from "./shellActions";
import { isEditableTarget } from "../tools/editableTarget";

export const VIEW_SLOT_HOLD_MS = 650;
export const UNLOCK_HOLD_MS = 800;

export type ArrowDirection = "left" | "up" | "right" | "down";

/** The window-level callbacks that are not catalogue commands. */
export interface KeyboardHost {
  editor: BoardEditor;
  /** The node whose text is edited in place, if any: then only save, Escape and Tab are ours. */
  editingId: string | null;
  cancelEdit(): void;
  onToggleSidebar(): void;
  onFindText(): void;
  onArrowSwitch?(direction: ArrowDirection): void;
  onShowToast?(text: string): void;
  onViewSlotHold?(hold: { slot: string; startedAt: number } | null): void;
  onLockProgress?(shown: boolean): void;
  t(key: string, params?: MessageParams): string;
}

/** What a catalogue command does with the key when its action is not enabled now. */
type WhenIdle = "pass" | "prevent";

/** The keymap commands in the order they are tried; when two share a chord the earlier one acts. */
const KEYMAP_ORDER: readonly (readonly [ShortcutId, WhenIdle])[] = [
  ["selection.escape", "pass"],
  ["selection.edit", "pass"],
  ["selection.focus", "pass"],
  ["selection.selectAll", "prevent"],
  ["edit.duplicate", "prevent"],
  ["arrange.copyAsNookpane", "prevent"],
  ["edit.copy", "prevent"],
  ["edit.cut", "prevent"],
  ["edit.paste", "prevent"],
  ["arrange.ungroup", "prevent"],
  ["arrange.group", "prevent"],
  ["arrange.pack", "prevent"],
  ["arrange.lock", "pass"],
  ["arrange.bringForward", "prevent"],
  ["arrange.bringToFront", "prevent"],
  ["arrange.sendBackward", "prevent"],
  ["arrange.sendToBack", "prevent"],
  ["view.zoomIn", "prevent"],
  ["view.zoomOut", "prevent"],
  ["view.zoomReset", "prevent"],
  ["view.arrangeAlignLeft", "prevent"],
  ["view.arrangeAlignRight", "prevent"],
  ["view.arrangeAlignTop", "prevent"],
  ["view.arrangeAlignBottom", "prevent"],
  ["tool.select", "prevent"],
  ["tool.hand", "prevent"],
  ["tool.sticky", "prevent"],
  ["tool.text", "prevent"],
  ["tool.frame", "prevent"],
  ["tool.connector", "prevent"],
  ["tool.shapeRect", "prevent"],
  ["tool.shapeEllipse", "prevent"],
  ["tool.shapesMenu", "prevent"],
  ["tool.pen", "prevent"],
  ["tool.eraser", "prevent"],
  ["tool.image", "prevent"],
  ["tool.video", "prevent"],
];

export interface KeyEventLike extends KeyPress {
  code: string;
  repeat: boolean;
  target: EventTarget | null;
  preventDefault(): void;
}

export function matchesCommand(keymap: Keymap, id: string, e: KeyPress): boolean {
  const bindings = keymap[id];
  return bindings !== undefined && eventMatchesAny(e, bindings);
}

function closestMatch(target: EventTarget | null, selector: string): boolean {
  return typeof Element !== "undefined" && target instanceof Element && target.closest(selector) !== null;
}

/** A non-empty text selection inside the source-path menu, whose paths the user may copy. */
export function isSourceTextSelection(): boolean {
  const sel = typeof window !== "undefined" ? window.getSelection?.() : null;
  if (!sel || sel.isCollapsed || !sel.anchorNode) return false;
  const anchor = sel.anchorNode instanceof Element ? sel.anchorNode : sel.anchorNode.parentElement;
  return !!anchor?.closest(".nookpane-src-menu, .nookpane-src-text");
}

const ARROWS: Readonly<Record<string, ArrowDirection>> = {
  arrowleft: "left",
  arrowup: "up",
  arrowright: "right",
  arrowdown: "down",
};

export interface KeyboardDispatcher {
  keydown(e: KeyEventLike): void;
  keyup(e: { code: string; key: string }): void;
  blur(): void;
  /** Stops both holds without reporting them, as when the listeners are detached. */
  dispose(): void;
}

export function createKeyboardDispatcher(
  host: () => KeyboardHost,
  actions: ActionRegistry,
  keymap: () => Keymap,
): KeyboardDispatcher {
  let slotTimer: ReturnType<typeof setTimeout> | null = null;
  let pendingSlot: string | null = null;
  let unlockTimer: ReturnType<typeof setTimeout> | null = null;
  let progressShown = false;
  let unlockDone = false;

  const cancelSlotHold = (report: boolean) => {
    if (slotTimer) clearTimeout(slotTimer);
    slotTimer = null;
    const wasPending = pendingSlot !== null;
    pendingSlot = null;
    if (report && wasPending) host().onViewSlotHold?.(null);
  };
  const cancelUnlockHold = (report: boolean) => {
    if (unlockTimer) clearTimeout(unlockTimer);
    unlockTimer = null;
    if (report && progressShown) host().onLockProgress?.(false);
    progressShown = false;
  };

  const startSlotHold = (slot: string) => {
    cancelSlotHold(false);
    pendingSlot = slot;
    host().onViewSlotHold?.({ slot, startedAt: performance.now() });
    slotTimer = setTimeout(() => {
      slotTimer = null;
      if (pendingSlot !== slot) return;
      pendingSlot = null;
      const h = host();
      h.editor.rememberViewSlot(slot);
      h.onShowToast?.(h.t("viewSlot.marked", { slot }));
      h.onViewSlotHold?.(null);
    }, VIEW_SLOT_HOLD_MS);
  };

  const lockKey = (e: KeyEventLike) => {
    e.preventDefault();
    if (unlockDone) return;
    const { editor } = host();
    if (editor.getSelection().some((id) => !editor.getNode(id)?.locked)) {
      cancelUnlockHold(true);
      lockSelection(editor, true);
      return;
    }
    if (e.repeat || unlockTimer) return;
    progressShown = true;
    host().onLockProgress?.(true);
    unlockTimer = setTimeout(() => {
      unlockTimer = null;
      progressShown = false;
      unlockDone = true;
      const h = host();
      h.onLockProgress?.(false);
      lockSelection(h.editor, false);
    }, UNLOCK_HOLD_MS);
  };

  const keydown = (e: KeyEventLike) => {
    const h = host();
    const map = keymap();
    const primary = e.ctrlKey || e.metaKey;

    if (matchesCommand(map, "file.saveAs", e) || matchesCommand(map, "file.save", e)) {
      e.preventDefault();
      actions.run(matchesCommand(map, "file.saveAs", e) ? "file.saveAs" : "file.save");
      return;
    }
    if (h.editingId) {
      if (e.key === "Tab") e.preventDefault();
      else if (matchesCommand(map, "selection.escape", e)) {
        e.preventDefault();
        h.cancelEdit();
      }
      return;
    }
    if (isEditableTarget(e.target) || closestMatch(e.target, "[role='dialog'], .nookpane-settings, .nookpane-ctx-menu")) return;
    const key = e.key.toLowerCase();
    if (primary && key === "f" && !e.shiftKey && !e.altKey) {
      e.preventDefault();
      h.onFindText();
      return;
    }
    if (primary && (key === "c" || key === "x") && isSourceTextSelection()) return;
    if (e.key === "Tab" && !primary && !e.shiftKey && !e.altKey) {
      e.preventDefault();
      h.onToggleSidebar();
      return;
    }
    const arrow = ARROWS[key];
    if (arrow && !primary && !e.altKey && !closestMatch(e.target, ".nookpane-outline")) {
      e.preventDefault();
      h.onArrowSwitch?.(arrow);
      return;
    }
    const slot = viewSlotKeyAction(e, { editing: false, typing: false });
    if (slot.action === "remember") {
      e.preventDefault();
      startSlotHold(slot.slot);
      return;
    }
    if (slot.action === "recall") {
      if (h.editor.recallViewSlot(slot.slot)) {
        e.preventDefault();
        h.onShowToast?.(h.t("viewSlot.recalled", { slot: slot.slot }));
      }
      return;
    }

    for (const [id, whenIdle] of KEYMAP_ORDER) {
      if (!matchesCommand(map, id, e)) continue;
      if (id === "arrange.lock" && h.editor.getSelection().length > 0) {
        lockKey(e);
        return;
      }
      if (actions.enabled(id)) {
        // Enter on a node with nothing to open is still ours, but the page keeps its default.
        if (id !== "selection.edit" || editTargetOf(singleSelected(h.editor)?.type ?? "")) e.preventDefault();
        actions.run(id);
        return;
      }
      if (whenIdle === "prevent") {
        e.preventDefault();
        return;
      }
    }
  };

  return {
    keydown,
    keyup(e) {
      cancelUnlockHold(true);
      if (e.code === "KeyL" || e.key.toLowerCase() === "l") unlockDone = false;
      cancelSlotHold(true);
    },
    blur() {
      unlockDone = false;
      cancelUnlockHold(true);
      cancelSlotHold(true);
    },
    dispose() {
      cancelUnlockHold(false);
      cancelSlotHold(false);
    },
  };
}
