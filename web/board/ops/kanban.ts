// The editor operations on kanban boards, lists and cards, and the size animation of boards and lists. Loading
// this module installs the kanban behaviour the editor asks for after load, undo, redo and prop changes.

import type { DraftTools } from "../editor/recorder";
import type { EditorPort } from "../editor/port";
import { installKanbanHooks } from "../editor/kanbanHooks";
import { finiteOr } from "../geometry";
import { newNodeId } from "../ids";
import {
  applyKanbanDrop, fitCardHeight, kanbanDescendants, kanbanNodes, type KanbanNodes, kanbanRoot, kanbanRoots, layoutContainer,
} from "../kanban";
import { KINDS, isKanbanKind } from "../kinds/registry";
import { KANBAN_CELL } from "../kinds/kanbanWidth";
import { CARD_MIN_BODY, kanbanCardHeaderHeight } from "../kinds/kanbanCard";
import type { BoardNode, NodeOf, Point, Scene } from "../types";
import { renumberZBands, zIndexFor } from "../zbands";
import { reanchorAround } from "./connectorEnds";

type Lookup = Pick<DraftTools, "node">;

const idList = (v: unknown): string[] => (Array.isArray(v) ? v.filter((x): x is string => typeof x === "string") : []);
const cellsOf = (n: BoardNode): number => {
  const c = n.props?.widthCells;
  return typeof c === "number" && Number.isFinite(c) && c > 0 ? c : 8;
};

/**
 * Lays out a board or free list with the connector ends attached to it, its lists or its cards put back on
 * their anchors afterwards. `nodes` is read only (the live array will do); writes go through `tools`.
 */
export function relayoutWithConnectors(tools: Lookup, nodes: readonly BoardNode[], id: string, change?: () => void): void {
  const k: KanbanNodes = { nodes, node: (i) => tools.node(i) };
  const putBack = reanchorAround(tools, nodes, new Set(kanbanDescendants(k, [id])));
  change?.();
  layoutContainer(k, id);
  putBack();
}

/** True when there was a board or free list to lay out. */
export function relayoutAllKanban(tools: Lookup, nodes: readonly BoardNode[]): boolean {
  const roots = kanbanRoots(nodes, tools);
  for (const id of roots) relayoutWithConnectors(tools, nodes, id);
  return roots.length > 0;
}

/** Runs a kanban change in one commit with the layout tools at hand. */
function commitKanban(editor: EditorPort, fn: (tools: DraftTools, nodes: readonly BoardNode[], draft: Scene) => void, record = true): void {
  const live = editor.getScene().nodes;
  editor.commit((draft, tools) => fn(tools, live, draft), record);
}

function appendAndSelect(editor: EditorPort, select: boolean, fn: (tools: DraftTools, nodes: readonly BoardNode[], draft: Scene) => void, id: string): void {
  editor.batch(() => {
    commitKanban(editor, fn);
    if (select) editor.setSelection([id]);
  });
}

// ---- creating ----

/** A board with one list "To do" holding one card "New card", selected. */
export function addKanbanBoard(editor: EditorPort, x: number, y: number, title = "Board"): string {
  const boardId = newNodeId(KINDS.kanbanBoard.idPrefix);
  const listId = newNodeId(KINDS.kanbanGroup.idPrefix);
  const cardId = newNodeId(KINDS.kanbanCard.idPrefix);
  const bx = finiteOr(x);
  const by = finiteOr(y);
  appendAndSelect(editor, true, (tools, _live, draft) => {
    renumberZBands(draft);
    let boards = 0;
    for (const n of editor.getScene().nodes) if (n.type === "kanbanBoard") boards++;
    const z = zIndexFor("board", boards);
    tools.insert({ id: boardId, type: "kanbanBoard", x: bx, y: by, width: 264, height: 160, rotation: 0, zIndex: z, props: { title, groupIds: [listId], widthCells: 8 } });
    tools.insert({
      id: listId, type: "kanbanGroup", x: bx + 4, y: by + 64, width: 256, height: 80, rotation: 0, zIndex: z + 1,
      props: { title: "To do", cardIds: [cardId], parentId: boardId, widthCells: 8 },
    });
    tools.insert({
      id: cardId, type: "kanbanCard", x: bx + 8, y: by + 96, width: 248, height: 64, rotation: 0, zIndex: z + 2,
      props: { summary: "New card", body: "", collapsed: true, parentId: listId, widthCells: 8 },
    });
    relayoutWithConnectors(tools, editor.getScene().nodes, boardId);
    renumberZBands(draft);
  }, boardId);
  return boardId;
}

