import type { Bounds, NodeOf, NodeType, PropsByType } from "../types";
import type { ZBand } from "../zbands";

export interface Size {
  width: number;
  height: number;
}

/** How far from its outline a point still hits a node, in world units: `a` beside it, `t` above a title. */
export interface HitTolerance {
  a: number;
  t: number;
}

/** Which groups of the selection toolbar a kind offers; published by the toolbar for what reads it. */
export interface SectionModel {
  readonly text: "rich" | "plain" | null;
  readonly appearance: { readonly fill: boolean; readonly border: boolean; readonly opacity: boolean; readonly media: boolean };
  readonly content: boolean;
  readonly arrange: boolean;
  readonly common: boolean;
}

export const SECTION_GROUPS = ["text", "appearance", "content", "arrange", "common"] as const;
export type SectionGroup = (typeof SECTION_GROUPS)[number];

/** How a node's text is edited in place. */
export interface EditableText {
  /** "rich": styled runs in the rich editor; "plain": one props field in a plain field. */
  readonly form: "rich" | "plain";
  /** The props field written; "summaryOrBody": the kanban card field the edit was opened on. */
  readonly field: "text" | "title" | "label" | "summaryOrBody";
  /** Whether a locked or grouped node still opens, read-only, so its text can be read and copied. */
  readonly readsWhenLocked: boolean;
  /** Whether it is a free text box: sized by its text as it is typed, gone once emptied, its colour in its runs. */
  readonly freeText: boolean;
}

export const RICH_TEXT_EDIT: EditableText = { form: "rich", field: "text", readsWhenLocked: true, freeText: false };
export const PLAIN_TEXT_EDIT: EditableText = { form: "plain", field: "text", readsWhenLocked: true, freeText: false };
export const TITLE_EDIT: EditableText = { form: "plain", field: "title", readsWhenLocked: false, freeText: false };

/** `textEdit` of a kind without text to edit. */
export function noTextEdit(): null {
  return null;
}

/** How a kanban kind is tied to the others: what it holds and what holds it. */
export interface KanbanPart {
  /** The props field listing its members in order (a board's lists, a list's cards) and their kind; null: none. */
  readonly members: { readonly prop: "groupIds" | "cardIds"; readonly kind: NodeType } | null;
  /**
   * How `props.parentId`, the list or board it sits in, ranks against a frame in `parentId`: a card belongs to its
   * list whatever frame it lies on ("first"); a list is the board's only when no frame holds it ("last"); null: it
   * sits in none.
   */
  readonly listedIn: "first" | "last" | null;
}

/** Per-kind behaviour of the board model; one module per kind, looked up through the registry. */
export interface KindModule<T extends NodeType = NodeType> {
  readonly type: T;
  /** Prefix of ids made by this kind's creating operation. */
  readonly idPrefix: string;
  /** What readers assume for a props field that is absent. */
  readonly absent: Readonly<Partial<PropsByType[T]>>;
  /** Whether the editor ever rotates nodes of this kind. */
  readonly rotatable: boolean;
  /**
   * How a node of this kind shows as an AI answer note (`props.aiRole` "answer"): as the answer card, whose header
   * has a button that folds the body away, or as its plain text; null: it is never one.
   */
  readonly answerNote: "card" | "plain" | null;
  /** Whether its body is a text of its own that scrolls inside the node (text box, scroll bar, fades). */
  readonly hasText: boolean;
  /** How its text is edited in place; null when it has none to edit. */
  textEdit(node: NodeOf<T>): EditableText | null;
  /** Its part in a kanban board (board, list or card), which lays it out and never rotates it; null for none. */
  readonly kanban: KanbanPart | null;
  /** The selection toolbar's groups for a node of this kind. */
  readonly toolbarSections: SectionModel;
  /** The stacking band its nodes are kept in (frames below everything, ink on top). */
  readonly zBand: ZBand;
  /** The ids of the assets a node shows or carries: saved with the board, redrawn when their bytes arrive. */
  assetIds(node: NodeOf<T>): string[];
  /**
   * Whether a world point hits what the node shows. Absent: the point, turned back by the node's rotation,
   * lies in its rectangle.
   */
  hits?(node: NodeOf<T>, x: number, y: number, tol: HitTolerance): boolean;
  /**
   * Whether a marquee over the world rectangle takes the node, given whether the node's box meets it. Absent:
   * when its box meets it.
   */
  inMarquee?(node: NodeOf<T>, rect: Bounds, boxMeets: boolean): boolean;
  /** The size a resize actually gives a node of this kind when asked for width × height. */
  sizeLimits(node: NodeOf<T>, width: number, height: number): Size;
}

export function atLeast(minWidth: number, minHeight: number, width: number, height: number): Size {
  return { width: Math.max(minWidth, width), height: Math.max(minHeight, height) };
}

/** `assetIds` of a kind without assets. */
export function noAssets(): string[] {
  return [];
}

/** `assetIds` reading the given props fields, each when it holds a non-empty string. */
export function assetsIn(...keys: string[]): (node: { props: object }) => string[] {
  return (node) => {
    const props = (node.props ?? {}) as Record<string, unknown>;
    const out: string[] = [];
    for (const k of keys) {
      const v = props[k];
      if (typeof v === "string" && v !== "") out.push(v);
    }
    return out;
  };
}

export function defaultSizeLimits(_node: unknown, width: number, height: number): Size {
  return atLeast(16, 16, width, height);
}

export const DEFAULT_FONT_FAMILY = "Segoe UI";

/** Absent values of the text style shared by several kinds. */
export const TEXT_STYLE_ABSENT = {
  fontFamily: DEFAULT_FONT_FAMILY,
  bold: false,
  italic: false,
  underline: false,
  strike: false,
} as const;
