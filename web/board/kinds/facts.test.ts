import { describe, expect, it } from "vitest";
import { NODE_TYPES, type BoardNode, type NodeType } from "../types";
import { zBandOf, type ZBand } from "../zbands";
import { hasTextBody, isAiAnswer, isAnswerCard, isKanbanKind, isRotatable, kanbanPart, KINDS, nodeAssetIds, sceneAssetIds, textEditOf } from "./registry";

// One table per kind fact, typed over every kind: a new kind must be added to each or this file fails to compile.
const ROTATABLE: Record<NodeType, boolean> = {
  sticky: true, shape: true, text: true, code: true, frame: false, image: true, video: true, pdf: true, fileLink: true,
  nestedBoard: true, web: true, connector: false, drawing: true, kanbanBoard: false, kanbanGroup: false, kanbanCard: false,
  agentRun: true,
};
/** Whether a node of the kind marked as an answer is one, and whether it shows as the answer card. */
const ANSWER_NOTE: Record<NodeType, "card" | "plain" | null> = {
  sticky: "card", shape: null, text: "plain", code: null, frame: null, image: null, video: null, pdf: null, fileLink: null,
  nestedBoard: null, web: null, connector: null, drawing: null, kanbanBoard: null, kanbanGroup: null, kanbanCard: null,
  agentRun: null,
};
const answerRow = (node: BoardNode) => (isAnswerCard(node) ? "card" : isAiAnswer(node) ? "plain" : null);
const HAS_TEXT: Record<NodeType, boolean> = {
  sticky: true, shape: false, text: true, code: false, frame: false, image: false, video: false, pdf: false, fileLink: false,
  nestedBoard: false, web: false, connector: false, drawing: false, kanbanBoard: false, kanbanGroup: false, kanbanCard: true,
  agentRun: false,
};
/** Its kanban part as "members prop → member kind / where props.parentId ranks", or null. */
const KANBAN: Record<NodeType, string | null> = {
  sticky: null, shape: null, text: null, code: null, frame: null, image: null, video: null, pdf: null, fileLink: null,
  nestedBoard: null, web: null, connector: null, drawing: null, kanbanBoard: "groupIds→kanbanGroup/-",
  kanbanGroup: "cardIds→kanbanCard/last", kanbanCard: "-/first", agentRun: null,
};
const kanbanRow = (type: string): string | null => {
  const part = kanbanPart(type);
  return part && `${part.members ? `${part.members.prop}→${part.members.kind}` : "-"}/${part.listedIn ?? "-"}`;
};
const Z_BAND: Record<NodeType, ZBand> = {
  sticky: "node", shape: "node", text: "node", code: "node", frame: "frame", image: "node", video: "node", pdf: "node", fileLink: "node",
  nestedBoard: "node", web: "node", connector: "connector", drawing: "drawing", kanbanBoard: "board", kanbanGroup: "group", kanbanCard: "card",
  agentRun: "node",
};
/** How a node with text edits it: form, field, whether it opens locked, whether it is a free text box. */
const TEXT_EDIT: Record<NodeType, string | null> = {
  sticky: "rich text", shape: "plain text locked", text: "rich text free", code: "plain text locked", frame: "plain title",
  image: null, video: null, pdf: null, fileLink: null, nestedBoard: null, web: null, connector: "plain label", drawing: null,
  kanbanBoard: "plain title", kanbanGroup: "plain title", kanbanCard: "plain summaryOrBody", agentRun: null,
};
const textEditRow = (node: BoardNode): string | null => {
  const e = textEditOf(node);
  return e && [e.form, e.field, e.form === "plain" && e.readsWhenLocked && "locked", e.freeText && "free"].filter(Boolean).join(" ");
};

/** What a node carrying every asset field reports, per kind (a web page only in local mode). */
const ASSETS: Record<NodeType, string[]> = {
  sticky: [], shape: [], text: [], code: [], frame: [], image: ["a"], video: ["a", "poster"], pdf: ["a"], fileLink: ["icon"],
  nestedBoard: ["thumb"], web: ["a"], connector: [], drawing: [], kanbanBoard: [], kanbanGroup: [], kanbanCard: [], agentRun: [],
};

const withEverything = (type: string, extra: Record<string, unknown> = {}): BoardNode => ({
  id: `${type}_1`, type, x: 0, y: 0, width: 10, height: 10, rotation: 0, zIndex: 0,
  props: { assetId: "a", posterAssetId: "poster", thumbAssetId: "thumb", iconAssetId: "icon", mode: "local", aiRole: "answer", ...extra },
});

describe("kind facts", () => {
  it("the registry holds exactly the known kinds", () => {
    expect(Object.keys(KINDS).sort()).toEqual([...NODE_TYPES].sort());
  });

  it.each(NODE_TYPES)("%s answers every fact from its own module", (type) => {
    expect({
      rotatable: isRotatable(type),
      answerNote: answerRow(withEverything(type)),
      hasText: hasTextBody(type),
      kanban: kanbanRow(type),
      zBand: zBandOf(type),
      assets: nodeAssetIds(withEverything(type)),
      textEdit: textEditRow(withEverything(type, { kind: "rect" })),
    }).toEqual({ textEdit: TEXT_EDIT[type], rotatable: ROTATABLE[type], answerNote: ANSWER_NOTE[type], hasText: HAS_TEXT[type], kanban: KANBAN[type], zBand: Z_BAND[type], assets: ASSETS[type] });
  });

  it("treats an unknown kind as plain: rotatable, no text body, no assets, never an answer note, stacked with nodes", () => {
    const odd = withEverything("hologram");
    expect([isRotatable(odd.type), hasTextBody(odd.type), isKanbanKind(odd.type), isAiAnswer(odd), nodeAssetIds(odd), zBandOf(odd.type)]).toEqual([true, false, false, false, [], "node"]);
  });

  it("counts a remote web page, an empty id and a question note as nothing", () => {
    expect(nodeAssetIds(withEverything("web", { mode: "remote" }))).toEqual([]);
    expect(nodeAssetIds(withEverything("image", { assetId: "" }))).toEqual([]);
    expect(isAiAnswer(withEverything("text", { aiRole: "ask" }))).toBe(false);
    expect([textEditOf(withEverything("shape", { kind: "braceLeft" })), textEditOf(withEverything("hologram"))]).toEqual([null, null]);
    expect(sceneAssetIds([withEverything("video"), withEverything("image"), withEverything("fileLink")])).toEqual(["a", "poster", "icon"]);
  });
});
