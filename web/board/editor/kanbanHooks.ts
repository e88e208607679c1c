import type { BoardNode, Scene } from "../types";
import type { EditorPort } from "./port";
import type { DraftTools } from "./recorder";

/**
 * The editor lays kanban boards out after load, undo and redo and cancels their size
 * animations first. The kanban module owns that behaviour and installs it here, which keeps
 * the import direction one-way (kanban → editor). Until it is installed, nothing happens.
 */
export interface KanbanHooks {
  /** Lays out every board and free list of a scene in place, without recording (load); true when there was one. */
  layoutScene(scene: Scene): boolean;
  /** Lays out every board and free list through an unrecorded commit (after undo/redo). */
  relayoutAll(editor: EditorPort): void;
  cancelAnimations(editor: EditorPort): void;
  /**
   * Inside the commit that changed these props of a node: lays out its board or list again when they alter its
   * measured size. `live` is the live node array, read only.
   */
  propsChanged(tools: Pick<DraftTools, "node">, live: readonly BoardNode[], id: string, keys: readonly string[]): void;
}

let hooks: KanbanHooks | null = null;

export function installKanbanHooks(next: KanbanHooks | null): void {
  hooks = next;
}

export function kanbanHooks(): KanbanHooks | null {
  return hooks;
}
