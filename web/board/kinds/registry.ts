import { worldToLocal } from "../geometry";
import type { BoardNode, NodeOf, NodeType } from "../types";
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
import { defaultSizeLimits, type HitTolerance, type KindModule, type Size } from "./kind";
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

/** Whether a world point hits the node as its kind shows it; by default, its (turned) rectangle. */
export function nodeHits(node: BoardNode, x: number, y: number, tol: HitTolerance): boolean {
  const hits = kindModule(node.type)?.hits;
  if (hits) return hits(node as never, x, y, tol);
  const p = worldToLocal(node, x, y);
  return p.x >= 0 && p.y >= 0 && p.x <= node.width && p.y <= node.height;
}
