// Keeps the spatial index of an editor's board current as the board changes: bulk-loaded when a board
// loads, then updated from the ids the editor names as changed since the last sync (live drag steps, undo
// and several steps at once included). Only when it cannot name them (a load) is every node's box compared.

import type { BoardEditor } from "../../board/editor/BoardEditor";
import { warmSpatialIndex, type SceneChange } from "./index";

/** Subscribe before the renderer, so that its searches find the index already current. */
export function trackSpatialIndex(editor: BoardEditor): () => void {
  let rev = -1;
  let load = -1;
  const sync = () => {
    const next = editor.sceneRev;
    if (next === rev && editor.loadSerial === load) return;
    const ids = editor.loadSerial === load && rev >= 0 ? editor.changedSince(rev) : null;
    const change: SceneChange | undefined = ids ? { fromRev: rev, ids, nodeOf: (id) => editor.getNode(id) } : undefined;
    warmSpatialIndex(editor.getScene().nodes, next, change);
    rev = next;
    load = editor.loadSerial;
  };
  sync();
  return editor.subscribe(sync);
}
