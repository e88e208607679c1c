// The one list of user commands. Shortcuts, menus, the context menu and toolbars all run an action from here by
// its catalogue id, so a command behaves the same from every surface.

import type { ShortcutId } from "../settings/shortcuts";

export interface Action {
  run(): void;
  /** Whether `run` would do something now: menus and toolbars grey the command out, shortcuts pass the key on. */
  enabled(): boolean;
}

export type ActionTable = Partial<Record<ShortcutId, Action>>;

export interface ActionRegistry {
  /** Adds the actions (replacing any of the same id) and returns a function that takes exactly these out again. */
  register(actions: ActionTable): () => void;
  get(id: ShortcutId): Action | undefined;
  /** False for an id nothing has registered. */
  enabled(id: ShortcutId): boolean;
  /** Runs the action when it is registered and enabled; true when it ran. */
  run(id: ShortcutId): boolean;
}

export function createActionRegistry(): ActionRegistry {
  const actions = new Map<ShortcutId, Action>();
  const get = (id: ShortcutId) => actions.get(id);
  return {
    register(table) {
      const added = Object.entries(table) as [ShortcutId, Action | undefined][];
      for (const [id, action] of added) if (action) actions.set(id, action);
      return () => {
        for (const [id, action] of added) if (action && actions.get(id) === action) actions.delete(id);
      };
    },
    get,
    enabled: (id) => get(id)?.enabled() ?? false,
    run(id) {
      const action = get(id);
      if (!action || !action.enabled()) return false;
      action.run();
      return true;
    },
  };
}
