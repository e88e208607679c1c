// Times what the document session does with the open board after a live drag of 20 nodes: the dirty check the
// poll runs once the board holds still, the same check after the drag is undone, and the recovery tick's
// comparison (a board equal to its last snapshot writes nothing). The board is the render benchmark's mixed board
// (notes, shapes, texts, images, frames; run.mjs makes it), opened through the session as a file would be, and the
// drags begin once its nodes are walked. Medians of repeated drags; the last line is the headline figure.

import { BoardEditor, type BoardNode } from "../../web/board";
import { createBoardDoc, rehashBoard } from "../../web/board/package";
import type { SessionFiles } from "../../web/app/session/documentSession";
import { benchFiles, benchSession } from "./benchSession";

function sessionFiles(nodes: BoardNode[]): SessionFiles {
  const doc = createBoardDoc("Bench");
  doc.scene = { version: 1, nodes };
  const hashed = rehashBoard(doc);
  return benchFiles({
    openBoard: async (path) => ({ path, kind: "nookpane", doc: hashed, baselineHash: hashed.manifest.contentHash, baselineUpdatedAt: "", readOnly: false, encrypted: false }),
    saveBoard: async () => { throw new Error("not in this benchmark"); },
  });
}

const median = (values: number[]) => {
  const s = [...values].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};

async function timed(fn: () => unknown): Promise<number> {
  const t0 = performance.now();
  await fn();
  return performance.now() - t0;
}

export async function main(board: BoardNode[]): Promise<void> {
  const n = board.length;
  const editor = new BoardEditor();
  const f = sessionFiles(board);
  const session = benchSession(editor, () => f);
  const openMs = await timed(() => session.doOpenPath("/bench/A.nook"));
  // The walk of every node after the load, a slice at a time; a recovery tick on the board as opened drives it.
  const walkMs = await timed(() => session.recoveryTick());
  const nodes = editor.getScene().nodes;
  const rows: { dirty: number; undone: number; tick: number }[] = [];
  for (let r = 0; r < 5; r++) {
    const ids = nodes.slice(r * 1000, r * 1000 + 20).map((node) => node.id);
    const drag = editor.beginGesture();
    for (let i = 0; i < 60; i++) drag.update((_d, t) => ids.forEach((id) => void (t.node(id)!.x += 2)));
    drag.commit();
    let dirty = false;
    const dirtyMs = await timed(async () => void (dirty = await session.isDirty()));
    // The first tick after the drag writes a snapshot; the one timed finds the board as it was last written.
    await session.recoveryTick();
    const tickMs = await timed(() => session.recoveryTick());
    editor.undo();
    let clean = false;
    const undoneMs = await timed(async () => void (clean = !(await session.isDirty())));
    if (!dirty || !clean) throw new Error("the dirty check answered wrongly");
    rows.push({ dirty: dirtyMs, undone: undoneMs, tick: tickMs });
  }
  if (process.env.BENCH_ROWS) console.log(rows);
  // A tab left and come back to, as a person switches tabs: the board's copy, its load, the first dirty check.
  let snap: Awaited<ReturnType<typeof session.snapshotTab>> = null;
  const leaveMs = await timed(async () => void (snap = await session.snapshotTab()));
  const backMs = await timed(() => session.restoreTab(snap!));
  let backDirty = true;
  const backDirtyMs = await timed(async () => void (backDirty = await session.isDirty()));
  if (backDirty) throw new Error("the dirty check answered wrongly");
  const f3 = (v: number) => v.toFixed(3);
  console.log(`nodes ${n}: open ${openMs.toFixed(0)} ms (the load); the nodes' walk after it ${walkMs.toFixed(0)} ms in slices`);
  console.log(`tab switch: left ${leaveMs.toFixed(0)} ms, back ${backMs.toFixed(0)} ms, the first dirty check after it ${backDirtyMs.toFixed(0)} ms`);
  console.log(`after a live drag of 20 (medians of ${rows.length}): dirty check ${f3(median(rows.map((r) => r.dirty)))} ms; ` +
    `recovery tick on an unchanged board ${f3(median(rows.map((r) => r.tick)))} ms; dirty check after undo ${f3(median(rows.map((r) => r.undone)))} ms`);
  console.log(`dragend-dirty-ms ${f3(median(rows.map((r) => r.dirty)))}`);
}
