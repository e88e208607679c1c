import { describe, expect, it } from "vitest";
import type { BoardNode } from "../board/types";
import { BoardEditor } from "../board/editor/BoardEditor";
import { makeRevealPlan, revealBudget, revealDone, revealQuota, takeRevealStep } from "./reveal";
import { createRevealRun } from "./revealRun";

const node = (id: string, x: number, y: number, extra: Partial<BoardNode> = {}): BoardNode => ({
  id, type: "sticky", x, y, width: 10, height: 10, rotation: 0, zIndex: 500000, props: {}, ...extra,
});
const view = { x: 0, y: 0, zoom: 1 };
// View 100 x 100 at zoom 1: centre (50, 50); nodes with x < 200 count as visible here.
const vis = (n: BoardNode) => n.x < 200;

describe("reveal plan", () => {
  it("starts nearest the centre, keeps containers before children and off-screen nodes later", () => {
    const list = node("list", 300 - 300, 0, { type: "kanbanGroup", zIndex: 300001, props: { cardIds: ["card"] } });
    const order = [
      list,
      node("card", 45, 45, { type: "kanbanCard", zIndex: 400001, props: { parentId: "list" } }),
      node("near", 40, 40),
      node("far", 150, 150),
      node("off2", 900, 0),
      node("off1", 400, 0),
    ];
    const plan = makeRevealPlan(order, view, 100, 100, vis, true, 1000)!;
    const start = (id: string) => plan.startAt.get(id)!;
    expect(plan.visibleCount).toBe(4);
    // card is nearest but waits for its list
    expect(start("card")).toBeGreaterThanOrEqual(start("list"));
    expect(start("card")).toBe(start("list"));
    expect(start("near")).toBe(1062); // second nearest, 14 ms stagger
    const lastVisible = Math.max(...["list", "card", "near", "far"].map(start));
    expect(start("off1")).toBe(lastVisible + 80);
    expect(start("off2")).toBeGreaterThan(start("off1"));
    expect(plan.ids).toEqual(["near", "list", "card", "far", "off1", "off2"]);
  });

  it("with reduced motion every node starts 48 ms after the load", () => {
    const plan = makeRevealPlan([node("a", 0, 0), node("b", 500, 0), node("c", 60, 60)], view, 100, 100, vis, false, 0)!;
    expect(plan.ids).toEqual(["c", "a", "b"]);
    expect([...plan.startAt.values()]).toEqual([48, 48, 48]);
  });

  it("an empty scene has no plan", () => expect(makeRevealPlan([], view, 100, 100, vis, true, 0)).toBeNull());

  it("builds at most the quota per step and waits for starts more than 120 ms ahead", () => {
    const order = Array.from({ length: 30 }, (_, i) => node(`n${i}`, i, i));
    const plan = makeRevealPlan(order, view, 100, 100, () => true, true, 0)!;
    expect(takeRevealStep(plan, 100)).toHaveLength(8);
    expect(plan.firstBuilt).toBe(8);
    plan.quota = 96;
    // stagger 14 ms: the ninth node starts at 48 + 8 x 14 = 160, more than 120 ms after 0
    expect(takeRevealStep(plan, 0)).toHaveLength(0);
    expect(takeRevealStep(plan, 1000)).toHaveLength(22);
    expect(revealDone(plan)).toBe(true);
  });
});

describe("reveal batch sizing", () => {
  // Build cost a node (ms) × the rest of each frame (ms) × whether started nodes wait → nodes built a frame once
  // a step has been measured. Slow frames never shrink the step; frames slow by themselves (software GL, a loaded
  // machine) let building take a tenth of them, half of them while the reveal is late.
  const table: [number, number, boolean, number][] = [
    [0.1, 16, false, 80], [0.1, 60, false, 80], [0.4, 16, false, 20], [0.4, 60, false, 20], [1, 40, false, 8], [3, 40, false, 4],
    [0.05, 16, false, 96], [0.05, 120, false, 96], [2, 200, false, 10], [2, 700, false, 35], [10, 700, false, 7], [0.4, 3000, false, 96],
    [0.4, 16, true, 20], [0.4, 60, true, 75], [1, 40, true, 20], [2, 200, true, 50], [10, 700, true, 35], [30, 40, true, 4],
  ];
  for (const [cost, restMs, behind, want] of table) {
    it(`${cost} ms a node, ${restMs} ms frames${behind ? ", late" : ""} -> ${want} a frame`, () => {
      expect(revealQuota(10, 10 * cost, revealBudget(restMs, behind))).toBe(want);
    });
  }
  it("an empty step keeps the starting quota", () => expect(revealQuota(0, 0)).toBe(8));

  /** Runs a reveal of `count` visible nodes on frames whose rest takes `restMs`; returns when each was built. */
  function simulate(count: number, costMs: number, restMs: number, reducedMotion: boolean) {
    let t = 0;
    const builtAt = new Map<string, number>();
    const steps: number[] = [];
    const side = Math.ceil(Math.sqrt(count));
    const order = Array.from({ length: count }, (_, i) => node(`n${i}`, (i % side) * 10, Math.floor(i / side) * 10));
    const run = createRevealRun({
      editor: new BoardEditor(), size: () => ({ width: side * 10, height: side * 10 }), now: () => t, reducedMotion: () => reducedMotion,
      build: (ids) => {
        steps.push(ids.length);
        t += costMs * ids.length;
        for (const id of ids) builtAt.set(id, t);
      },
      done: () => {},
    });
    run.start(order, () => true);
    const plan = run.plan()!;
    for (let frame = 0; frame < 400 && run.plan(); frame++) {
      run.frame();
      t += restMs;
    }
    return { builtAt, startAt: plan.startAt, steps };
  }

  it("starts with 8 nodes and sizes the next steps by what building them took", () => {
    const { steps } = simulate(2000, 0.4, 60, true);
    expect(steps[0]).toBe(8);
    // All nodes start 48 ms after the load, so from the second frame on the reveal is late: half of each 60 ms frame.
    expect(steps.slice(1, 4)).toEqual([75, 75, 75]);
  });

  it("on slow frames a dense view's nodes are built by their start, not long after it", () => {
    // 300 nodes in view, 0.4 ms to build each, 60 ms of drawing a frame: a tenth of the frame would build 20 a
    // frame while the stagger starts about 45 a frame.
    const { builtAt, startAt } = simulate(300, 0.4, 60, false);
    const lastStart = Math.max(...startAt.values());
    const lastBuilt = Math.max(...builtAt.values());
    expect(builtAt.size).toBe(300);
    expect(lastBuilt).toBeLessThan(lastStart + 2 * 60);
  });
});
