// Times the session's own share of the file steps a person takes on a large board right after opening it: setting
// and removing its password, deleting a history version, cleaning history, turning history off, and Save As into
// another folder whose file links then gain relative paths (taken once the nodes' walk after the open has ended, as
// Save As finishes that walk first anyway). The saves themselves are stand-ins that hand back what the real save
// hands back (the same records, or new ones where links gain relative paths) without rehashing and zipping, so the
// figures are the session's. Each step reads the longest time the event loop was held and the step's whole time.

import { BoardEditor, type BoardNode } from "../../web/board";
import { parentFolder } from "../../web/board/boardPaths";
import * as files from "../../web/board/files";
import { appendHistorySnapshot } from "../../web/board/historyBundle";
import { addRelativeCandidates, addRelativeCandidatesInEditor } from "../../web/board/links";
import { createBoardDoc, rehashBoard, type BoardDoc } from "../../web/board/package";
import type { SessionFiles } from "../../web/app/session/documentSession";
import type { OpenedBoard, SaveOutcome } from "../../web/board/files";
import { benchFiles, benchSession } from "./benchSession";

const LINKS = 200;

function fileLinks(n: number): BoardNode[] {
  return Array.from({ length: n }, (_, i) => ({
    id: `file_bench${i}`,
    type: "fileLink",
    x: i * 300,
    y: -400,
    width: 280,
    height: 56,
    rotation: 0,
    zIndex: 500000,
    // Relative to the board's own folder already: only another folder adds paths.
    props: { path: `/bench/files/f${i}.pdf`, paths: [`files/f${i}.pdf`, `/bench/files/f${i}.pdf`], name: `f${i}.pdf` },
  }) as BoardNode);
}

function sessionFiles(doc: BoardDoc, sealed: () => boolean): SessionFiles {
  // What the real save hands back: the document as written, its links given paths relative to the new folder.
  const saveBoard = async (opened: OpenedBoard, written: BoardDoc): Promise<SaveOutcome> => {
    const target = opened.path || "/bench/elsewhere/B.nook";
    const { assetIndex: _index, assetSource: _source, ...plain } = files.withTitleFromPath(written, target);
    const scene = addRelativeCandidates(plain.scene, parentFolder(target));
    const whole = scene === plain.scene ? plain : { ...plain, scene };
    return { opened: { ...opened, path: target, kind: "nookpane", doc: whole, baselineHash: "saved", baselineUpdatedAt: "" }, historyCapped: false };
  };
  // A recovery tick only walks the nodes here: a clean board writes nothing.
  return benchFiles({
    openBoard: async (path) => ({ path, kind: "nookpane", doc, baselineHash: doc.manifest.contentHash, baselineUpdatedAt: "", readOnly: false, encrypted: sealed() }),
    saveBoard,
    addRelativeCandidatesInEditor: (editor, folder) => addRelativeCandidatesInEditor(editor, folder),
    createBoardKey: async () => undefined,
    forgetBoardKey: () => undefined,
    historyWithout: files.docWithoutHistorySnapshot,
    cleanupHistory: files.docWithCleanHistory,
  });
}

/** The longest time the event loop was held while `run` went, and its whole time. */
async function held(run: () => Promise<unknown>): Promise<{ longest: number; total: number }> {
  let last = performance.now();
  let longest = 0;
  let on = true;
  const tick = () => {
    const t = performance.now();
    longest = Math.max(longest, t - last);
    last = t;
    if (on) setTimeout(tick, 0);
  };
  setTimeout(tick, 0);
  const t0 = performance.now();
  await run();
  const total = performance.now() - t0;
  on = false;
  longest = Math.max(longest, performance.now() - last);
  return { longest, total };
}

export async function main(board: BoardNode[]): Promise<void> {
  const doc = createBoardDoc("Bench");
  // As this program writes a board: loaded once, so that the file holds what a load leaves (colour slots and all).
  const scratch = new BoardEditor();
  scratch.load({ version: 1, nodes: [...board, ...fileLinks(LINKS)] }, doc.meta);
  doc.scene = scratch.getScene();
  doc.meta = { ...doc.meta, historyEnabled: true };
  const hashed = rehashBoard(doc);
  const withHistory = { ...hashed, history: appendHistorySnapshot(hashed, null).bundle };
  const editor = new BoardEditor();
  let sealed = false;
  const session = benchSession(editor, () => sessionFiles(withHistory, () => sealed));
  const rounds = Number(process.env.BENCH_ROUNDS) || 3;
  // Each step right after an open of its board; `before` runs first, untimed.
  const steps: { name: string; sealed?: boolean; before?: () => Promise<unknown>; run: () => Promise<unknown> }[] = [
    { name: "password-set", run: () => session.setBoardPassword("pw") },
    { name: "password-remove", sealed: true, run: () => session.removeBoardPassword() },
    { name: "history-delete", run: () => session.deleteHistorySnapshot(1) },
    { name: "history-cleanup", run: () => session.cleanupHistoryAssets() },
    { name: "history-off", run: () => session.setHistoryEnabled(false) },
    // The walk after the open ends first: Save As would end it at once anyway.
    { name: "saveas-links", before: () => session.recoveryTick(), run: () => session.handleSaveAs() },
  ];
  const median = (v: number[]) => [...v].sort((a, b) => a - b)[v.length >> 1];
  for (const step of steps) {
    if (process.env.BENCH_STEP && process.env.BENCH_STEP !== step.name) continue;
    const longest: number[] = [];
    const total: number[] = [];
    for (let r = 0; r < rounds; r++) {
      sealed = !!step.sealed;
      // Named as its title, so that a save keeps the title.
      await session.doOpenPath("/bench/Bench.nook");
      await step.before?.();
      const figures = await held(step.run);
      longest.push(figures.longest);
      total.push(figures.total);
      // The walk after the open may still go, meanwhile the board may read dirty; once it ends the board is clean.
      for (let waited = 0; await session.isDirty(); waited += 10) {
        if (waited > 20_000) throw new Error(`${step.name}: the board reads dirty after the step`);
        await new Promise((resolve) => setTimeout(resolve, 10));
      }
    }
    console.log(`${step.name}: longest held ${longest.map((v) => v.toFixed(0)).join(" / ")} ms, whole step ${total.map((v) => v.toFixed(0)).join(" / ")} ms`);
    console.log(`${step.name}-longest-ms ${median(longest).toFixed(0)}`);
  }
}
