// @vitest-environment happy-dom
import { Container } from "pixi.js";
import { describe, expect, it, vi } from "vitest";
import type { BoardNode } from "../board/types";
import { type ContainerChange, createMotion, kanbanContainerDelays } from "./motion";
import { layoutNodeRoot } from "./nodeRoot";
import type { NodeView, ViewMap } from "./nodeView";

vi.mock("./nodeRoot", async (original) => ({ ...(await original<typeof import("./nodeRoot")>()), layoutNodeRoot: vi.fn() }));

const board = (id: string): BoardNode => ({ id, type: "kanbanBoard", x: 0, y: 0, width: 1, height: 1, rotation: 0, zIndex: 0, props: {} });
const list = (id: string, parentId: string): BoardNode => ({ ...board(id), type: "kanbanGroup", props: { parentId } });
const change = (node: BoardNode, fromH: number, toH: number): ContainerChange => ({ node, from: { w: 256, h: fromH }, to: { w: 256, h: toH } });

describe("kanban container easing order", () => {
  it.each([
    ["a card added: the board grows first, then its list", [change(board("b"), 100, 170), change(list("l", "b"), 40, 110)], {}, { b: 0, l: 160 }],
    ["a list grows in a board that keeps its size", [change(list("l", "b"), 40, 110)], {}, { l: 0 }],
    [
      "a card deleted: the list shrinks after it has gone, the board after the list",
      [change(board("b"), 170, 100), change(list("l", "b"), 110, 40)], { nodeGone: true }, { l: 120, b: 280 },
    ],
    ["cards narrowed: shrinking waits for them", [change(list("l", "x"), 110, 40)], { nodeGone: true, cardNarrower: true }, { l: 160 }],
  ])("%s", (_name, changes, flags, want) => {
    const delays = kanbanContainerDelays(changes, { nodeGone: false, cardNarrower: false, ...flags });
    expect(Object.fromEntries(delays)).toEqual(want);
  });
});

describe("roots laid out again once their rich text has arrived", () => {
  it("are laid out a few a frame, a ready one even past its deadline, and one whose text never came is dropped", () => {
    let clock = 0;
    const views: ViewMap = new Map();
    const ready = new Set<string>();
    const motion = createMotion({
      views, now: () => (clock += 1), htmlReady: (root) => ready.has(root.label), disposeView: () => {}, scrollY: () => 0,
      forgetScroll: () => {}, zoom: () => 1, redraw: () => {},
    });
    for (let i = 0; i < 20; i++) {
      const id = `t${i}`;
      const root = new Container({ label: id });
      const node: BoardNode = { id, type: "text", x: 0, y: 0, width: 100, height: 40, rotation: 0, zIndex: i, props: { text: id } };
      const view: NodeView = {
        root, contentSig: "", layoutSig: "", textSig: "", inkSig: "", gifSig: "", videoSig: "", lodLevel: 0, phase: "idle",
        motionStartedAt: 0, cx: 0, cy: 0, lastNode: node, visible: true, orderKey: "",
      };
      views.set(id, view);
      motion.pendingRelayout.set(id, { deadline: 50, res: 1 });
      if (i !== 7) ready.add(id);
    }
    const laidOut = () => vi.mocked(layoutNodeRoot).mock.calls.map(([root]) => root.label);
    motion.tick(clock);
    expect(laidOut().length).toBeGreaterThan(0);
    expect(laidOut().length).toBeLessThan(10);
    for (let i = 0; i < 40 && motion.pendingRelayout.size > 0; i++) motion.tick((clock += 100));
    expect(motion.pendingRelayout.size).toBe(0);
    expect(laidOut().sort()).toEqual([...ready].sort());
  });
});
