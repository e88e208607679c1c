// Header heights of kanban boards, lists and cards, measured as the kanban layout measures them.

import { kanbanCardHeaderHeight } from "../../board/kinds/kanbanCard";
import { countTextLines } from "../../board/textLines";
import type { BoardNode, NodeOf } from "../../board/types";
import { nodeW, str } from "./common";

function boardTitleLines(node: BoardNode): number {
  return countTextLines(str(node.props.title), Math.max(24, nodeW(node) - 16 - 34), { fontSize: 16, bold: true });
}

export function boardHeaderHeight(node: BoardNode): number {
  return Math.max(64, 14 + boardTitleLines(node) * 19.2 + 6 + 13 + 8);
}

/** Top of the list-count line inside the board header. */
export function boardCountLineY(node: BoardNode): number {
  return 14 + boardTitleLines(node) * 19.2 + 6;
}

export function listHeaderHeight(node: BoardNode): number {
  const L = countTextLines(str(node.props.title), Math.max(24, nodeW(node) - 12 - 34), { fontSize: 14, bold: true });
  return Math.max(32, 7 + L * 16.8 + 8);
}

export function cardHeaderHeight(node: BoardNode): number {
  return kanbanCardHeaderHeight(node as NodeOf<"kanbanCard">, nodeW(node));
}
