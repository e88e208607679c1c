// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import type { BoardNode } from "../board/types";
import { type ContainerChange, kanbanContainerDelays } from "./motion";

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
