// Code blocks: the block's rounded background with its text as a cached picture over it (codeBlocks/texture.ts).
// Far away only the first line is written; while the block is edited the editor shows the text instead.

import { Container, Graphics, Sprite, type Texture } from "pixi.js";
import type { BoardNode } from "../../board/types";
import { codeTokens, onCodeTokens } from "../codeBlocks/highlight";
import { CODE_PADDING, CODE_RADIUS, codeTheme, normalizeCodeLanguage } from "../codeBlocks/languages";
import { codeOverflow, codeScrollBar } from "../codeBlocks/layout";
import { codeTexture, releaseCodeTexture } from "../codeBlocks/texture";
import { tokensColoured } from "../codeBlocks/tokens";
import { findLabel, LABEL, labelled, layoutBody, nodeH, nodeW, str } from "./common";
import type { NodeKindView } from "./kind";
import { plainText } from "./textObjects";

export const CODE_VIEW_LABEL = "nookpane-code";
export const CODE_TEXTURE_LABEL = "nookpane-code-texture";
const OLD_SCROLL_PARTS = ["nookpane-code-scroll-track", "nookpane-code-scroll-thumb"];

const COLOUR_WAIT_MS = 15_000;

interface CodeViewState {
  node: BoardNode;
  zoom: number;
  devicePixelRatio: number;
  scrollY: number;
  sprite: Sprite | null;
  destroyed: boolean;
  /** Stops waiting for colours. */
  stopWaiting?: () => void;
}

const states = new WeakMap<Container, CodeViewState>();

function background(node: BoardNode): Graphics {
  const theme = codeTheme(node);
  const g = new Graphics().roundRect(0, 0, nodeW(node), nodeH(node), CODE_RADIUS).fill(theme.background);
  if (theme.bordered) g.stroke({ width: 1, color: theme.border });
  return g;
}

function colouredNow(node: BoardNode): boolean {
  return tokensColoured(codeTokens(str(node.props.text), node.props.language, node.props.theme));
}

/** Shows the picture for the state's node, zoom and scroll, giving the one it replaces back to the cache. */
function showTexture(state: CodeViewState): void {
  const sprite = state.sprite;
  if (!sprite) return;
  const next: Texture = codeTexture(state.node, state.zoom, state.devicePixelRatio, state.scrollY, false);
  if (next === sprite.texture) releaseCodeTexture(next);
  else {
    const old = sprite.texture;
    sprite.texture = next;
    releaseCodeTexture(old);
  }
  sprite.width = nodeW(state.node);
  sprite.height = nodeH(state.node);
}

/**
 * Grammars arrive after the block is first drawn. The picture is swapped when the highlighter announces colours,
 * before the canvas's redraw for that announcement, so the frame it asks for shows them; a timer swapping it later
 * asked for no frame, and an idle board kept the plain text.
 */
function awaitColours(state: CodeViewState): void {
  if (normalizeCodeLanguage(state.node.props.language) === "text" || colouredNow(state.node)) return;
  const deadline = Date.now() + COLOUR_WAIT_MS;
  const stop = (state.stopWaiting = onCodeTokens(() => {
    if (state.destroyed || Date.now() > deadline) return stop();
    if (!colouredNow(state.node)) return;
    stop();
    showTexture(state);
  }));
}

export interface CodeViewOptions {
  zoom: number;
  devicePixelRatio: number;
  scrollY: number;
  editing: boolean;
}

export function buildCodeView(node: BoardNode, o: CodeViewOptions): Container {
  const view = labelled(new Container(), CODE_VIEW_LABEL);
  view.addChild(labelled(background(node), LABEL.bg));
  const state: CodeViewState = { node, zoom: o.zoom, devicePixelRatio: o.devicePixelRatio, scrollY: o.scrollY, sprite: null, destroyed: false };
  states.set(view, state);
  if (o.editing) return view;
  const texture = codeTexture(node, o.zoom, o.devicePixelRatio, o.scrollY, false);
  const sprite = labelled(new Sprite(texture), CODE_TEXTURE_LABEL);
  sprite.width = nodeW(node);
  sprite.height = nodeH(node);
  sprite.once("destroyed", () => {
    state.destroyed = true;
    state.stopWaiting?.();
    releaseCodeTexture(sprite.texture);
  });
  state.sprite = sprite;
  view.addChild(sprite);
  awaitColours(state);
  return view;
}

/** A far-away block: its background and the start of its first line. */
export function buildCodeLodView(node: BoardNode, resolution = 1): Container {
  const view = labelled(new Container(), CODE_VIEW_LABEL);
  view.addChild(labelled(background(node), LABEL.bg));
  const first = str(node.props.text).split("\n", 1)[0].replace(/\t/g, "  ").slice(0, 80);
  if (first.trim()) {
    const t = plainText(first, { fontFamily: "monospace", fontSize: 12, fill: codeTheme(node).foreground }, resolution);
    t.position.set(CODE_PADDING, CODE_PADDING);
    view.addChild(t);
  }
  return view;
}

/** The block scrolled, or shown at another zoom: a new picture in place of the old. */
export function updateCodeView(view: Container, node: BoardNode, scrollY: number, zoom: number, devicePixelRatio: number): void {
  for (const label of OLD_SCROLL_PARTS) findLabel(view, label)?.destroy();
  const state = states.get(view);
  if (!state) return;
  Object.assign(state, { node, scrollY, zoom, devicePixelRatio });
  showTexture(state);
}

export const codeView: NodeKindView = {
  hasBody: true,
  buildFull(node, _root, body, ctx) {
    body?.addChild(buildCodeView(node, { zoom: ctx.zoom, devicePixelRatio: ctx.devicePixelRatio, scrollY: ctx.scrollY, editing: ctx.editing }));
  },
  buildSimplified(node, _root, body, ctx) {
    body?.addChild(buildCodeLodView(node, ctx.resolution));
  },
  layout(root, node, ctx) {
    const body = layoutBody(root, node);
    const view = body && findLabel(body, CODE_VIEW_LABEL);
    if (view) updateCodeView(view, node, ctx.scrollY, ctx.zoom, ctx.devicePixelRatio);
  },
  overflow: (_root, node) => codeOverflow(node),
  scrollBar: (_root, node, scrollY) => codeScrollBar(node, scrollY),
};
