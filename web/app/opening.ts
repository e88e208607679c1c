import { emptyScene } from "../board";
import type { BoardEditor, BoardMeta, Scene } from "../board";

/**
 * While a board opens the canvas shows an empty scene. If the open then fails, the previous board comes back
 * into the editor: the session still holds the previous board's path, and an empty scene paired with that path
 * would let the next save overwrite the file with an empty board.
 */
export interface OpeningGuard {
  begin(path: string): void;
  /** Called when the open ends, whether it succeeded or not. */
  end(): void;
  readonly openingPath: string | null;
}

interface Held {
  path: string;
  scene: Scene;
  meta: BoardMeta;
  undo: ReturnType<BoardEditor["snapshotUndoState"]>;
  selection: string[];
  placeholderSerial: number;
}

export function createOpeningGuard(editor: BoardEditor): OpeningGuard {
  let held: Held | null = null;
  return {
    get openingPath() {
      return held?.path ?? null;
    },
    begin(path: string) {
      // A second open while one runs keeps the board that was there before the first.
      const previous = held;
      const scene = previous ? previous.scene : editor.getScene();
      const meta = previous ? previous.meta : editor.getMeta();
      const undo = previous ? previous.undo : editor.snapshotUndoState();
      const selection = previous ? previous.selection : editor.getSelection();
      editor.load(emptyScene(), meta);
      held = { path, scene, meta, undo, selection, placeholderSerial: editor.loadSerial };
    },
    end() {
      const h = held;
      held = null;
      if (!h) return;
      // Anything loaded since the placeholder is the opened board (or another board the user chose): keep it.
      if (editor.loadSerial !== h.placeholderSerial) return;
      editor.load(h.scene, h.meta);
      editor.restoreUndoState(h.undo);
      editor.setSelection(h.selection);
    },
  };
}
