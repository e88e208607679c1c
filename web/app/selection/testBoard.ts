// A small board for the selection toolbar's tests.

import { BoardEditor } from "../../board/editor/BoardEditor";
import { defaultMeta } from "../../board/model";
import type { BoardNode } from "../../board/types";

export const node = (id: string, type: string, props: Record<string, unknown> = {}, extra: Partial<BoardNode> = {}): BoardNode => ({
  id,
  type,
  x: 0,
  y: 0,
  width: 100,
  height: 100,
  rotation: 0,
  zIndex: 0,
  props,
  ...extra,
});

export function editorWith(nodes: BoardNode[]): BoardEditor {
  const e = new BoardEditor();
  e.load({ version: 1, nodes }, defaultMeta());
  return e;
}
