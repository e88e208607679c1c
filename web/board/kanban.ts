// The kanban layout: boards stack their lists left to right, lists stack their cards top to bottom, and the
// sizes follow the width in cells and the measured titles. Pure functions over the nodes; inside a commit they
// are handed the draft's nodes, so every write is recorded, and they write only what changes.

import { finiteOr, nodeBounds } from "./geometry";
import { CARD_MIN_BODY, kanbanCardHeaderHeight } from "./kinds/kanbanCard";
import { kanbanPart } from "./kinds/registry";
import { KANBAN_CELL } from "./kinds/kanbanWidth";
import { countTextLines } from "./textLines";
import type { BoardNode, NodeOf, Point } from "./types";
import { zIndexFor } from "./zbands";

export const KANBAN_BOARD_PADDING = 4;
export const KANBAN_LIST_GAP = 3;
export const KANBAN_CARD_INSET = 4;
export const KANBAN_CARD_GAP = 3;
/** How far outside a board (or, for cards, at least this far outside a list) a dragged item still drops in. */
export const KANBAN_DROP_REACH = 28;
const MAX_ROOT_STEPS = 8;

/** The nodes a layout reads and writes: all of them, and one by id. */
export interface KanbanNodes {
  readonly nodes: readonly BoardNode[];
  node(id: string): BoardNode | undefined;
}

/** Lookup over a plain array (outside a commit: a load, a test, a hit test). */
export function kanbanNodes(nodes: readonly BoardNode[]): KanbanNodes {
  let byId: Map<string, BoardNode> | null = null;
  return {
    nodes,
    node(id) {
      byId ??= new Map(nodes.map((n) => [n.id, n] as const));
      return byId.get(id);
    },
  };
}

const str = (v: unknown): string | null => (typeof v === "string" && v !== "" ? v : null);
const idList = (v: unknown): string[] => (Array.isArray(v) ? v.filter((x): x is string => typeof x === "string") : []);
const cellsOf = (n: BoardNode): number => {
  const c = n.props?.widthCells;
  return typeof c === "number" && Number.isFinite(c) && c > 0 ? c : 8;
};

/** Writes a field only when its value changes: inside a commit every write counts as a change. */
function put<K extends "x" | "y" | "width" | "height" | "zIndex">(n: BoardNode, key: K, value: number): void {
  if (n[key] !== value) n[key] = value;
}
function putProp(n: BoardNode, key: string, value: unknown): void {
  if (n.props[key] !== value) n.props[key] = value;
}

// ---- heights ----

function titleLines(node: BoardNode, width: number, fontSize: number): number {
  return countTextLines(typeof node.props?.title === "string" ? node.props.title : "", width, { fontSize, bold: true });
}

/** Top of the list-count line in a board's header: below the title block. */
export function boardCountLineY(board: BoardNode): number {
  const L = titleLines(board, Math.max(24, finiteOr(board.width) - 16 - 34), 16);
  return 14 + L * 19.2 + 6;
}

export function boardHeaderHeight(board: BoardNode): number {
  return Math.max(64, boardCountLineY(board) + 13 + 8);
}

export function listHeaderHeight(list: BoardNode): number {
  const L = titleLines(list, Math.max(24, finiteOr(list.width) - 12 - 34), 14);
  return Math.max(32, 7 + L * 16.8 + 8);
}

/** A collapsed card is its header; an expanded one keeps at least the minimum body below it. */
export function fitCardHeight(card: BoardNode, height = finiteOr(card.height)): number {
  const header = kanbanCardHeaderHeight(card as NodeOf<"kanbanCard">, finiteOr(card.width));
  return card.props?.collapsed === true ? header : header + Math.max(CARD_MIN_BODY, height - header);
}

// ---- membership ----

function membersOf(k: KanbanNodes, container: BoardNode): BoardNode[] {
  const members = kanbanPart(container.type)?.members;
  const out: BoardNode[] = [];
  for (const id of members ? idList(container.props?.[members.prop]) : []) {
    const n = k.node(id);
    if (n && n.type === members?.kind) out.push(n);
  }
  return out;
}

/** From a card up to its list and from a list up to its board: the topmost container, or the node itself. */
export function kanbanRoot(k: Pick<KanbanNodes, "node">, id: string): string {
  let cur = id;
  const seen = new Set([id]);
  for (let step = 0; step < MAX_ROOT_STEPS; step++) {
    const n = k.node(cur);
    if (!n || !kanbanPart(n.type)?.listedIn) break;
    const up = str(n.props?.parentId);
    const holder = up ? k.node(up) : undefined;
    const fits = holder && kanbanPart(holder.type)?.members?.kind === n.type;
    if (!fits || seen.has(up!)) break;
    seen.add(up!);
    cur = up!;
  }
  return cur;
}

