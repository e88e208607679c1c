// Far out, nodes that were never built are drawn as boxes in one graphic instead of being built.
//
// Zoomed out over a large board every node is a few pixels: building a root for each would cost seconds and
// gigabytes for a picture where each is a coloured speck. Nodes that already have a root keep it (simplified by
// their level-of-detail batch); the others are one box each in their fill colour, in one graphic that is redrawn
// when the scene or the set of built nodes changes, and are built when the view comes close enough to show them.

import { type Container, Graphics } from "pixi.js";
import type { BoardNode } from "../board/types";
import { hexOr } from "./colors";
import { FAR_PICTURE_MAX_ZOOM } from "./farPicture";

export const FAR_SKETCH_LABEL = "nookpane-far-sketch";

/** Below this zoom nodes without a root are sketched rather than built. */
export const FAR_SKETCH_MAX_ZOOM = FAR_PICTURE_MAX_ZOOM;

const NEUTRAL = 0xc8ccd2;

/** The colour a node's box is sketched in: its fill, else its stroke, else a neutral grey. */
export function sketchColour(node: BoardNode): number {
  const p = node.props;
  return hexOr(typeof p.fill === "string" ? p.fill : typeof p.stroke === "string" ? p.stroke : undefined, NEUTRAL);
}

export function createFarSketch(content: Container) {
  let graphic: Graphics | null = null;
  let key = "";

  function drop(): void {
    graphic?.destroy();
    graphic = null;
    key = "";
  }

  /**
   * Shows the boxes of the nodes without a root when the zoom is far enough out, else nothing. `stateKey` names
   * the scene and the built set: the graphic is redrawn only when it changes.
   */
  function update(zoom: number, nodes: readonly BoardNode[], built: (id: string) => boolean, stateKey: string): void {
    if (!(zoom < FAR_SKETCH_MAX_ZOOM)) {
      if (graphic) drop();
      return;
    }
    if (graphic && key === stateKey) return;
    if (!graphic) {
      graphic = new Graphics({ label: FAR_SKETCH_LABEL });
      content.addChild(graphic);
    }
    key = stateKey;
    const g = graphic.clear();
    for (const n of nodes) {
      if (built(n.id)) continue;
      g.rect(n.x, n.y, Math.max(1, n.width), Math.max(1, n.height)).fill(sketchColour(n));
    }
  }

  return { update, drop, graphic: () => graphic, showing: () => graphic !== null };
}
