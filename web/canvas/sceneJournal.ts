// Which nodes each scene revision changed, kept per node array for the caches that answer per revision (draw
// order, positions, scene bounds, kind lists). With it a cache brought forward from an older revision looks at the
// changed nodes only; without it (an array no editor journals, a load, a gap) the cache walks the whole scene.

import type { BoardEditor } from "../board/editor/BoardEditor";

interface JournalRev {
  ids: readonly string[];
  structural: boolean;
  reordered: boolean;
}

interface Journal {
  /** The revision whose state the entries start from: `revs[i]` made revision `since + i + 1`. */
  since: number;
  revs: JournalRev[];
  idCount: number;
}

/**
 * What the revisions between two looks changed: the ids they named, whether records came, went or moved
 * (`structural`), and whether records that stayed moved among themselves (`reordered`; those are not named).
 */
export interface SceneDelta {
  ids: ReadonlySet<string>;
  structural: boolean;
  reordered: boolean;
}

// Enough for a long live drag between two looks; a reader further behind walks the scene, which costs about what
// merging that many ids would.
const MAX_REVS = 1024;
const MAX_IDS = 200_000;

const journals = new WeakMap<readonly unknown[], Journal>();

function record(nodes: readonly unknown[], rev: number, ids: readonly string[] | null, structural: boolean, reordered: boolean): void {
  let j = journals.get(nodes);
  const last = j ? j.since + j.revs.length : -Infinity;
  if (j && rev === last) return; // a second journal on the same editor already wrote it
  if (!j || ids === null || rev !== last + 1) {
    // Nothing is known about the revisions before this one: the first state a reader can start from is this.
    journals.set(nodes, { since: rev, revs: [], idCount: 0 });
    return;
  }
  j.revs.push({ ids, structural, reordered });
  j.idCount += ids.length;
  while (j.revs.length > MAX_REVS || (j.idCount > MAX_IDS && j.revs.length > 1)) {
    j.idCount -= j.revs.shift()!.ids.length;
    j.since++;
  }
}

/** Journals every revision of the editor's scene until the returned function is called. */
export function journalScene(editor: Pick<BoardEditor, "observeScene" | "getScene" | "sceneRev">): () => void {
  record(editor.getScene().nodes, editor.sceneRev, null, true, true);
  return editor.observeScene((ids, structural, reordered) => record(editor.getScene().nodes, editor.sceneRev, ids, structural, reordered));
}

/**
 * The changes made to this node array from revision `fromRev` to `toRev`, or null when they are not all known
 * (the array is not journalled, was replaced in between, or the revisions are too far back).
 */
export function sceneDelta(nodes: readonly unknown[], fromRev: number, toRev: number): SceneDelta | null {
  const j = journals.get(nodes);
  if (!j || fromRev < j.since || toRev > j.since + j.revs.length || toRev < fromRev) return null;
  if (toRev - fromRev === 1) {
    const one = j.revs[fromRev - j.since];
    return { ids: new Set(one.ids), structural: one.structural, reordered: one.reordered };
  }
  const ids = new Set<string>();
  let structural = false;
  let reordered = false;
  for (let r = fromRev - j.since; r < toRev - j.since; r++) {
    const step = j.revs[r];
    structural ||= step.structural;
    reordered ||= step.reordered;
    for (const id of step.ids) ids.add(id);
  }
  return { ids, structural, reordered };
}

/** Whether revisions of this node array are journalled, so that a cache may keep what it needs to use them. */
export function isJournalled(nodes: readonly unknown[]): boolean {
  return journals.has(nodes);
}
