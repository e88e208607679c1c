// The contract of a per-kind display module. The registry (registry.ts) maps every node kind to one.

import type { Container } from "pixi.js";
import type { BoardNode } from "../../board/types";
import type { FarForm } from "../farForm";
import type { ScrollBarMetrics } from "../scrollBars";
import type { BuildContext, LayoutContext } from "./common";

export interface NodeKindView {
  /** False for connectors and drawings, whose graphics sit directly under the root. */
  hasBody: boolean;
  /** Full composition (level 0). */
  buildFull(node: BoardNode, root: Container, body: Container | null, ctx: BuildContext): void;
  /** Simplified composition (levels 1 and 2); absent means the full one is used at every level. */
  buildSimplified?(node: BoardNode, root: Container, body: Container | null, ctx: BuildContext): void;
  /** Lays an existing root out again for a new size or scroll offset. */
  layout?(root: Container, node: BoardNode, ctx: LayoutContext): void;
  /** Updates the text objects in place after a text-only change. */
  updateText?(root: Container, node: BoardNode, resolution: number): void;
  /** How far the text overflows its box. */
  overflow?(root: Container, node: BoardNode): number;
  /** Scroll-bar placement for the given offset, when the kind scrolls. */
  scrollBar?(root: Container, node: BoardNode, scrollY: number): ScrollBarMetrics | null;
  /** Whether the full form's body is clipped to the node's box (absent: always); nothing drawn may reach past it. */
  clipsBody?(node: BoardNode): boolean;
  /** Kinds rebuilt instead of re-laid out when their size changes. */
  rebuildOnResize?: boolean;
  /** Its batched far form (see farBatch); absent: always drawn from its own root. */
  far?: FarForm;
}
