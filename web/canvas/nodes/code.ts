// Code blocks. Syntax colouring and the code texture come with the code-block cache; until then a block
// shows its frame in the theme colour with the source as plain monospaced text.

import { Container, Graphics } from "pixi.js";
import type { BoardNode } from "../../board/types";
import { drawCharBlocks } from "../charBlocksGraphic";
import { type BuildContext, LABEL, labelled, nodeH, nodeW, num, str } from "./common";
import type { NodeKindView } from "./kind";
import { plainText } from "./textObjects";

const dark = (n: BoardNode) => n.props.theme !== "light";
/** The space between a code block's edge and its text, also the width left of the text (no line numbers). */
export const CODE_PADDING = 12;

function frame(node: BoardNode): Graphics {
  return labelled(new Graphics().roundRect(0, 0, nodeW(node), nodeH(node), 6).fill(dark(node) ? 0x1e1e1e : 0xf6f8fa).stroke({ width: 1, color: dark(node) ? 0x3a3a3a : 0xd0d7de }), LABEL.bg);
}

function buildFull(node: BoardNode, _root: Container, body: Container | null, ctx: BuildContext): void {
  if (!body) return;
  body.addChild(frame(node));
  if (ctx.editing) return;
  const size = num(node.props.fontSize, 13);
  const t = plainText(str(node.props.text), { fontFamily: '"DejaVu Sans Mono", Consolas, monospace', fontSize: size, lineHeight: (20 / 13) * size, fill: dark(node) ? 0xd4d4d4 : 0x24292f, wordWrap: node.props.wrap === true, wordWrapWidth: Math.max(8, nodeW(node) - 24) }, ctx.resolution);
  t.position.set(12, 10 - ctx.scrollY);
  body.addChild(t);
}

function buildSimplified(node: BoardNode, _root: Container, body: Container | null, ctx: BuildContext): void {
  if (!body) return;
  body.addChild(frame(node));
  body.addChild(drawCharBlocks(str(node.props.text), { x: 12, y: 10, wrapWidth: node.props.wrap === true ? nodeW(node) - 24 : 1e9, maxHeight: nodeH(node) - 20, fontSize: num(node.props.fontSize, 13), color: dark(node) ? 0xd4d4d4 : 0x24292f, mode: ctx.level === 2 ? "row" : "char" }));
}

export const codeView: NodeKindView = { hasBody: true, buildFull, buildSimplified };