/** The ids with every list of a given board and every card of those lists and of given lists, children first. */
export function kanbanDescendants(k: Pick<KanbanNodes, "node">, ids: Iterable<string>): string[] {
  const out: string[] = [];
  const seen = new Set<string>();
  const add = (id: string) => {
    if (!seen.has(id)) {
      seen.add(id);
      out.push(id);
    }
  };
  const withCards = (list: BoardNode) => {
    for (const c of idList(list.props?.cardIds)) if (k.node(c)?.type === "kanbanCard") add(c);
    add(list.id);
  };
  for (const id of ids) {
    const n = k.node(id);
    if (n?.type === "kanbanBoard") {
      for (const g of idList(n.props?.groupIds)) {
        const list = k.node(g);
        if (list?.type === "kanbanGroup") withCards(list);
      }
    } else if (n?.type === "kanbanGroup") {
      withCards(n);
      continue;
    }
    add(id);
  }
  return out;
}

// ---- layout ----

/** Stacks the list's cards below its header and sets its height to hold them. */
export function layoutList(k: KanbanNodes, list: BoardNode, baseZ: number): void {
  const header = listHeaderHeight(list);
  const cards = membersOf(k, list);
  const cells = cellsOf(list);
  let y = finiteOr(list.y) + header;
  let stack = 0;
  cards.forEach((card, i) => {
    put(card, "zIndex", baseZ + i);
    put(card, "x", finiteOr(list.x) + KANBAN_CARD_INSET);
    put(card, "y", y);
    putProp(card, "widthCells", cells);
    put(card, "width", Math.max(60, finiteOr(list.width) - 2 * KANBAN_CARD_INSET));
    put(card, "height", fitCardHeight(card));
    y += card.height + KANBAN_CARD_GAP;
    stack += card.height + KANBAN_CARD_GAP;
  });
  put(list, "height", header + KANBAN_CARD_INSET + stack);
}

function layoutBoard(k: KanbanNodes, board: BoardNode): void {
  const lists = membersOf(k, board);
  const c = cellsOf(board);
  const a = Math.max(60, KANBAN_CELL * c - 2 * KANBAN_BOARD_PADDING);
  const n = lists.length;
  put(board, "width", n >= 1 ? n * a + KANBAN_LIST_GAP * (n - 1) + 2 * KANBAN_BOARD_PADDING : KANBAN_CELL * c);
  const header = boardHeaderHeight(board);
  let tallest = 0;
  lists.forEach((list, h) => {
    putProp(list, "widthCells", c);
    put(list, "width", a);
    put(list, "x", finiteOr(board.x) + KANBAN_BOARD_PADDING + h * (a + KANBAN_LIST_GAP));
    put(list, "y", finiteOr(board.y) + header);
    put(list, "zIndex", zIndexFor("group", h));
    layoutList(k, list, zIndexFor("card", h * 1000));
    tallest = Math.max(tallest, list.height);
  });
  put(board, "height", header + tallest + KANBAN_BOARD_PADDING);
}

/** Lays out a board or a list on its own; other kinds are left as they are. */
export function layoutContainer(k: KanbanNodes, id: string): void {
  const n = k.node(id);
  if (n?.type === "kanbanGroup") {
    put(n, "width", KANBAN_CELL * cellsOf(n));
    layoutList(k, n, zIndexFor("card", 0));
  } else if (n?.type === "kanbanBoard") layoutBoard(k, n);
}

/**
 * Lays out a board or free list (or leaves a card as it is) with the connector ends attached to it or inside
 * it kept on their anchors; `change` runs after the anchors are noted, before the layout.
 */
export type ContainerRelayout = (id: string, change?: () => void) => void;

/** Every board and every list without a board. */
export function kanbanRoots(nodes: readonly BoardNode[], k: Pick<KanbanNodes, "node">): string[] {
  const out: string[] = [];
  for (const n of nodes) {
    if (n.type === "kanbanBoard") out.push(n.id);
    else if (n.type === "kanbanGroup" && kanbanRoot(k, n.id) === n.id) out.push(n.id);
  }
  return out;
}

// ---- dropping ----

const centre = (n: BoardNode): Point => {
  const b = nodeBounds(n);
  return { x: b.x + b.w / 2, y: b.y + b.h / 2 };
};

function inside(n: BoardNode, p: Point, grow: number): boolean {
  const b = nodeBounds(n);
  return p.x >= b.x - grow && p.x <= b.x + b.w + grow && p.y >= b.y - grow && p.y <= b.y + b.h + grow;
}

/** The container of the kind with the highest `zIndex` that holds the point within `grow`. */
function topmost(nodes: readonly BoardNode[], type: "kanbanBoard" | "kanbanGroup", p: Point, grow: number, skip: string): BoardNode | null {
  let best: BoardNode | null = null;
  for (const n of nodes) {
    if (n.type !== type || n.id === skip || !inside(n, p, grow)) continue;
    if (!best || finiteOr(n.zIndex) > finiteOr(best.zIndex)) best = n;
  }
  return best;
}

/** The board a dragged list or the list a dragged card would join by where its centre lies; null for none. */
export function kanbanDropTarget(nodes: readonly BoardNode[], id: string, k: Pick<KanbanNodes, "node"> = kanbanNodes(nodes)): string | null {
  const n = k.node(id);
  if (n?.type === "kanbanGroup") return topmost(nodes, "kanbanBoard", centre(n), KANBAN_DROP_REACH, id)?.id ?? null;
  if (n?.type === "kanbanCard") return topmost(nodes, "kanbanGroup", centre(n), Math.max(KANBAN_DROP_REACH, finiteOr(n.height)), id)?.id ?? null;
  return null;
}

