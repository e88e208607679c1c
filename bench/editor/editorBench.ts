// Times editor steps on generated boards: a one-node edit, a 1,000-node move, and the undo of
// each, as the median of repeated runs. The last line printed is the headline figure.

import { BoardEditor } from "../../web/board/editor/BoardEditor";
import { defaultMeta } from "../../web/board/model";
import { addSticky } from "../../web/board/ops/create";
import type { BoardNode, Scene } from "../../web/board/types";

function generatedScene(count: number): Scene {
  const nodes: BoardNode[] = [];
  for (let i = 0; i < count; i++) {
    nodes.push({
      id: `sticky_${i.toString(16).padStart(12, "0")}`,
      type: "sticky",
      x: (i % 300) * 240,
      y: Math.floor(i / 300) * 240,
      width: 200,
      height: 200,
      rotation: 0,
      zIndex: 500000 + i,
      props: {
        text: `note ${i}`,
        fill: "#FFE84A",
        fillSlot: "swatch:Light Yellow",
        stickySize: "M",
        fontSize: "auto",
        textAlign: "center",
        verticalAlign: "middle",
        tags: [{ text: "tag", color: "#FF5252" }],
      },
    });
  }
  return { version: 1, nodes };
}

function median(values: number[]): number {
  const s = [...values].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
}

function time(fn: () => void): number {
  const t0 = performance.now();
  fn();
  return performance.now() - t0;
}

interface Row {
  nodes: number;
  editMs: number;
  editUndoMs: number;
  editWithUndoMs: number;
  moveMs: number;
  moveUndoMs: number;
  addWithUndoMs: number;
}

function measure(count: number): Row {
  const editor = new BoardEditor();
  editor.load(generatedScene(count), defaultMeta("bench"));
  const nodes = editor.getScene().nodes;
  const moveIds = nodes.slice(0, Math.min(1000, count)).map((n) => n.id);

  const edits: number[] = [];
  const editUndos: number[] = [];
  for (let r = 0; r < 60; r++) {
    const id = nodes[(r * 7919) % count].id;
    edits.push(time(() => editor.commit((_d, t) => void (t.node(id)!.x += 1))));
    editUndos.push(time(() => editor.undo()));
  }

  const moves: number[] = [];
  const moveUndos: number[] = [];
  for (let r = 0; r < 15; r++) {
    moves.push(
      time(() =>
        editor.commit((_d, t) => {
          for (const id of moveIds) {
            const n = t.node(id)!;
            n.x += 10;
            n.y += 10;
          }
        }),
      ),
    );
    moveUndos.push(time(() => editor.undo()));
  }

  // Adding a node changes the id sequence, which a step records whole: this one is O(n).
  const adds: number[] = [];
  for (let r = 0; r < 12; r++) {
    adds.push(time(() => addSticky(editor, 0, 0, "new")) + time(() => editor.undo()));
  }

  // Drop the warm-up runs so the medians describe the steady state.
  const edit = edits.slice(10);
  const editUndo = editUndos.slice(10);
  const withUndo = edit.map((v, i) => v + editUndo[i]);
  return {
    nodes: count,
    editMs: median(edit),
    editUndoMs: median(editUndo),
    editWithUndoMs: median(withUndo),
    moveMs: median(moves.slice(3)),
    moveUndoMs: median(moveUndos.slice(3)),
    addWithUndoMs: median(adds.slice(2)),
  };
}

export function main(): void {
  const rows = [1_000, 10_000, 100_000].map(measure);
  const f = (v: number) => v.toFixed(3).padStart(9);
  console.log("nodes      edit-ms  undo-ms  edit+undo  move1k-ms  undo1k-ms  add+undo");
  for (const r of rows) {
    console.log(
      `${String(r.nodes).padEnd(8)}${f(r.editMs)}${f(r.editUndoMs)}${f(r.editWithUndoMs)}  ${f(r.moveMs)}  ${f(r.moveUndoMs)}  ${f(r.addWithUndoMs)}`,
    );
  }
  console.log(`edit-100k-ms ${rows[2].editWithUndoMs.toFixed(3)}`);
}
