// Far out, nodes that were never built are drawn as boxes in one mesh instead of being built.
//
// Zoomed out over a large board every node is a few pixels: building a root for each would cost seconds and
// gigabytes for a picture where each is a coloured speck. Nodes that already have a root keep it (simplified by
// their level-of-detail batch); the others are one box each in their fill colour, in one mesh that is redrawn
// when the scene or the set of built nodes changes, and are built when the view comes close enough to show them.
//
// The boxes go straight into typed arrays, each corner taking its box's colour from a small palette texture,
// rather than through a graphic: a graphic keeps a path, a style and a batch record per box, some 1.5 KB each
// and twice that again in garbage while it is built, which on a 100,000-node board was hundreds of megabytes of
// script memory for a picture of specks.

import { BufferImageSource, type Container, Mesh, MeshGeometry, Texture } from "pixi.js";
import type { BoardNode } from "../board/types";
import { hexOr } from "./colors";
import { scenePositions } from "./drawOrder";
import { FAR_PICTURE_MAX_ZOOM } from "./farPicture";
import { sceneDelta } from "./sceneJournal";

export const FAR_SKETCH_LABEL = "nookpane-far-sketch";

/** Below this zoom nodes without a root are sketched rather than built. */
export const FAR_SKETCH_MAX_ZOOM = FAR_PICTURE_MAX_ZOOM;

const NEUTRAL = 0xc8ccd2;

/** Side of the largest palette texture; colours past its texels are sketched in the neutral grey. */
const MAX_PALETTE_SIDE = 256;

/** The colour a node's box is sketched in: its fill, else its stroke, else a neutral grey. */
export function sketchColour(node: BoardNode): number {
  const p = node.props;
  return hexOr(typeof p.fill === "string" ? p.fill : typeof p.stroke === "string" ? p.stroke : undefined, NEUTRAL);
}

/** The boxes of the nodes without a root: four corners each, two triangles, a palette of their colours. */
export interface SketchBoxes {
  positions: Float32Array;
  /** Each corner's point in the palette: the centre of its colour's texel. */
  uvs: Float32Array;
  indices: Uint32Array;
  /** RGBA texels, `side` × `side`, in the order the colours were first met (the neutral grey first). */
  palette: Uint8Array;
  side: number;
}

export function sketchBoxes(nodes: readonly BoardNode[], built: (id: string) => boolean): SketchBoxes & { boxOf: Map<string, number>; colours: Map<number, number> } {
  const boxOf = new Map<string, number>();
  const colours = new Map<number, number>([[NEUTRAL, 0]]);
  const slot = new Uint32Array(nodes.length);
  let count = 0;
  for (const n of nodes) {
    if (built(n.id)) continue;
    const c = sketchColour(n);
    let s = colours.get(c);
    if (s === undefined) {
      s = colours.size < MAX_PALETTE_SIDE * MAX_PALETTE_SIDE ? colours.size : 0;
      if (s > 0) colours.set(c, s);
    }
    slot[count++] = s;
  }
  const side = 2 ** Math.ceil(Math.log2(Math.max(1, Math.ceil(Math.sqrt(colours.size)))));
  const palette = new Uint8Array(side * side * 4);
  for (const [c, s] of colours) palette.set([(c >> 16) & 255, (c >> 8) & 255, c & 255, 255], s * 4);
  const positions = new Float32Array(count * 8);
  const uvs = new Float32Array(count * 8);
  const indices = new Uint32Array(count * 6);
  let i = 0;
  for (const n of nodes) {
    if (built(n.id)) continue;
    // The first of repeated ids (a damaged file) is the one an edit finds.
    if (!boxOf.has(n.id)) boxOf.set(n.id, i);
    writeBox(positions, uvs, i, n, slot[i], side);
    const k = i * 4;
    const q = i * 6;
    indices[q] = k;
    indices[q + 1] = k + 1;
    indices[q + 2] = k + 2;
    indices[q + 3] = k;
    indices[q + 4] = k + 2;
    indices[q + 5] = k + 3;
    i++;
  }
  return { positions, uvs, indices, palette, side, boxOf, colours };
}

