import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { BoardEditor } from "../editor/BoardEditor";
import { kanbanDropIndicator, kanbanDropTarget } from "../kanban";
import { defaultMeta } from "../model";
import { countTextLines, setTextLineCounter } from "../textLines";
import type { BoardNode } from "../types";
import { addConnector } from "./connectors";
import {
  addKanbanBoard, addKanbanCard, addKanbanGroup, animateKanbanContainerSize, easeKanbanContainer, finishKanbanDrag, getKanbanAnimGeneration, setKanbanWidth,
  toggleKanbanCard,
} from "./kanban";
import { resizeNode } from "./reshape";
import { moveNodes, setNodeBounds, updateNodeProps } from "./selection";

// Without a measuring counter the layout uses the estimate: "Board", "To do" and "New card" take one line each,
// so the board header is 64, a list header 32 and a collapsed card 64.
beforeEach(() => setTextLineCounter(null));

const node = (ed: BoardEditor, id: string) => ed.getNode(id)!;
const ids = (v: unknown) => v as string[];
const geom = (n: BoardNode) => ({ x: n.x, y: n.y, w: n.width, h: n.height });

function newBoard(ed = new BoardEditor(), x = 0, y = 0) {
  const board = addKanbanBoard(ed, x, y);
  const list = ids(node(ed, board).props.groupIds)[0];
  const card = ids(node(ed, list).props.cardIds)[0];
  return { ed, board, list, card };
}

describe("kanban layout", () => {
  it("a new board at the origin with 8 cells holds one list of 248 and a card 240 wide", () => {
    const { ed, board, list, card } = newBoard();
    expect(geom(node(ed, board))).toEqual({ x: 0, y: 0, w: 256, h: 64 + (32 + 4 + 64 + 3) + 4 });
    expect(geom(node(ed, list))).toEqual({ x: 4, y: 64, w: 248, h: 32 + 4 + 64 + 3 });
    expect(geom(node(ed, card))).toEqual({ x: 8, y: 96, w: 240, h: 64 });
    expect(ed.getSelection()).toEqual([board]);
    expect(ed.canUndo).toBe(true);
    ed.undo();
    expect(ed.getScene().nodes).toEqual([]);
  });

  it("a board of three lists at 10 cells is 3·312 + 2·3 + 8 wide, its lists side by side", () => {
    const { ed, board, list } = newBoard();
    const second = addKanbanGroup(ed, board)!;
    const third = addKanbanGroup(ed, board)!;
    setKanbanWidth(ed, second, 10); // a list in a board sets its board's cells
    expect(node(ed, board).width).toBe(950);
    expect(node(ed, board).props.widthCells).toBe(10);
    expect([list, second, third].map((id) => [node(ed, id).x, node(ed, id).width])).toEqual([[4, 312], [319, 312], [634, 312]]);
    // An empty list is its header and the padding; the board is as tall as its tallest list.
    expect(node(ed, third).height).toBe(36);
    expect(node(ed, board).height).toBe(64 + 103 + 4);
  });

  it("skips ids that name no node of the right kind", () => {
    const { ed, board, list, card } = newBoard();
    updateNodeProps(ed, board, { groupIds: [card, "gone", list] });
    expect(node(ed, board).width).toBe(256);
    expect(node(ed, list).x).toBe(4);
  });

  it("an expanded card keeps the height it was given above its header", () => {
    const { ed, card, list } = newBoard();
    toggleKanbanCard(ed, card);
    expect(node(ed, card).height).toBe(192);
    expect(node(ed, list).height).toBe(32 + 4 + 192 + 3);
    resizeNode(ed, card, 240, 400);
    updateNodeProps(ed, list, { title: "Doing" });
    expect(node(ed, card).height).toBe(400);
    toggleKanbanCard(ed, card);
    expect(node(ed, card).height).toBe(64);
  });

  it("a longer title lays the container out again in the same undo step", () => {
    const { ed, list, card } = newBoard();
    updateNodeProps(ed, list, { title: "word ".repeat(40).trim() });
    const header = node(ed, card).y - node(ed, list).y;
    expect(header).toBeGreaterThan(32);
    ed.undo();
    expect(node(ed, card).y - node(ed, list).y).toBe(32);
  });

  it("connector ends on a card stay on their anchors when the list lays out", () => {
    const { ed, list, card } = newBoard();
    const second = addKanbanCard(ed, list)!;
    const c = { ...node(ed, second) };
    const conn = addConnector(ed, c.x + c.width, c.y + 32, 600, 500, second, null);
    toggleKanbanCard(ed, card); // the first card grows by 128 and pushes the second down
    const moved = node(ed, second);
    expect(moved.y).toBe(c.y + 128);
    expect(node(ed, conn).props.startY).toBe(moved.y + 32);
    expect(node(ed, conn).props.startX).toBe(moved.x + moved.width);
  });

  it("a free card sets its own width in cells", () => {
    const ed = new BoardEditor();
    ed.load({ version: 1, nodes: [{ id: "kc_1", type: "kanbanCard", x: 0, y: 0, width: 256, height: 64, rotation: 0, zIndex: 400000, props: { summary: "x", collapsed: true } }] }, defaultMeta());
    setKanbanWidth(ed, "kc_1", 12);
    expect(geom(node(ed, "kc_1"))).toEqual({ x: 0, y: 0, w: 384, h: 64 });
    setKanbanWidth(ed, "kc_1", Number.NaN);
    expect(node(ed, "kc_1").width).toBe(384);
  });

  it.each([
    ["one short word", "a", 100, 1],
    ["empty text", "", 100, 1],
    ["words wrap at the width", "aaaa bbbb cccc", 60, 2],
    ["a word wider than the line takes several", "x".repeat(25), 60, 3],
    ["CJK characters are wider", "字字字字字字", 60, 2],
    ["each paragraph starts a line", "a\r\nb\rc\n", 100, 4],
  ])("estimates lines without a counter: %s", (_name, text, width, lines) => {
    expect(countTextLines(text, width, { fontSize: 10 })).toBe(lines);
  });
});

