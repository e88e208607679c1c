// Styling the text of a sticky, a text box or a kanban card, whole or in part.

import type { EditorPort } from "../editor/port";
import { currentContentPalette } from "../palette";
import { allRunsHave, applyStyleToAll, applyStyleToRange, runsForText, runsText, type StylePatch } from "../richText";
import { updateNodeProps } from "./selection";

/** One undo step. Styling the whole text of a sticky or text box also sets the node's own style. */
export function applyRichTextStyle(editor: EditorPort, id: string, range: { start: number; end: number } | null, patch: StylePatch): void {
  const node = editor.getNode(id);
  if (!node || (node.type !== "sticky" && node.type !== "text" && node.type !== "kanbanCard")) return;
  const p = node.props;
  const card = node.type === "kanbanCard";
  const text = card && typeof p.body === "string" ? p.body : typeof p.text === "string" ? p.text : "";
  const color = card ? (typeof p.color === "string" && p.color ? p.color : currentContentPalette().text) : node.type === "text" ? p.color : undefined;
  const before = runsForText(text, p.runs, { ...p, color });
  const partial = !!range && range.start !== range.end;
  const runs = partial ? applyStyleToRange(before, range.start, range.end, patch) : applyStyleToAll(before, patch);
  if (card) {
    updateNodeProps(editor, id, { body: runsText(runs), runs });
    return;
  }
  const props: Record<string, unknown> = { text: runsText(runs), runs };
  if (!partial) {
    if ("fontFamily" in patch) props.fontFamily = patch.fontFamily || undefined;
    if ("fontSize" in patch) props.fontSize = patch.fontSize || (node.type === "text" ? 24 : "auto");
    if (node.type === "text" && "color" in patch) props.color = patch.color || currentContentPalette().text;
    for (const k of ["bold", "italic", "underline", "strike"] as const) props[k] = allRunsHave(runs, k) ? true : undefined;
  }
  updateNodeProps(editor, id, props);
}
