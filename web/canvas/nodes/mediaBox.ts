// What videos and PDFs share around their content: the dark backdrop, the status line at the
// bottom left, and emptying the body when a new size or page means building again.

import { type Container, Graphics } from "pixi.js";
import type { BoardNode } from "../../board/types";
import { destroyTree } from "../sharedGeometry";
import { LABEL, drawClip, findLabel, labelled, nodeH, nodeW } from "./common";
import { fontStack, plainText } from "./textObjects";

export function mediaBackdrop(node: BoardNode): Graphics {
  return labelled(new Graphics().rect(0, 0, nodeW(node), nodeH(node)).fill(0x10131a), LABEL.bg);
}

/** A status line at the bottom left, moved to the top on a node too low for it. */
export function addMediaStatus(body: Container, node: BoardNode, text: string, resolution: number, label: string): void {
  const t = plainText(text, { fontFamily: fontStack(undefined), fontSize: 14, fill: 0xdfe3e8 }, resolution, label);
  const h = nodeH(node);
  t.position.set(8, h - 22 <= 8 ? 8 : h - 22);
  body.addChild(t);
}

/** Destroys everything in the body but its clip, which is redrawn for the node's size. */
export function emptyMediaBody(body: Container, node: BoardNode): void {
  const keep = body.mask ? findLabel<Graphics>(body, LABEL.clip) : null;
  for (const child of [...body.children]) if (child !== keep) destroyTree(child);
  if (keep) drawClip(keep, node);
}
