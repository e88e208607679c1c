// Keeps the spatial index of an editor's board current as the board changes: updated from the ids the editor
// names as changed since the last sync (live drag steps, undo and several steps at once included). A loaded
// board's index is bulk-loaded in a task right after the canvas's first frame, or else by the first search.

import type { BoardEditor } from "../../board/editor/BoardEditor";
import { journalScene } from "../sceneJournal";
import { warmSpatialIndex, type SceneChange } from "./index";

/**
 * Subscribe before the renderer, so that its searches find the index already current. Also journals the scene's
 * revisions, which the draw order, positions and bounds caches bring themselves forward with.
 */
export function trackSpatialIndex(editor: BoardEditor): () => void {
  const stopJournal = journalScene(editor);
  let rev = -1;
  let load = -1;
  const sync = () => {
    const next = editor.sceneRev;
    if (next === rev && editor.loadSerial === load) return;
    const from = rev;
    const loaded = editor.loadSerial !== load;
    rev = next;
    load = editor.loadSerial;
    if (loaded) return;
    const ids = from >= 0 ? editor.changedSince(from) : null;
    const change: SceneChange | undefined = ids ? { fromRev: from, ids, nodeOf: (id) => editor.getNode(id) } : undefined;
    warmSpatialIndex(editor.getScene().nodes, next, change);
  };
  sync();
  const stop = editor.subscribe(sync);
  return () => {
    stop();
    stopJournal();
  };
}
