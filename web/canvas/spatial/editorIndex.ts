// Keeps the spatial index of an editor's board current as the board changes: bulk-loaded when a board
// loads, then updated from the ids of each recorded step. Changes that name no ids (live drag steps, undo,
// several steps at once) fall back to comparing every node's box.

import type { BoardEditor } from "../../board/editor/BoardEditor";
import { warmSpatialIndex, type SceneChange } from "./index";

/** Subscribe before the renderer, so that its searches find the index already current. */
export function trackSpatialIndex(editor: BoardEditor): () => void {
  let rev = -1;
  let load = -1;
  let mutation = editor.lastMutation;
  const sync = () => {
    const next = editor.sceneRev;
    if (next === rev && editor.loadSerial === load) return;
    const m = editor.lastMutation;
    const change: SceneChange | undefined =
      editor.loadSerial === load && next === rev + 1 && m && m !== mutation
        ? { fromRev: rev, ids: m.ids, nodeOf: (id) => editor.getNode(id) }
        : undefined;
    warmSpatialIndex(editor.getScene().nodes, next, change);
    rev = next;
    load = editor.loadSerial;
    mutation = m;
  };
  sync();
  return editor.subscribe(sync);
}
