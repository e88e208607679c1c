import { describe, expect, it } from "vitest";
import { cachedOrderPositions, computeDrawOrder, drawOrder, drawOrderInSlices, orderPositions, type OrderNode } from "./drawOrder";
import { journalScene } from "./sceneJournal";

const n = (id: string, zIndex: number, extra: Partial<OrderNode> = {}): OrderNode => ({ id, type: "sticky", zIndex, props: {}, ...extra });
const ids = (list: OrderNode[]) => list.map((x) => x.id).join(" ");

describe("drawOrder", () => {
  const cases: { name: string; nodes: OrderNode[]; want: string }[] = [
    {
      name: "roots by zIndex, equal zIndex keeps scene order",
      nodes: [n("c", 500002), n("a", 500001), n("b", 500001), n("f", 100001, { type: "frame" })],
      want: "f a b c",
    },
    {
      name: "kanban containment: board, its lists by zIndex, each followed by its cards",
      nodes: [
        n("card2", 400002, { type: "kanbanCard", props: { parentId: "list1" } }),
        n("list2", 300002, { type: "kanbanGroup", props: { parentId: "kb", cardIds: [] } }),
        n("other", 500001),
        n("card1", 400001, { type: "kanbanCard", props: { parentId: "list1" } }),
        n("list1", 300001, { type: "kanbanGroup", props: { parentId: "kb", cardIds: ["card1", "card2"] } }),
        n("kb", 200001, { type: "kanbanBoard", props: { groupIds: ["list1", "list2"] } }),
      ],
      want: "kb list1 card1 card2 list2 other",
    },
    {
      name: "frame children follow their frame, not their own band",
      nodes: [n("s", 500001, { parentId: "f" }), n("loose", 500000), n("f", 100001, { type: "frame" })],
      want: "f s loose",
    },
    {
      name: "edges to missing ids and to the node itself are ignored",
      nodes: [n("a", 2, { parentId: "ghost" }), n("b", 1, { parentId: "b" }), n("kb", 0, { type: "kanbanBoard", props: { groupIds: ["nope", "kb"] } })],
      want: "kb b a",
    },
    {
      name: "a cycle still yields every node once",
      nodes: [n("x", 1, { parentId: "y" }), n("y", 2, { parentId: "x" }), n("r", 0)],
      want: "r x y",
    },
    {
      name: "a card listed twice and also pointing at its list appears once",
      nodes: [
        n("l", 1, { type: "kanbanGroup", props: { cardIds: ["c", "c"] } }),
        n("c", 2, { type: "kanbanCard", props: { parentId: "l" } }),
      ],
      want: "l c",
    },
    {
      name: "members with equal zIndex keep the order their list names them in",
      nodes: [
        n("c1", 7, { type: "kanbanCard" }),
        n("c2", 7, { type: "kanbanCard" }),
        n("c3", 3, { type: "kanbanCard" }),
        n("l", 1, { type: "kanbanGroup", props: { cardIds: ["c2", "c3", "c1"] } }),
      ],
      want: "l c3 c2 c1",
    },
    {
      name: "zIndex values that are not whole, huge, negative or missing still sort, ties in scene order",
      nodes: [n("a", 2 ** 40), n("b", 1.5), n("c", -3), n("d", Number.NaN), n("e", 1.5), n("f", undefined as unknown as number)],
      want: "c d f b e a",
    },
    {
      // A damaged file: the record of an id met first in stacking order stands for it; its contents follow it.
      name: "a repeated id appears once",
      nodes: [n("x", 9), n("k", 4, { parentId: "x" }), n("x", 2), n("y", 5)],
      want: "x k y",
    },
  ];
  for (const c of cases) it(c.name, () => expect(ids(computeDrawOrder(c.nodes))).toBe(c.want));

  it("made a slice at a time, is the order computed at once, with its positions, for the revision it was made at", () => {
    // Frames holding the nodes after them, stacked against the list's order, a cycle and a repeated id among them.
    const nodes: OrderNode[] = Array.from({ length: 5000 }, (_, i) =>
      i % 10 === 0 ? n(`f${i}`, (i * 7919) % 5000, { type: "frame" }) : n(`s${i}`, (i * 31) % 97, { parentId: i % 3 === 0 ? `f${i - (i % 10)}` : null }),
    );
    nodes.push(n("x", 1, { parentId: "y" }), n("y", 2, { parentId: "x" }), n("s1", 3));
    const stop = journalScene({ observeScene: () => () => undefined, getScene: () => ({ version: 1, nodes }) as never, sceneRev: 4 });
    const job = drawOrderInSlices(nodes, 4);
    let slices = 1;
    while (!job.advance(0)) slices++;
    expect(slices).toBeGreaterThan(5);
    const order = drawOrder(nodes, 4);
    expect(ids(order)).toBe(ids(computeDrawOrder(nodes)));
    expect(cachedOrderPositions(nodes, 4)).toBe(orderPositions(order));
    expect(cachedOrderPositions(nodes, 5)).toBeNull();
    stop();
  });

  it("reuses the cached order for the same revision and recomputes when the structure changes", () => {
    const nodes = [n("a", 2), n("b", 1)];
    const first = drawOrder(nodes, 1);
    expect(ids(first)).toBe("b a");
    nodes[0].zIndex = 0; // same revision: cache answers, even though stale
    expect(drawOrder(nodes, 1)).toBe(first);
    expect(ids(drawOrder(nodes, 2))).toBe("a b");
  });

  it("a new revision with the same structure keeps the order but hands out the live records", () => {
    const nodes = [n("a", 1), n("b", 2)];
    drawOrder(nodes, 1);
    const replaced = { ...nodes[1], props: { text: "new" } };
    nodes[1] = replaced;
    const order = drawOrder(nodes, 2);
    expect(ids(order)).toBe("a b");
    expect(order[1]).toBe(replaced);
  });
});
