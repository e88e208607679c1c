import { describe, expect, it } from "vitest";
import type { BoardNode } from "../board/types";
import { adaptQuota, makeRevealPlan, revealDone, takeRevealStep } from "./reveal";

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

describe("quota adaptation", () => {
  const table: [number, number, number][] = [
    [8, 30, 4], [8, 23, 4], [64, 30, 32], [8, 10, 10], [96, 10, 96], [8, 20, 8], [5, 40, 4],
  ];
  for (const [q, ms, want] of table) it(`quota ${q} after a ${ms} ms frame -> ${want}`, () => expect(adaptQuota(q, ms)).toBe(want));
});