/** Writes box `i`: its four corners and their point in the palette. */
function writeBox(positions: Float32Array, uvs: Float32Array, i: number, n: BoardNode, slot: number, side: number): void {
  const x0 = n.x;
  const y0 = n.y;
  const x1 = x0 + Math.max(1, n.width);
  const y1 = y0 + Math.max(1, n.height);
  const u = ((slot % side) + 0.5) / side;
  const v = (Math.floor(slot / side) + 0.5) / side;
  const p = i * 8;
  positions[p] = x0;
  positions[p + 1] = y0;
  positions[p + 2] = x1;
  positions[p + 3] = y0;
  positions[p + 4] = x1;
  positions[p + 5] = y1;
  positions[p + 6] = x0;
  positions[p + 7] = y1;
  for (let c = 0; c < 8; c += 2) {
    uvs[p + c] = u;
    uvs[p + c + 1] = v;
  }
}

export function createFarSketch(content: Container) {
  let mesh: Mesh | null = null;
  /** What the boxes were drawn from: the scene revision, the built set's key, and where each node's box is. */
  let drawn: { rev: number; builtKey: string; boxOf: Map<string, number>; colours: Map<number, number>; side: number } | null = null;
  let rewrites = 0;

  function release(m: Mesh): void {
    const texture = m.texture;
    // With its buffers: see FarRunMesh.
    m.geometry.destroy(true);
    m.destroy();
    texture.destroy(true);
  }

  function drop(): void {
    if (mesh) release(mesh);
    mesh = null;
    drawn = null;
  }

  /**
   * Rewrites in place the boxes of the nodes changed since the boxes were drawn, when that is all that changed: no
   * record came, went or moved in the array, none was built or dropped, and each changed node's colour is in the
   * palette. A live drag far out so costs what the dragged nodes cost, not a walk of the board. False when the
   * boxes must be drawn again.
   */
  function rewrite(nodes: readonly BoardNode[], built: (id: string) => boolean, rev: number, builtKey: string): boolean {
    if (!mesh || !drawn || drawn.builtKey !== builtKey) return false;
    const delta = sceneDelta(nodes, drawn.rev, rev);
    if (!delta || delta.structural) return false;
    const at = scenePositions(nodes, rev);
    const boxes: [number, BoardNode, number][] = [];
    for (const id of delta.ids) {
      const i = at.get(id);
      const node = i === undefined ? undefined : nodes[i];
      if (!node) return false;
      // A node with a root has no box, and none to have while the built set stays the same.
      if (built(id)) {
        if (drawn.boxOf.has(id)) return false;
        continue;
      }
      const box = drawn.boxOf.get(id);
      const slot = drawn.colours.get(sketchColour(node));
      if (box === undefined || slot === undefined) return false;
      boxes.push([box, node, slot]);
    }
    const positions = mesh.geometry.getBuffer("aPosition");
    const uvs = mesh.geometry.getBuffer("aUV");
    for (const [box, node, slot] of boxes) writeBox(positions.data as Float32Array, uvs.data as Float32Array, box, node, slot, drawn.side);
    positions.update();
    uvs.update();
    drawn.rev = rev;
    rewrites++;
    return true;
  }

  /**
   * Shows the boxes of the nodes without a root when the zoom is far enough out, else nothing. The boxes follow
   * the scene revision `rev` and the built set `builtKey` names: an edit of a few nodes rewrites their boxes, any
   * other change draws them all again.
   */
  function update(zoom: number, nodes: readonly BoardNode[], built: (id: string) => boolean, rev: number, builtKey: string): void {
    if (!(zoom < FAR_SKETCH_MAX_ZOOM)) {
      if (mesh) drop();
      return;
    }
    if (mesh && drawn && drawn.rev === rev && drawn.builtKey === builtKey) return;
    if (rewrite(nodes, built, rev, builtKey)) return;
    const boxes = sketchBoxes(nodes, built);
    drawn = { rev, builtKey, boxOf: boxes.boxOf, colours: boxes.colours, side: boxes.side };
    const source = new BufferImageSource({ resource: boxes.palette, width: boxes.side, height: boxes.side, format: "rgba8unorm", scaleMode: "nearest" });
    const next = new Mesh({
      label: FAR_SKETCH_LABEL,
      geometry: new MeshGeometry({ positions: boxes.positions, uvs: boxes.uvs, indices: boxes.indices }),
      texture: new Texture({ source }),
    });
    next.visible = boxes.indices.length > 0;
    // The new mesh takes the old one's place, so the stacking of the layer stays as it was.
    if (mesh) {
      const at = mesh.parent === content ? content.getChildIndex(mesh) : content.children.length;
      content.addChildAt(next, at);
      release(mesh);
    } else content.addChild(next);
    mesh = next;
  }

  return { update, drop, graphic: () => mesh, showing: () => mesh !== null, rewrites: () => rewrites };
}
