import type { Scene } from "../types";
import type { EditorPort } from "./port";

/**
 * The editor lays kanban boards out after load, undo and redo and cancels their size
 * animations first. The kanban module owns that behaviour and installs it here, which keeps
 * the import direction one-way (kanban → editor). Until it is installed, nothing happens.
 */
export interface KanbanHooks {
  /** Lays out every board and free list of a scene in place, without recording (load). */
  layoutScene(scene: Scene): void;
  /** Lays out every board and free list through an unrecorded commit (after undo/redo). */
  relayoutAll(editor: EditorPort): void;
  cancelAnimations(editor: EditorPort): void;
}

let hooks: KanbanHooks | null = null;

export function installKanbanHooks(next: KanbanHooks | null): void {
  hooks = next;
}

export function kanbanHooks(): KanbanHooks | null {
  return hooks;
}