/** A new empty list "List" at the end of the board; null when the id names no board. */
export function addKanbanGroup(editor: EditorPort, boardId: string): string | null {
  const board = editor.getNode(boardId);
  if (board?.type !== "kanbanBoard") return null;
  const id = newNodeId(KINDS.kanbanGroup.idPrefix);
  const cells = cellsOf(board);
  appendAndSelect(editor, true, (tools, live) => {
    const b = tools.node(boardId)!;
    tools.insert({
      id, type: "kanbanGroup", x: finiteOr(b.x) + 4, y: finiteOr(b.y) + 64, width: KANBAN_CELL * cells, height: 80, rotation: 0,
      zIndex: finiteOr(b.zIndex) + 1, props: { title: "List", cardIds: [], parentId: boardId, widthCells: cells },
    });
    b.props.groupIds = [...idList(b.props.groupIds), id];
    relayoutWithConnectors(tools, live, boardId);
  }, id);
  return id;
}

/** A new empty collapsed card at the end of the list; null when the id names no list. */
export function addKanbanCard(editor: EditorPort, listId: string, select = true): string | null {
  const list = editor.getNode(listId);
  if (list?.type !== "kanbanGroup") return null;
  const id = newNodeId(KINDS.kanbanCard.idPrefix);
  appendAndSelect(editor, select, (tools, live) => {
    const l = tools.node(listId)!;
    tools.insert({
      id, type: "kanbanCard", x: finiteOr(l.x) + 4, y: finiteOr(l.y) + 32, width: Math.max(60, finiteOr(l.width) - 8), height: 64, rotation: 0,
      zIndex: finiteOr(l.zIndex) + 1, props: { summary: "", body: "", collapsed: true, parentId: listId, widthCells: cellsOf(l) },
    });
    l.props.cardIds = [...idList(l.props.cardIds), id];
    relayoutWithConnectors(tools, live, kanbanRoot(tools, listId));
  }, id);
  return id;
}

// ---- changing ----

/** Collapses or expands a card and lays out what holds it. */
export function toggleKanbanCard(editor: EditorPort, cardId: string): void {
  if (editor.getNode(cardId)?.type !== "kanbanCard") return;
  commitKanban(editor, (tools, live) => {
    const root = kanbanRoot(tools, cardId);
    relayoutWithConnectors(tools, live, root, () => {
      const c = tools.node(cardId)!;
      const collapsed = c.props.collapsed !== true;
      c.props.collapsed = collapsed;
      const header = kanbanCardHeaderHeight(c as NodeOf<"kanbanCard">, finiteOr(c.width));
      c.height = collapsed ? header : header + CARD_MIN_BODY;
    });
  });
}

/**
 * Sets the width in cells of the outermost container of the node (a free card's own) and lays it out.
 * Anything but a positive whole number of cells is refused.
 */
export function setKanbanWidth(editor: EditorPort, id: string, cells: number): void {
  const node = editor.getNode(id);
  if (!node || !isKanbanKind(node.type) || !Number.isInteger(cells) || cells < 1) return;
  commitKanban(editor, (tools, live) => {
    const owner = kanbanRoot(tools, id);
    relayoutWithConnectors(tools, live, owner, () => {
      const o = tools.node(owner)!;
      if (o.props.widthCells !== cells) o.props.widthCells = cells;
      if (o.type === "kanbanCard") {
        o.width = KANBAN_CELL * cells;
        o.height = fitCardHeight(o);
      }
    });
  });
}

/**
 * Drops dragged lists and cards into the board or list under the point (or near their centre) or frees them,
 * and renumbers the stacking bands. One recorded commit: inside a drag's gesture it closes the drag's step.
 */
export function finishKanbanDrag(editor: EditorPort, ids: readonly string[], point: Point | null): void {
  editor.commit(kanbanDropMutator(editor, ids, point));
}

/** The change of `finishKanbanDrag`, for a caller that joins it to a gesture of its own. */
export function kanbanDropMutator(editor: EditorPort, ids: readonly string[], point: Point | null) {
  const live = editor.getScene().nodes;
  return (draft: Scene, tools: DraftTools): void => {
    const k: KanbanNodes = { nodes: live, node: (i) => tools.node(i) };
    applyKanbanDrop(k, ids, point, (id, change) => relayoutWithConnectors(tools, live, id, change));
    renumberZBands(draft);
  };
}

