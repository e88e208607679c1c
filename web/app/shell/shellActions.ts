import type { ActionTable } from "../../actions";
import type { BoardEditor } from "../../board";
import { selectionWorldBounds } from "../../board/ops/selection";
import { fitViewport } from "../../canvas/viewport";
import { FOCUS_MARGIN } from "./input";

export interface ShellActionDeps {
  editor: BoardEditor;
  /** The canvas host's current size. */
  viewSize: () => { w: number; h: number };
  setTool: (tool: string) => void;
}

/** The commands the board shell carries out itself, for the shortcuts, menus and toolbars to run. */
export function shellActions(deps: ShellActionDeps): ActionTable {
  const { editor } = deps;
  const hasSelection = () => editor.getSelection().length > 0;
  return {
    "selection.focus": {
      run: () => {
        const bounds = selectionWorldBounds(editor);
        if (!bounds) return;
        const { w, h } = deps.viewSize();
        editor.setViewport(fitViewport(bounds, w, h, FOCUS_MARGIN));
      },
      enabled: hasSelection,
    },
    "tool.select": { run: () => deps.setTool("select"), enabled: () => true },
    "tool.hand": { run: () => deps.setTool("hand"), enabled: () => true },
  };
}
