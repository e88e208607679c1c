// Colour-channel view and flips of images, videos and posters.

import { ColorMatrixFilter, type Sprite } from "pixi.js";
import { finiteOr } from "../../board/geometry";
import { flipTransform } from "../../board/kinds/image";
import type { BoardNode } from "../../board/types";

type Matrix20 = [number, number, number, number, number, number, number, number, number, number, number, number, number, number, number, number, number, number, number, number];

/** The colour matrix for the node's channel adjustments, or null when the picture is shown as it is. */
export function channelMatrix(props: Record<string, unknown>): Matrix20 | null {
  const ch = props.channels && typeof props.channels === "object" ? (props.channels as Record<string, unknown>) : {};
  const on = (k: string) => ch[k] !== false;
  const r = on("r"), g = on("g"), b = on("b"), a = on("a");
  const lo = finiteOr(props.rangeMin, 0);
  const hi = finiteOr(props.rangeMax, 1);
  const fullRange = lo <= 0 && hi >= 1;
  const lum = props.luminance === true;
  if (r && g && b && a && fullRange && !lum) return null;
  const s = 1 / Math.max(0.000001, hi - lo);
  const o = -lo * s;
  const [k, l] = fullRange ? [1, 0] : [s, o];
  const alphaRow = a ? [0, 0, 0, 1, 0] : [0, 0, 0, 0, 1];
  let rows: number[][];
  if (lum) {
    const row = [0.2126 * k, 0.7152 * k, 0.0722 * k, 0, l];
    rows = [row, row, row, alphaRow];
  } else if (a && !r && !g && !b) {
    const row = [0, 0, 0, k, l];
    rows = [row, row, row, [0, 0, 0, 0, 1]];
  } else {
    const colours = [r, g, b];
    const count = colours.filter(Boolean).length;
    if (count === 1) {
      const idx = colours.indexOf(true);
      const row = [0, 0, 0, 0, l];
      row[idx] = k;
      rows = [row, row, row, alphaRow];
    } else {
      rows = colours.map((onC, i) => {
        const row = [0, 0, 0, 0, 0];
        if (onC) {
          row[i] = k;
          row[4] = l;
        }
        return row;
      });
      rows.push(alphaRow);
    }
  }
  return rows.flat() as Matrix20;
}

export function applyPictureAdjust(sprite: Sprite, node: BoardNode, w: number, h: number): void {
  const m = channelMatrix(node.props);
  if (m) {
    const f = new ColorMatrixFilter();
    f.matrix = m;
    sprite.filters = [f];
  } else sprite.filters = [];
  sprite.width = w;
  sprite.height = h;
  const flip = flipTransform(w, h, !!node.props.flipX, !!node.props.flipY);
  sprite.scale.set(flip.scaleX * Math.abs(sprite.scale.x), flip.scaleY * Math.abs(sprite.scale.y));
  sprite.position.set(flip.x, flip.y);
}
