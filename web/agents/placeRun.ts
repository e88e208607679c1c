import { addAgentRun } from "../board/ops/create";
import type { BoardEditor } from "../board";
import type { AgentRunProps } from "../board/types";
import { runPlacement } from "./steps";

/** Puts a run on the board at the world point shown near the canvas's top-left corner; answers the node's id. */
export function placeAgentRun(editor: BoardEditor, run: AgentRunProps): string {
  const at = runPlacement(editor.getMeta().viewport);
  return addAgentRun(editor, at.x, at.y, run);
}

/** The folder of a board file: its path without the last component; none for a board without a file. */
export function boardFolder(path: string | null | undefined): string | undefined {
  if (!path) return undefined;
  const cut = Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\"));
  return cut > 0 ? path.slice(0, cut) : cut === 0 ? path.slice(0, 1) : undefined;
}
