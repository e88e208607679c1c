import { finiteOr } from "../geometry";
import { countTextLines } from "../textLines";
import type { NodeOf } from "../types";
import { DEFAULT_FONT_FAMILY, type EditableText, type KindModule, noAssets, PLAIN_TEXT_EDIT } from "./kind";
import { snapKanbanWidth } from "./kanbanWidth";

export const CARD_MIN_BODY = 128;

/** Height of a card's header (all of a collapsed card) at the given width. */
export function kanbanCardHeaderHeight(node: NodeOf<"kanbanCard">, width: number): number {
  const p = node.props ?? {};
  const fontSize = finiteOr(p.fontSize, 13);
  const lines = countTextLines(typeof p.summary === "string" ? p.summary : "", Math.max(24, width - 12 - 26), {
    fontSize,
    bold: p.bold !== false,
    fontFamily: typeof p.fontFamily === "string" ? p.fontFamily : DEFAULT_FONT_FAMILY,
  });
  return Math.max(64, 8 + lines * 17 + 8);
}

const CARD_EDIT: EditableText = { ...PLAIN_TEXT_EDIT, field: "summaryOrBody", readsWhenLocked: false };

export const kanbanCardKind: KindModule<"kanbanCard"> = {
  type: "kanbanCard",
  idPrefix: "kc",
  rotatable: false,
  answerNote: null,
  hasText: true,
  textEdit: () => CARD_EDIT,
  kanban: { members: null, listedIn: "first" },
  toolbarSections: { text: "plain", appearance: { fill: false, border: false, opacity: true, media: false }, content: true, arrange: true, common: true },
  zBand: "card",
  assetIds: noAssets,
  absent: {
    summary: "",
    body: "",
    collapsed: false,
    widthCells: 8,
    fontSize: 13,
    fontFamily: DEFAULT_FONT_FAMILY,
    bold: true,
    italic: false,
    underline: false,
    strike: false,
    fillAlpha: 1,
  },
  sizeLimits: (node, w, h) => {
    const width = snapKanbanWidth(w);
    const header = kanbanCardHeaderHeight(node, width);
    const height = node.props?.collapsed === true ? header : header + Math.max(CARD_MIN_BODY, h - header);
    return { width, height };
  },
};
