// Header heights of kanban boards, lists and cards, measured as the kanban layout measures them.

import { kanbanCardHeaderHeight } from "../../board/kinds/kanbanCard";
import type { BoardNode, NodeOf } from "../../board/types";
import { nodeW } from "./common";

export { boardCountLineY, boardHeaderHeight, listHeaderHeight } from "../../board/kanban";

export function cardHeaderHeight(node: BoardNode): number {
  return kanbanCardHeaderHeight(node as NodeOf<"kanbanCard">, nodeW(node));
}