/** Where a card goes among the list's other cards: before the first whose middle lies below the card's middle. */
function insertIndex(others: readonly BoardNode[], card: BoardNode): number {
  const cy = centre(card).y;
  const i = others.findIndex((o) => centre(o).y > cy);
  return i < 0 ? others.length : i;
}

export interface KanbanDropIndicator {
  groupId: string;
  x: number;
  y: number;
  width: number;
  index: number;
}

function indicatorIn(k: KanbanNodes, list: BoardNode, card: BoardNode): KanbanDropIndicator {
  const others = membersOf(k, list).filter((c) => c.id !== card.id);
  const index = insertIndex(others, card);
  let y: number;
  if (index > 0) y = finiteOr(others[index - 1].y) + finiteOr(others[index - 1].height) + 1.5;
  else if (others.length) y = finiteOr(others[0].y) - 1.5;
  else y = finiteOr(list.y) + listHeaderHeight(list) + 2;
  return { groupId: list.id, x: finiteOr(list.x) + KANBAN_CARD_INSET, y, width: Math.max(20, finiteOr(list.width) - 2 * KANBAN_CARD_INSET), index };
}

/** The insertion line of a dragged card in the list it would join, or null. */
export function kanbanDropIndicator(nodes: readonly BoardNode[], cardId: string, k: KanbanNodes = kanbanNodes(nodes)): KanbanDropIndicator | null {
  const card = k.node(cardId);
  if (card?.type !== "kanbanCard") return null;
  const target = kanbanDropTarget(nodes, cardId, k);
  const list = target ? k.node(target) : undefined;
  return list ? indicatorIn(k, list, card) : null;
}

/**
 * Moves the dragged lists and cards into the board or list under the drop point (or, without one, near their
 * centre), or frees them; `relayout` lays out a container with connector ends kept. Runs inside a commit.
 */
export function applyKanbanDrop(k: KanbanNodes, ids: readonly string[], point: Point | null, relayout: ContainerRelayout): void {
  const dragged = new Set(ids);
  // `k.nodes` may be the live array, read only: every write goes to the node `k.node` hands out.
  const pick = (type: "kanbanBoard" | "kanbanGroup", n: BoardNode, reach: number) => {
    const found = (point ? topmost(k.nodes, type, point, 0, n.id) : null) ?? topmost(k.nodes, type, centre(n), reach, n.id);
    return found ? (k.node(found.id) ?? null) : null;
  };
  const without = (holder: BoardNode, key: "groupIds" | "cardIds", id: string) => {
    const list = idList(holder.props[key]);
    if (list.includes(id)) holder.props[key] = list.filter((x) => x !== id);
  };
  for (const id of ids) {
    const n = k.node(id);
    if (n?.type === "kanbanGroup") {
      const target = pick("kanbanBoard", n, KANBAN_DROP_REACH);
      const formerBoards = k.nodes.filter((b) => b.type === "kanbanBoard" && b.id !== target?.id && idList(b.props?.groupIds).includes(id));
      for (const b of formerBoards) {
        without(k.node(b.id)!, "groupIds", id);
        relayout(b.id);
      }
      if (target) {
        const ordered = [...idList(target.props.groupIds).filter((g) => g !== id), id];
        const xOf = (g: string) => finiteOr(k.node(g)?.x);
        target.props.groupIds = ordered.map((g, i) => ({ g, i })).sort((p, q) => xOf(p.g) - xOf(q.g) || p.i - q.i).map((e) => e.g);
        putProp(n, "parentId", target.id);
        relayout(target.id);
      } else {
        relayout(id, () => {
          if (n.props.parentId !== undefined) delete n.props.parentId;
        });
      }
    } else if (n?.type === "kanbanCard") {
      const former = str(n.props.parentId);
      if (former && dragged.has(former)) continue;
      const target = pick("kanbanGroup", n, Math.max(KANBAN_DROP_REACH, finiteOr(n.height)));
      const formerList = former ? k.node(former) : undefined;
      if (formerList?.type === "kanbanGroup" && formerList.id !== target?.id) {
        without(formerList, "cardIds", id);
        relayout(kanbanRoot(k, formerList.id));
      }
      if (target) {
        const index = indicatorIn(k, target, n).index;
        const cards = idList(target.props.cardIds).filter((c) => c !== id);
        // The index counts cards only; find its slot among the stored ids, which may name other things.
        const members = membersOf(k, target).filter((c) => c.id !== id);
        const at = index < members.length ? cards.indexOf(members[index].id) : cards.length;
        cards.splice(at, 0, id);
        target.props.cardIds = cards;
        putProp(n, "parentId", target.id);
        relayout(kanbanRoot(k, target.id));
      } else {
        relayout(id, () => {
          if (n.props.parentId !== undefined) delete n.props.parentId;
          put(n, "width", KANBAN_CELL * cellsOf(n));
          put(n, "height", fitCardHeight(n));
        });
      }
    }
  }
}
