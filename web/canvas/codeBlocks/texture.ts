// Code blocks are shown on the canvas as pictures painted at a few zoom steps, so that panning and zooming do not
// lay out and draw their text again. The pictures are shared by key and bounded in number and bytes; a picture
// still shown by a block is never dropped from under it, only once the last block lets it go.

import { Texture } from "pixi.js";
import type { BoardNode } from "../../board/types";
import { codeRasterScale } from "../lod";
import { perfMark } from "../perf";
import { codeTokenRevision, codeTokens } from "./highlight";
import { codeFontSize, codeThemeName } from "./languages";
import { paintCode } from "./paint";
import { type CodeLines, tokensHash } from "./tokens";

/** 24 Mi pixels: the most one code picture holds. */
const MAX_PIXELS = 25_165_824;
const MAX_TEXTURES = 36;
const MAX_BYTES = 160 * 1024 * 1024;

const nodeSize = (v: number) => (Number.isFinite(v) ? Math.max(1, v) : 1);

/** Pixels per node unit of a block's picture: the zoom step at the pixel ratio, within 24 Mi pixels and 16×. */
export function codeTextureScale(width: number, height: number, zoom: number, devicePixelRatio: number): number {
  const area = nodeSize(width) * nodeSize(height);
  return Math.max(1, Math.min(Math.max(1, devicePixelRatio * codeRasterScale(zoom)), Math.max(1, Math.sqrt(MAX_PIXELS / area)), 16));
}

export function codeTextureKey(node: BoardNode, tokens: CodeLines, scale: number, scrollY: number, editing: boolean, revision: number): string {
  const p = node.props;
  return [
    "tx2",
    tokensHash(tokens),
    typeof p.text === "string" ? p.text : "",
    typeof p.language === "string" ? p.language : "",
    codeThemeName(node),
    codeFontSize(node),
    p.showLineNumbers === false ? 0 : 1,
    p.wrap === true ? 1 : 0,
    node.width,
    node.height,
    Math.round(scrollY),
    scale.toFixed(2),
    editing ? 1 : 0,
    revision,
  ].join("|");
}

export interface TexturePainter<T> {
  /** A picture of the node at this scale, and its size in bytes; null when nothing can paint. */
  paint(node: BoardNode, scale: number, scrollY: number, editing: boolean, tokens: CodeLines): { texture: T; bytes: number } | null;
  /** What is shown when nothing can paint. */
  fallback: T;
  destroy(texture: T): void;
}

export interface CodeTextureCache<T> {
  /** The block's picture, held for the caller until it gives it back with `release`. */
  acquire(node: BoardNode, zoom: number, devicePixelRatio: number, scrollY: number, editing: boolean): T;
  release(texture: T): void;
  stats(): { count: number; bytes: number };
}

export function createCodeTextureCache<T>(painter: TexturePainter<T>, limits = { count: MAX_TEXTURES, bytes: MAX_BYTES }): CodeTextureCache<T> {
  interface Entry {
    key: string;
    texture: T;
    bytes: number;
    users: number;
  }
  const byKey = new Map<string, Entry>();
  const byTexture = new Map<T, Entry>();
  let bytes = 0;

  /** Drops the oldest pictures beyond the bounds, skipping those still shown. */
  function trim(): void {
    for (const e of byKey.values()) {
      if (byKey.size <= limits.count && bytes <= limits.bytes) return;
      if (e.users > 0) continue;
      byKey.delete(e.key);
      byTexture.delete(e.texture);
      bytes -= e.bytes;
      painter.destroy(e.texture);
    }
  }

  return {
    acquire(node, zoom, devicePixelRatio, scrollY, editing) {
      const text = typeof node.props.text === "string" ? node.props.text : "";
      const tokens = codeTokens(text, node.props.language, node.props.theme);
      const scale = codeTextureScale(node.width, node.height, zoom, devicePixelRatio);
      const key = codeTextureKey(node, tokens, scale, scrollY, editing, codeTokenRevision());
      let entry = byKey.get(key);
      if (!entry) {
        perfMark("code-texture-start");
        const made = painter.paint(node, scale, scrollY, editing, tokens);
        perfMark("code-texture-end");
        if (!made) return painter.fallback;
        entry = { key, texture: made.texture, bytes: made.bytes, users: 0 };
        byKey.set(key, entry);
        byTexture.set(made.texture, entry);
        bytes += made.bytes;
      }
      entry.users++;
      trim();
      return entry.texture;
    },
    release(texture) {
      const entry = byTexture.get(texture);
      if (!entry || entry.users === 0) return;
      entry.users--;
      if (entry.users === 0) trim();
    },
    stats: () => ({ count: byKey.size, bytes }),
  };
}

const canvasPainter: TexturePainter<Texture> = {
  paint(node, scale, scrollY, editing, tokens) {
    if (typeof document === "undefined") return null;
    const width = nodeSize(node.width);
    const height = nodeSize(node.height);
    const canvas = document.createElement("canvas");
    canvas.width = Math.ceil(width * scale);
    canvas.height = Math.ceil(height * scale);
    const ctx = canvas.getContext("2d");
    if (!ctx) return null;
    ctx.scale(scale, scale);
    paintCode(ctx, node, { width, height, scrollY, background: false, editing, tokens });
    return { texture: Texture.from(canvas), bytes: canvas.width * canvas.height * 4 };
  },
  fallback: Texture.WHITE,
  destroy: (texture) => texture.destroy(true),
};

const pageTextures = createCodeTextureCache(canvasPainter);

/** The block's cached picture for this zoom, pixel ratio and scroll; give it back with `releaseCodeTexture`. */
export const codeTexture = pageTextures.acquire;
export const releaseCodeTexture = pageTextures.release;
export const codeTextureStats = pageTextures.stats;
