// Header heights of kanban boards, lists and cards, as the kanban layout computes them.

import type { BoardNode } from "../../board/types";
import { countTextLinesPixi } from "./lineCounter";
import { nodeW, str } from "./common";

export function boardHeaderHeight(node: BoardNode): number {
  const L = countTextLinesPixi(str(node.props.title) || "Board", Math.max(24, nodeW(node) - 16 - 34), { fontSize: 16, bold: true });
  return Math.max(64, 14 + L * 19.2 + 6 + 13 + 8);
}

/** Top of the list-count line inside the board header. */
export function boardCountLineY(node: BoardNode): number {
  const L = countTextLinesPixi(str(node.props.title) || "Board", Math.max(24, nodeW(node) - 16 - 34), { fontSize: 16, bold: true });
  return 14 + L * 19.2 + 6;
}

export function listHeaderHeight(node: BoardNode): number {
  const L = countTextLinesPixi(str(node.props.title) || "List", Math.max(24, nodeW(node) - 12 - 34), { fontSize: 14, bold: true });
  return Math.max(32, 7 + L * 16.8 + 8);
}

export function cardHeaderHeight(node: BoardNode): number {
  const p = node.props;
  const L = countTextLinesPixi(str(p.summary) || "Card", Math.max(24, nodeW(node) - 12 - 26), {
    fontSize: typeof p.fontSize === "number" ? p.fontSize : 13,
    bold: p.bold !== false,
    fontFamily: typeof p.fontFamily === "string" ? p.fontFamily : undefined,
  });
  return Math.max(64, 8 + L * 17 + 8);
}