// ---- size animation ----

interface SizeAnimation {
  editor: EditorPort;
  cancelled: boolean;
}

const running = new Map<string, SizeAnimation>();
let generation = 0;

/** Advances whenever running size animations are cancelled (undo, redo), so a renderer can forget its timings. */
export function getKanbanAnimGeneration(): number {
  return generation;
}

export function cancelKanbanAnimations(): void {
  for (const a of running.values()) a.cancelled = true;
  running.clear();
  generation++;
}

function setSize(editor: EditorPort, id: string, w: number, h: number): void {
  editor.commit((_d, tools) => {
    const n = tools.node(id);
    if (!n) return;
    if (n.width !== w) n.width = w;
    if (n.height !== h) n.height = h;
  }, false);
}

/**
 * Grows or shrinks a board or list from one size to another over `durationMs` after `delayMs`, easing out.
 * Each frame commits without recording, so the change it shows is the undo step that caused it.
 */
export function animateKanbanContainerSize(
  editor: EditorPort, id: string, fromW: number, fromH: number, toW: number, toH: number, durationMs = 160, delayMs = 0,
): void {
  runSizeAnimation(editor, id, fromW, fromH, toW, toH, durationMs, delayMs, null);
}

/** Whether a board or list is easing to a size now: the sizes its frames set are not changes of their own. */
export function kanbanContainerEasing(id: string): boolean {
  return running.has(id);
}

/**
 * Eases a board or list the renderer saw change size, unless it is easing already (its own frames change its
 * size too). When it ends its container is laid out once more, so a change made while it ran is not lost.
 */
export function easeKanbanContainer(
  editor: EditorPort, id: string, from: { w: number; h: number }, to: { w: number; h: number }, delayMs = 0,
): void {
  if (running.has(id)) return;
  runSizeAnimation(editor, id, from.w, from.h, to.w, to.h, 160, delayMs, () => {
    if (editor.getNode(id)) commitKanban(editor, (tools, live) => relayoutWithConnectors(tools, live, kanbanRoot(tools, id)), false);
  });
}

function runSizeAnimation(
  editor: EditorPort, id: string, fromW: number, fromH: number, toW: number, toH: number, durationMs: number, delayMs: number,
  onDone: (() => void) | null,
): void {
  const raf = globalThis.requestAnimationFrame;
  if (typeof raf !== "function" || !editor.getNode(id)) return;
  const before = running.get(id);
  if (before) before.cancelled = true;
  const anim: SizeAnimation = { editor, cancelled: false };
  running.set(id, anim);
  setSize(editor, id, fromW, fromH);
  let start: number | null = null;
  const done = () => {
    if (running.get(id) === anim) running.delete(id);
  };
  const frame = (t: number) => {
    if (anim.cancelled || !editor.getNode(id)) return done();
    start ??= t;
    const elapsed = t - start;
    if (elapsed < delayMs) {
      raf(frame);
      return;
    }
    const p = Math.min(1, (elapsed - delayMs) / Math.max(1, durationMs));
    const e = 1 - (1 - p) ** 3;
    if (p >= 1) {
      setSize(editor, id, toW, toH);
      done();
      onDone?.();
      return;
    }
    setSize(editor, id, fromW + (toW - fromW) * e, fromH + (toH - fromH) * e);
    raf(frame);
  };
  raf(frame);
}

// ---- what the editor asks of kanban ----

/** Props whose change alters a kanban node's measured size. */
const LAYOUT_PROPS = new Set(["title", "summary", "fontSize", "fontFamily", "bold", "widthCells"]);

installKanbanHooks({
  layoutScene(scene) {
    return relayoutAllKanban(kanbanNodes(scene.nodes), scene.nodes);
  },
  relayoutAll(editor) {
    commitKanban(editor, (tools, live) => relayoutAllKanban(tools, live), false);
  },
  cancelAnimations() {
    cancelKanbanAnimations();
  },
  propsChanged(tools, live, id, keys) {
    const n = tools.node(id);
    if (!n || !isKanbanKind(n.type) || !keys.some((k) => LAYOUT_PROPS.has(k))) return;
    relayoutWithConnectors(tools, live, kanbanRoot(tools, id));
  },
});
