// Operations on AI answer notes that the canvas runs directly.

import type { EditorPort } from "../editor/port";
import { deepCopy } from "../editor/recorder";
import { isAnswerCard } from "../kinds/registry";
import { ANSWER_HEADER_HEIGHT, ANSWER_HEADER_WIDTH } from "../kinds/textStyle";
import { reanchorAround } from "./connectorEnds";

/** The height an expanded answer note gets at least, and when it remembers none. */
const EXPANDED_MIN_HEIGHT = 3 * ANSWER_HEADER_HEIGHT;

/**
 * Shows only the header of an answer card, or its body again at the height it had before, in one undo
 * step; attached connector ends keep their anchors. The new collapsed state, or false when nothing was done.
 */
export function toggleAnswerCollapsed(editor: EditorPort, id: string): boolean {
  const node = editor.getNode(id);
  if (!isAnswerCard(node)) return false;
  const meta = node.props.aiMeta && typeof node.props.aiMeta === "object" ? (node.props.aiMeta as Record<string, unknown>) : {};
  const collapse = meta.bodyCollapsed !== true;
  const live = editor.getScene().nodes;
  editor.commit((_d, tools) => {
    const n = tools.node(id)!;
    const put = reanchorAround(tools, live, new Set([id]));
    const next = deepCopy(meta);
    if (collapse) {
      next.expandedHeight = n.height;
      n.height = ANSWER_HEADER_HEIGHT;
    } else {
      const remembered = typeof next.expandedHeight === "number" && Number.isFinite(next.expandedHeight) ? next.expandedHeight : 0;
      n.height = Math.max(EXPANDED_MIN_HEIGHT, remembered);
    }
    next.bodyCollapsed = collapse;
    n.props.aiMeta = next;
    n.width = Math.max(ANSWER_HEADER_WIDTH, n.width);
    put();
  }, { label: collapse ? "collapse answer" : "expand answer", ids: [id] });
  return collapse;
}

/** Whether world point (x, y) lies on the collapse button in an answer note's header. */
export function onAnswerCollapseButton(node: { x: number; y: number; width: number }, x: number, y: number): boolean {
  const right = node.x + node.width - 8;
  const middle = node.y + ANSWER_HEADER_HEIGHT / 2;
  return x >= right - 22 && x <= right && y >= middle - 11 && y <= middle + 11;
}
