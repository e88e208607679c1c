import { describe, expect, it } from "vitest";
import {
  appendHistorySnapshot,
  cleanupHistory,
  historyBytes,
  historySnapshotScene,
  historyTip,
  removeHistorySnapshot,
  type HistoryBundle,
} from "./historyBundle";
import { canonicalJson } from "./hash";
import { createBoardDoc, type BoardDoc } from "./package";
import { sceneEntryParts } from "./sceneEntry";
import type { BoardNode } from "./types";

const bytes = (text: string) => new TextEncoder().encode(text);

function image(id: string, assetId: string): BoardNode {
  return { id, type: "image", x: 0, y: 0, width: 10, height: 10, rotation: 0, zIndex: 500000, props: { assetId } };
}

/** A board whose scene shows the given pictures, each asset holding the given text as its bytes. */
function board(pictures: Record<string, string>, extra: BoardNode[] = []): BoardDoc {
  const doc = createBoardDoc("H");
  doc.scene = { version: 1, nodes: [...Object.keys(pictures).map((a, i) => image(`n${i}`, a)), ...extra] };
  for (const [id, content] of Object.entries(pictures)) {
    doc.assets.set(id, bytes(content));
    doc.assetExt.set(id, ".png");
  }
  return doc;
}

const note = (text: string): BoardNode =>
  ({ id: "t", type: "sticky", x: 0, y: 0, width: 10, height: 10, rotation: 0, zIndex: 500000, props: { text } });

/** Appends each board in turn, one second apart; answers the bundle and the statuses. */
function appendAll(docs: BoardDoc[], start: HistoryBundle | null = null) {
  let bundle = start;
  const statuses: string[] = [];
  docs.forEach((doc, i) => {
    const r = appendHistorySnapshot(doc, bundle, { now: 1_700_000_000_000 + i * 1000 });
    bundle = r.bundle;
    statuses.push(r.status);
  });
  return { bundle: bundle!, statuses };
}

describe("version history", () => {
  it("the same scene twice adds one version; continuing from a version adds one anyway", () => {
    const doc = board({ img_a: "A" });
    const { bundle, statuses } = appendAll([doc, doc]);
    expect(statuses).toEqual(["appended", "unchanged"]);
    const [first] = bundle.index.snapshots;
    expect(first).toMatchObject({ id: "s_" + (1_700_000_000_000).toString(36) + "_1", seq: 1, parent: null, basedOn: null, label: null });
    expect(first.assetRefs).toEqual([{ id: "img_a", sha: expect.stringMatching(/^[0-9a-f]{64}$/), ext: ".png" }]);
    expect(bundle.index.boardId).toBe(doc.manifest.boardId);

    const again = appendHistorySnapshot(doc, bundle, { basedOn: 1, now: 1_700_000_100_000 });
    expect(again.status).toBe("appended");
    expect(again.bundle.index.snapshots[1]).toMatchObject({ seq: 2, basedOn: 1, parent: first.id });
    expect(historyTip(again.bundle)?.seq).toBe(2);
    // One scene and one blob serve both versions.
    expect([again.bundle.scenes.size, again.bundle.blobs.size]).toEqual([1, 1]);
    expect(historySnapshotScene(again.bundle, 1)?.nodes[0].props.assetId).toBe("img_a");
  });

  it("a save's scene entry in parts stands for the scene: the same version, and the same scene is unchanged", async () => {
    const doc = board({ img_a: "A" }, [note("ü \u2028 😀"), note("2")]);
    const written = appendHistorySnapshot(doc, null, { now: 1 });
    for (const pause of [undefined, async () => undefined]) {
      const sceneEntry = await sceneEntryParts(doc.scene, pause, 0);
      const given = appendHistorySnapshot(doc, null, { now: 1, sceneEntry });
      expect(given.bundle).toEqual(written.bundle);
      expect(appendHistorySnapshot(doc, written.bundle, { now: 2, sceneEntry }).status).toBe("unchanged");
    }
  });

  it.each([
    ["the version limit", { maxSnapshots: 2 }],
    ["the size limit", { maxBytes: 0 }],
  ])("a bundle at %s stays as it was", (_name, limits) => {
    const { bundle } = appendAll([board({}, [note("1")]), board({}, [note("2")])]);
    const r = appendHistorySnapshot(board({ img_b: "B" }), bundle, { ...limits, now: 1 });
    expect(r.status).toBe("capped");
    expect(r.bundle).toBe(bundle);
  });

  it("deleting the newest moves the tip; deleting all starts again at v1", () => {
    const { bundle } = appendAll([1, 2, 3].map((n) => board({}, [note(String(n))])));
    const without3 = removeHistorySnapshot(bundle, 3);
    expect(historyTip(without3)?.seq).toBe(2);
    const none = removeHistorySnapshot(removeHistorySnapshot(without3, 1), 2);
    expect(none.index.lastTip).toBeNull();
    const next = appendHistorySnapshot(board({}, [note("4")]), none, { now: 5 });
    expect(next.bundle.index.snapshots.map((s) => s.seq)).toEqual([1]);
  });

  it("cleanup frees exactly what no version and no current asset needs", () => {
    const v1 = board({ img_a: "AAAA" });
    const v2 = board({ img_b: "BB" });
    const v3 = board({ img_c: "C" });
    const { bundle } = appendAll([v1, v2, v3]);
    const before = historyBytes(bundle);
    // v1's scene and blob go; v2's blob stays because the board shows img_b now, though no version keeps it.
    const pruned = removeHistorySnapshot(removeHistorySnapshot(bundle, 1), 2);
    const { bundle: clean, freedBytes } = cleanupHistory(pruned, board({ img_b: "BB" }));
    const sceneLength = (doc: BoardDoc) => bytes(canonicalJson(doc.scene)).length;
    expect(freedBytes).toBe(4 + sceneLength(v1) + sceneLength(v2));
    expect(historyBytes(clean)).toBe(before - freedBytes);
    expect([...clean.blobs.values()].map((b) => new TextDecoder().decode(b)).sort()).toEqual(["BB", "C"]);
    expect(clean.scenes.size).toBe(1);
  });
});