describe("kanban dropping", () => {
  it("a card dropped on empty board becomes free, 8 cells wide, and its list shrinks", () => {
    const { ed, list, card } = newBoard();
    const gesture = ed.beginGesture();
    moveNodes(ed, [card], 900, 900, { live: true });
    finishKanbanDrag(ed, [card], { x: 1000, y: 1000 });
    expect(gesture.active).toBe(false);
    const c = node(ed, card);
    expect(c.props.parentId).toBeUndefined();
    expect(c.width).toBe(256);
    expect(c.x).toBe(908);
    expect(node(ed, list).props.cardIds).toEqual([]);
    expect(node(ed, list).height).toBe(36);
    ed.undo();
    expect(geom(node(ed, card))).toEqual({ x: 8, y: 96, w: 240, h: 64 });
    expect(node(ed, card).props.parentId).toBe(list);
  });

  it("a card dropped between two cards of another list goes between them", () => {
    const { ed, board, list, card } = newBoard();
    const other = addKanbanGroup(ed, board)!;
    const a = addKanbanCard(ed, other)!;
    const b = addKanbanCard(ed, other)!;
    const bottomOfA = node(ed, a).y + node(ed, a).height;
    // Its middle just below the middle of a.
    const dx = node(ed, other).x - node(ed, card).x;
    const dy = node(ed, a).y + 40 - node(ed, card).y;
    moveNodes(ed, [card], dx, dy);
    expect(kanbanDropTarget(ed.getScene().nodes, card)).toBe(other);
    expect(kanbanDropIndicator(ed.getScene().nodes, card)).toMatchObject({ groupId: other, index: 1, y: bottomOfA + 1.5, width: 240 });
    finishKanbanDrag(ed, [card], null);
    expect(node(ed, other).props.cardIds).toEqual([a, card, b]);
    expect(node(ed, list).props.cardIds).toEqual([]);
    expect(node(ed, card).props.parentId).toBe(other);
    expect(node(ed, card).y).toBe(bottomOfA + 3);
  });

  it("the indicator of an empty list sits under its header", () => {
    const { ed, board, card } = newBoard();
    const empty = addKanbanGroup(ed, board)!;
    moveNodes(ed, [card], node(ed, empty).x - node(ed, card).x, 0);
    const l = node(ed, empty);
    expect(kanbanDropIndicator(ed.getScene().nodes, card)).toEqual({ groupId: empty, x: l.x + 4, y: l.y + 32 + 2, width: 240, index: 0 });
  });

  it.each([
    [20, true],
    [30, false],
  ])("a list whose centre lies %i outside a board's right edge joins it: %s", (outside, joins) => {
    const { ed, board } = newBoard();
    const free = newBoard(ed, 2000, 0);
    const freeList = free.list;
    // Take the list out of its board first, then place its centre beside the first board.
    moveNodes(ed, [freeList], 3000, 3000);
    finishKanbanDrag(ed, [freeList], { x: 5000, y: 5000 });
    expect(node(ed, freeList).props.parentId).toBeUndefined();
    expect(node(ed, freeList).width).toBe(256);
    const l = node(ed, freeList);
    const b = node(ed, board);
    moveNodes(ed, [freeList], b.x + b.width + outside - (l.x + l.width / 2), b.y + 80 - (l.y + l.height / 2));
    finishKanbanDrag(ed, [freeList], null);
    expect(node(ed, freeList).props.parentId === board).toBe(joins);
    expect(ids(node(ed, board).props.groupIds).includes(freeList)).toBe(joins);
    if (joins) expect(node(ed, board).width).toBe(2 * 248 + 3 + 8);
  });

  it("a card whose list is dragged with it stays in its list", () => {
    const { ed, list, card } = newBoard();
    finishKanbanDrag(ed, [list, card], { x: 3000, y: 3000 });
    expect(node(ed, card).props.parentId).toBe(list);
    expect(node(ed, list).props.cardIds).toEqual([card]);
    expect(node(ed, card).x).toBe(node(ed, list).x + 4);
  });
});

