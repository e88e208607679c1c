import { worldToLocal } from "../geometry";
import type { BoardNode, Bounds, NodeOf, NodeType } from "../types";
import { agentRunKind } from "./agentRun";
import { codeKind } from "./code";
import { connectorKind } from "./connector";
import { drawingKind } from "./drawing";
import { fileLinkKind } from "./fileLink";
import { frameKind } from "./frame";
import { imageKind } from "./image";
import { kanbanBoardKind } from "./kanbanBoard";
import { kanbanCardKind } from "./kanbanCard";
import { kanbanGroupKind } from "./kanbanGroup";
import { defaultSizeLimits, type EditableText, type HitTolerance, type KanbanPart, type KindModule, SECTION_GROUPS, type SectionGroup, type SectionModel, type Size } from "./kind";
import { nestedBoardKind } from "./nestedBoard";
import { pdfKind } from "./pdf";
import { shapeKind } from "./shape";
import { stickyKind } from "./sticky";
import { textKind } from "./text";
import { videoKind } from "./video";
import { webKind } from "./web";

/** kind → its module. A new kind is a new module plus one line here (the type checker insists). */
export const KINDS: { readonly [T in NodeType]: KindModule<T> } = {
  sticky: stickyKind,
  shape: shapeKind,
  text: textKind,
  code: codeKind,
  frame: frameKind,
  image: imageKind,
  video: videoKind,
  pdf: pdfKind,
  fileLink: fileLinkKind,
  nestedBoard: nestedBoardKind,
  web: webKind,
  connector: connectorKind,
  drawing: drawingKind,
  kanbanBoard: kanbanBoardKind,
  kanbanGroup: kanbanGroupKind,
  kanbanCard: kanbanCardKind,
  agentRun: agentRunKind,
};

/** The module of a kind, or undefined for a type this version does not know (kept as read). */
export function kindModule(type: string): KindModule | undefined {
  return Object.prototype.hasOwnProperty.call(KINDS, type) ? (KINDS[type as NodeType] as KindModule) : undefined;
}

/** A props field as readers see it: the stored value, else the kind's absent value. */
export function propOr<T extends NodeType, K extends keyof NodeOf<T>["props"] & string>(
  node: NodeOf<T>,
  key: K,
): NodeOf<T>["props"][K] {
  const v = node.props?.[key];
  if (v !== undefined) return v;
  const absent = kindModule(node.type)?.absent as Record<string, unknown> | undefined;
  return absent?.[key] as NodeOf<T>["props"][K];
}

/** The size a resize gives this node; unknown kinds get the general minimum of 16 × 16. */
export function sizeLimits(node: BoardNode, width: number, height: number): Size {
  const mod = kindModule(node.type);
  return mod ? mod.sizeLimits(node as never, width, height) : defaultSizeLimits(node, width, height);
}

export function isRotatable(type: string): boolean {
  return kindModule(type)?.rotatable ?? true;
}

/** An AI answer note: a node of a kind that can be one, whose `aiRole` is "answer". */
export function isAiAnswer(node: { type: string; props?: unknown } | null | undefined): boolean {
  if (!node || !kindModule(node.type)?.answerNote) return false;
  const props = node.props;
  return typeof props === "object" && props !== null && (props as { aiRole?: unknown }).aiRole === "answer";
}

/** How the node's text is edited in place; null for a node without text to edit or of an unknown kind. */
export function textEditOf(node: BoardNode): EditableText | null {
  return kindModule(node.type)?.textEdit(node as never) ?? null;
}

/** An AI answer note shown as the answer card, with the header button that folds its body away. */
export function isAnswerCard<N extends { type: string; props?: unknown }>(node: N | null | undefined): node is N {
  return !!node && isAiAnswer(node) && kindModule(node.type)?.answerNote === "card";
}

/** Whether nodes of this kind show a text body of their own that scrolls inside them. */
export function hasTextBody(type: string): boolean {
  return kindModule(type)?.hasText ?? false;
}

export function isKanbanKind(type: string): boolean {
  return kanbanPart(type) !== null;
}

/** The kinds that make up kanban boards. */
export const KANBAN_KINDS: readonly NodeType[] = (Object.keys(KINDS) as NodeType[]).filter(isKanbanKind);

export function kanbanPart(type: string): KanbanPart | null {
  return kindModule(type)?.kanban ?? null;
}

/** The asset ids one node refers to, as its kind reads them; none for an unknown kind. */
export function nodeAssetIds(node: BoardNode): string[] {
  const mod = kindModule(node.type);
  return mod ? mod.assetIds(node as never) : [];
}

/** Asset ids the nodes refer to, distinct, in first-seen order. */
export function sceneAssetIds(nodes: readonly BoardNode[]): string[] {
  const seen = new Set<string>();
  for (const n of nodes) for (const id of nodeAssetIds(n)) seen.add(id);
  return [...seen];
}

/** Whether a world point hits the node as its kind shows it; by default, its (turned) rectangle. */
export function nodeHits(node: BoardNode, x: number, y: number, tol: HitTolerance): boolean {
  const hits = kindModule(node.type)?.hits;
  if (hits) return hits(node as never, x, y, tol);
  const p = worldToLocal(node, x, y);
  return p.x >= 0 && p.y >= 0 && p.x <= node.width && p.y <= node.height;
}

/** A kind this version does not know offers only what every node has. */
const UNKNOWN_SECTIONS: SectionModel = {
  text: null,
  appearance: { fill: false, border: false, opacity: false, media: false },
  content: false,
  arrange: true,
  common: true,
};

export function sectionModelFor(type: string): SectionModel {
  return kindModule(type)?.toolbarSections ?? UNKNOWN_SECTIONS;
}

/** A kind's toolbar groups, in the fixed order. */
export function toolbarGroupsFor(type: string): SectionGroup[] {
  const m = sectionModelFor(type);
  const a = m.appearance;
  const has: Record<SectionGroup, boolean> = {
    text: m.text !== null,
    appearance: a.fill || a.border || a.opacity || a.media,
    content: m.content,
    arrange: m.arrange,
    common: m.common,
  };
  return SECTION_GROUPS.filter((g) => has[g]);
}

/** The groups every one of the nodes has, in the fixed order. */
export function selectionToolbarGroups(types: readonly string[]): SectionGroup[] {
  const each = types.map(toolbarGroupsFor);
  return SECTION_GROUPS.filter((g) => each.every((list) => list.includes(g)));
}

/** Whether a marquee over the world rectangle takes the node, given whether its box meets the rectangle. */
export function nodeInMarquee(node: BoardNode, rect: Bounds, boxMeets: boolean): boolean {
  const own = kindModule(node.type)?.inMarquee;
  return own ? own(node as never, rect, boxMeets) : boxMeets;
}