describe("kanban size animation", () => {
  let frames: ((t: number) => void)[] = [];
  const step = (t: number) => {
    const run = frames;
    frames = [];
    for (const f of run) f(t);
  };
  beforeEach(() => {
    frames = [];
    vi.stubGlobal("requestAnimationFrame", (f: (t: number) => void) => frames.push(f));
  });
  afterEach(() => vi.unstubAllGlobals());

  it("eases from the old size to the new one without recording", () => {
    const { ed, board } = newBoard();
    const undoable = ed.snapshotUndoState().undo.length;
    animateKanbanContainerSize(ed, board, 100, 50, 300, 150, 160, 40);
    expect(geom(node(ed, board))).toMatchObject({ w: 100, h: 50 });
    step(1000);
    step(1030); // still waiting out the delay
    expect(node(ed, board).width).toBe(100);
    step(1120); // half way: 1 − 0.5³ of the change
    expect(node(ed, board).width).toBeCloseTo(100 + 200 * 0.875);
    step(1200);
    expect(geom(node(ed, board))).toMatchObject({ w: 300, h: 150 });
    expect(frames).toHaveLength(0);
    expect(ed.snapshotUndoState().undo.length).toBe(undoable);
  });

  it("undo while it runs cancels it and it sets nothing afterwards", () => {
    const { ed, board, card } = newBoard();
    toggleKanbanCard(ed, card);
    const generation = getKanbanAnimGeneration();
    animateKanbanContainerSize(ed, board, 256, 100, 256, 300);
    step(0);
    ed.undo();
    expect(getKanbanAnimGeneration()).toBe(generation + 1);
    const after = geom(node(ed, board));
    expect(after.h).toBe(171);
    step(80);
    step(400);
    expect(geom(node(ed, board))).toEqual(after);
  });

  it("the renderer's easing starts once per change and ends on the latest layout", () => {
    const { ed, board, list } = newBoard();
    easeKanbanContainer(ed, board, { w: 256, h: 100 }, { w: 256, h: 171 });
    step(0);
    easeKanbanContainer(ed, board, { w: 256, h: 120 }, { w: 256, h: 171 }); // its own frame: ignored
    expect(frames).toHaveLength(1);
    addKanbanCard(ed, list, false); // the board grows again while it eases
    step(100);
    step(200);
    expect(node(ed, board).height).toBe(64 + (32 + 4 + 2 * 67) + 4);
  });

  it("does nothing where there are no animation frames", () => {
    vi.stubGlobal("requestAnimationFrame", undefined);
    const { ed, board } = newBoard();
    animateKanbanContainerSize(ed, board, 10, 10, 20, 20);
    expect(node(ed, board).width).toBe(256);
  });
});

describe("kanban nodes and other operations", () => {
  it("adding to something that is not a board or list does nothing", () => {
    const { ed, card, list } = newBoard();
    expect(addKanbanGroup(ed, card)).toBeNull();
    expect(addKanbanCard(ed, card)).toBeNull();
    expect(addKanbanCard(ed, list, false)).not.toBeNull();
    expect(ed.getSelection()).not.toContain(list);
  });

  it("a board loaded from a file is laid out, and resizing it snaps its cells", () => {
    const { ed, board } = newBoard();
    const scene = structuredClone(ed.getScene());
    for (const n of scene.nodes) n.width = 5;
    const loaded = new BoardEditor();
    loaded.load(scene, defaultMeta());
    expect(node(loaded, board).width).toBe(256);
    setNodeBounds(loaded, board, 0, 0, 330, 200);
    expect(node(loaded, board).props.widthCells).toBe(10);
  });
});
