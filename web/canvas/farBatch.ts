// Far out, nodes a few pixels on screen are drawn from meshes shared by runs of neighbours in draw order instead of
// a display tree each.
//
// A root is a container, a body and a graphic (some 2.75 display objects a node), each with its bounds, transforms
// and batch records; on a dense board seen whole that was tens of thousands of objects and over a hundred megabytes
// of script memory for a picture of specks. Kinds with a far form (see farForm) write their fill and strokes
// straight into typed arrays instead, each vertex carrying its colour (see colourMesh). A run of such nodes is one
// mesh on the root stack, in the place its nodes hold in the draw order, so a node between two runs that keeps its
// root is still drawn between them.
//
// Runs are cut where the draw order reaches a node without a far form, and inside a long stretch after nodes whose
// id hashes to a cut (and at a size limit): an edit, insertion or removal changes one run, and the runs around it
// keep their meshes. A run's mesh is kept while it holds the same records, none of them changed (the editor
// changes records in place and names them), and the style key (colours, the zoom curves are stepped for) is the
// same.

import { type Geometry, Mesh, type Shader } from "pixi.js";
import type { BoardNode, Bounds, Point } from "../board/types";
import { colourGeometry, colourMeshShader, geometryColours, vertexColour } from "./colourMesh";
import { FAR_SKETCH_MAX_ZOOM } from "./farSketch";
import { type FarPen, sizedBatchZoom } from "./farForm";
import { kindDisplay } from "./kindDisplay";
import { nodeH, nodeW } from "./nodes/common";
import { viewForType } from "./nodes/registry";

/** A stretch of batchable nodes shorter than this keeps its roots: a mesh each would save nothing. */
export const FAR_MIN_STRETCH = 8;
/** Nodes a run holds at most. */
export const FAR_RUN_MAX = 256;
/** Inside a stretch, a run of at least this many nodes ends after a node whose id hashes to a cut. */
export const FAR_RUN_MIN = 32;
const CUT_EVERY = 64;

/**
 * The zoom below which a node may be drawn from a batch (0: never), a quarter octave (see sizedBatchZoom). It follows
 * the node's record and the level-of-detail settings; the editor changes records in place, so callers that keep it
 * forget a node's value when it changes.
 */
export function farBatchZoom(node: BoardNode): number {
  const form = viewForType(node.type).far;
  try {
    const z = form ? form.batchZoom(node) : 0;
    return z > 0 && Number.isFinite(z) ? z : 0;
  } catch {
    return 0;
  }
}

/**
 * A quick bound on farBatchZoom from the node's size alone (every far form stops at FAR_BATCH_PX on screen): at or
 * above it the node is not batched, and its far form need not be asked.
 */
export function farBatchBound(node: BoardNode): number {
  return viewForType(node.type).far ? sizedBatchZoom(node) : 0;
}

/** Whether a node is drawn from a batch at this zoom: its far form reaches it, and it is not sketched instead. */
export function batchedAt(node: BoardNode, zoom: number): boolean {
  return zoom >= FAR_SKETCH_MAX_ZOOM && zoom < farBatchBound(node) && zoom < farBatchZoom(node);
}

function idHash(id: string): number {
  let h = 2166136261;
  for (let i = 0; i < id.length; i++) h = Math.imul(h ^ id.charCodeAt(i), 16777619);
  return h >>> 0;
}

/**
 * Splits a stretch of consecutive batchable nodes (in draw order) into runs: after a node whose id hashes to a cut
 * once the run has FAR_RUN_MIN nodes, and at FAR_RUN_MAX. The cuts depend on the nodes themselves, not on where
 * the stretch starts, so a node added or removed moves the boundaries of its own run only.
 */
export function splitRuns<T extends { id: string }>(stretch: readonly T[]): T[][] {
  const runs: T[][] = [];
  let run: T[] = [];
  for (const n of stretch) {
    run.push(n);
    if (run.length >= FAR_RUN_MAX || (run.length >= FAR_RUN_MIN && idHash(n.id) % CUT_EVERY === 0)) {
      runs.push(run);
      run = [];
    }
  }
  if (run.length > 0) runs.push(run);
  return runs;
}

/** Geometry of one run: positions and colours (see vertexColour) per vertex, triangles. */
export class FarMeshWriter implements FarPen {
  positions = new Float32Array(2048);
  colours = new Uint32Array(1024);
  indices = new Uint32Array(3072);
  vertexCount = 0;
  indexCount = 0;
  private a = 1;
  private b = 0;
  private c = 0;
  private d = 1;
  private tx = 0;
  private ty = 0;
  /** Scratch of the line simplification. */
  private keep = new Uint8Array(64);
  private spans: number[] = [];
  private kept: number[] = [];
  /** Scratch of a line's points without repeats. */
  private turns: Point[] = [];

  /** Places the pen as the node's root would be placed: turned about its centre, or about its origin. */
  begin(node: BoardNode): void {
    const angle = ((Number.isFinite(node.rotation) ? node.rotation : 0) * Math.PI) / 180;
    const cos = Math.cos(angle);
    const sin = Math.sin(angle);
    this.a = cos;
    this.b = sin;
    this.c = -sin;
    this.d = cos;
    if (kindDisplay(node.type).drawnFromOrigin) {
      this.tx = node.x;
      this.ty = node.y;
    } else {
      const hw = nodeW(node) / 2;
      const hh = nodeH(node) / 2;
      this.tx = node.x + hw - (cos * hw - sin * hh);
      this.ty = node.y + hh - (sin * hw + cos * hh);
    }
  }

  private room(vertices: number, indices: number): void {
    if (this.vertexCount + vertices > this.colours.length) {
      let size = this.colours.length * 2;
      while (size < this.vertexCount + vertices) size *= 2;
      const p = new Float32Array(size * 2);
      p.set(this.positions.subarray(0, this.vertexCount * 2));
      this.positions = p;
      const c = new Uint32Array(size);
      c.set(this.colours.subarray(0, this.vertexCount));
      this.colours = c;
    }
    if (this.indexCount + indices > this.indices.length) {
      let size = this.indices.length * 2;
      while (size < this.indexCount + indices) size *= 2;
      const i = new Uint32Array(size);
      i.set(this.indices.subarray(0, this.indexCount));
      this.indices = i;
    }
  }

  private vertex(x: number, y: number, colour: number): void {
    const v = this.vertexCount++;
    this.positions[v * 2] = this.a * x + this.c * y + this.tx;
    this.positions[v * 2 + 1] = this.b * x + this.d * y + this.ty;
    this.colours[v] = colour;
  }

  fillConvex(points: readonly Point[], colour: number): void {
    let n = points.length;
    // A closed outline repeats its first point at the end.
    if (n > 1 && points[n - 1].x === points[0].x && points[n - 1].y === points[0].y) n--;
    if (n < 3) return;
    this.room(n, (n - 2) * 3);
    const s = vertexColour(colour);
    const first = this.vertexCount;
    for (let i = 0; i < n; i++) this.vertex(points[i].x, points[i].y, s);
    for (let i = 1; i < n - 1; i++) {
      this.indices[this.indexCount++] = first;
      this.indices[this.indexCount++] = first + i;
      this.indices[this.indexCount++] = first + i + 1;
    }
  }

  line(points: readonly Point[], width: number, colour: number, tolerance = 0): void {
    if (points.length === 0 || !(width > 0)) return;
    const s = vertexColour(colour);
    const half = width / 2;
    const kept = tolerance > 0 && points.length > 2 ? this.simplified(points, tolerance) : null;
    const count = kept ? kept.length : points.length;
    // The points the line turns at: one of two that coincide says nothing about its direction.
    const at = this.turns;
    at.length = 0;
    for (let i = 0; i < count; i++) {
      const p = points[kept ? kept[i] : i];
      const last = at.length > 0 ? at[at.length - 1] : null;
      if (!last || last.x !== p.x || last.y !== p.y) at.push(p);
    }
    if (at.length === 1) {
      if (count > 1) return; // every point in one place: no direction to draw a piece along
      const p = at[0];
      this.room(4, 6);
      const k = this.vertexCount;
      this.vertex(p.x - half, p.y - half, s);
      this.vertex(p.x + half, p.y - half, s);
      this.vertex(p.x + half, p.y + half, s);
      this.vertex(p.x - half, p.y + half, s);
      this.quad(k, k + 1, k + 3, k + 2);
      return;
    }
    // One strip along the points, two vertices at each, instead of a quad of four for every piece: square ends,
    // mitred joins (at most twice the half width out, a sharp turn is cut short; under a pixel wide no join tells).
    const n = at.length;
    this.room(n * 2, (n - 1) * 6);
    const first = this.vertexCount;
    let inX = 0;
    let inY = 0;
    for (let i = 0; i < n; i++) {
      const p = at[i];
      let outX = 0;
      let outY = 0;
      if (i + 1 < n) {
        outX = at[i + 1].x - p.x;
        outY = at[i + 1].y - p.y;
        const len = Math.sqrt(outX * outX + outY * outY);
        outX /= len;
        outY /= len;
      }
      let x = p.x;
      let y = p.y;
      // The offset to the left of the line at this point, as a unit normal and its length.
      let nx: number;
      let ny: number;
      let reach = half;
      // Plain assignments: a pair destructured from an array literal made an array for every point of a dense board.
      if (i === 0) {
        nx = -outY;
        ny = outX;
        x -= outX * half;
        y -= outY * half;
      } else if (i === n - 1) {
        nx = -inY;
        ny = inX;
        x += inX * half;
        y += inY * half;
      } else {
        const mx = -inY - outY;
        const my = inX + outX;
        const ml = Math.sqrt(mx * mx + my * my);
        if (ml < 1e-9) {
          nx = -inY;
          ny = inX;
        } else {
          nx = mx / ml;
          ny = my / ml;
          reach = Math.min(2 * half, half / (nx * -inY + ny * inX));
        }
      }
      this.vertex(x + nx * reach, y + ny * reach, s);
      this.vertex(x - nx * reach, y - ny * reach, s);
      inX = outX;
      inY = outY;
    }
    for (let i = 0; i + 1 < n; i++) {
      const k = first + i * 2;
      this.quad(k, k + 1, k + 2, k + 3);
    }
  }

  /** Two triangles over the quad whose sides are a–b and c–d. */
  private quad(a: number, b: number, c: number, d: number): void {
    const idx = this.indices;
    let j = this.indexCount;
    idx[j++] = a;
    idx[j++] = b;
    idx[j++] = c;
    idx[j++] = b;
    idx[j++] = d;
    idx[j++] = c;
    this.indexCount = j;
  }

  /**
   * Indices of the points that keep the polyline within `tol` of the whole (Douglas–Peucker, as simplifyPolyline),
   * in scratch arrays the writer keeps: a dense board has thousands of strokes to simplify at once.
   */
  private simplified(points: readonly Point[], tol: number): readonly number[] {
    const n = points.length;
    if (this.keep.length < n) this.keep = new Uint8Array(2 ** Math.ceil(Math.log2(n)));
    const keep = this.keep;
    keep.fill(0, 0, n);
    keep[0] = keep[n - 1] = 1;
    const spans = this.spans;
    spans.length = 0;
    spans.push(0, n - 1);
    while (spans.length > 0) {
      const to = spans.pop()!;
      const from = spans.pop()!;
      const a = points[from];
      const b = points[to];
      const dx = b.x - a.x;
      const dy = b.y - a.y;
      const len = Math.sqrt(dx * dx + dy * dy);
      let worst = -1;
      let at = -1;
      for (let i = from + 1; i < to; i++) {
        const p = points[i];
        const d = len > 0 ? Math.abs((p.x - a.x) * dy - (p.y - a.y) * dx) / len : Math.sqrt((p.x - a.x) ** 2 + (p.y - a.y) ** 2);
        if (d > worst) {
          worst = d;
          at = i;
        }
      }
      if (worst > tol) {
        keep[at] = 1;
        spans.push(from, at, at, to);
      }
    }
    const kept = this.kept;
    kept.length = 0;
    for (let i = 0; i < n; i++) if (keep[i] === 1) kept.push(i);
    return kept;
  }

  /** Empties the writer for another run, keeping the room it has. */
  reset(): void {
    this.vertexCount = 0;
    this.indexCount = 0;
  }

  /**
   * Writes the finished run into arrays of exactly its sizes (a mesh's own, to redraw it in place); false, writing
   * nothing, when the sizes differ.
   */
  finishInto(positions: Float32Array, colours: Uint32Array, indices: Uint16Array | Uint32Array): boolean {
    const n = this.vertexCount;
    if (positions.length !== n * 2 || colours.length !== n || indices.length !== this.indexCount) return false;
    positions.set(this.positions.subarray(0, n * 2));
    colours.set(this.colours.subarray(0, n));
    indices.set(this.indices.subarray(0, this.indexCount));
    return true;
  }

  /**
   * The finished arrays, trimmed. Indices take two bytes where the vertices allow, as in nearly every run: the GL
   * driver and the page each keep a copy.
   */
  finish(): { positions: Float32Array; colours: Uint32Array; indices: Uint16Array | Uint32Array } {
    const n = this.vertexCount;
    const indices = n <= 0x10000 ? new Uint16Array(this.indexCount) : new Uint32Array(this.indexCount);
    indices.set(this.indices.subarray(0, this.indexCount));
    return { positions: this.positions.slice(0, n * 2), colours: this.colours.slice(0, n), indices };
  }
}

/** One writer for every run: its arrays grow to the largest run and stay, instead of growing again for each. */
const scratch = new FarMeshWriter();

/**
 * Writes the nodes of a run into the shared writer (read it, or `finish` it, before the next run is written); a node
 * whose far form fails is left out (and logged), the others still draw. With `extents` (four numbers a node), each
 * node's vertices' bounds are kept there too: minX, minY, maxX, maxY, or NaN for a node that drew nothing.
 */
export function writeRun(nodes: readonly BoardNode[], geometryZoom: number, extents?: Float32Array): FarMeshWriter {
  const out = scratch;
  out.reset();
  nodes.forEach((node, k) => {
    const form = viewForType(node.type).far;
    const v = out.vertexCount;
    if (form) {
      out.begin(node);
      const i = out.indexCount;
      try {
        form.write(node, out, geometryZoom);
      } catch (err) {
        out.vertexCount = v;
        out.indexCount = i;
        console.warn(`[nookpane] draw node ${node.id} far out failed:`, err);
      }
    }
    if (extents) {
      let minX = Infinity, minY = Infinity, maxX = -Infinity, maxY = -Infinity;
      const p = out.positions;
      for (let j = v; j < out.vertexCount; j++) {
        minX = Math.min(minX, p[j * 2]);
        maxX = Math.max(maxX, p[j * 2]);
        minY = Math.min(minY, p[j * 2 + 1]);
        maxY = Math.max(maxY, p[j * 2 + 1]);
      }
      extents.set(minX <= maxX ? [minX, minY, maxX, maxY] : [NaN, NaN, NaN, NaN], k * 4);
    }
  });
  return out;
}

/** What draws a run: a mesh of vertex colours (see colourMesh). */
type RunMesh = Mesh<Geometry, Shader>;

/**
 * A run's mesh, which lets go of its geometry with itself however it is destroyed. The geometry's buffers go with
 * it: a geometry destroyed alone leaves its buffers, their data and their GL copies, to PixiJS's collector, which
 * lets go of them only after a minute unused, so a board replaced or zoomed held every run it had drawn meanwhile.
 */
class FarRunMesh extends Mesh<Geometry, Shader> {
  override destroy(options?: Parameters<Mesh["destroy"]>[0]): void {
    if (this.destroyed) return;
    const geometry = this.geometry;
    super.destroy(options);
    geometry?.destroy(true);
  }
}

interface FarRun {
  mesh: FarRunMesh;
  nodes: readonly BoardNode[];
  styleKey: string;
  bounds: Bounds;
  geometryZoom: number;
  /** Each node's drawn bounds (see writeRun) and its place in the run, taken when first asked for. */
  extents: { bounds: Float32Array; at: Map<string, number> } | null;
}

function runBounds(nodes: readonly BoardNode[]): Bounds {
  let minX = Infinity, minY = Infinity, maxX = -Infinity, maxY = -Infinity;
  for (const n of nodes) {
    minX = Math.min(minX, n.x);
    minY = Math.min(minY, n.y);
    maxX = Math.max(maxX, n.x + nodeW(n));
    maxY = Math.max(maxY, n.y + nodeH(n));
  }
  return { minX, minY, maxX, maxY };
}

function sameNodes(a: readonly BoardNode[], b: readonly BoardNode[]): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

/**
 * The runs drawn now and the meshes that draw them. A full pass over the draw order hands each run over with
 * `run`; `endPass` then returns the meshes of the runs no longer drawn, for the caller to destroy once they are
 * off the stack. Between passes `redrawRun` draws one run again after an edit of its nodes.
 */
export function createFarBatch() {
  /** Runs by the id of their first node. */
  let runs = new Map<string, FarRun>();
  let next = new Map<string, FarRun>();
  /** The run each batched node is drawn in. */
  let runOf = new Map<string, FarRun>();
  let nextRunOf = new Map<string, FarRun>();
  /** The rectangle of the last cull: a run built between passes is shown as the cull would show it. */
  let cullRect: Bounds | null = null;
  let builds = 0;
  let rewrites = 0;

  const shown = (r: FarRun) =>
    r.mesh.geometry.indexBuffer.data.length > 0 &&
    (!cullRect || (r.bounds.minX <= cullRect.maxX && r.bounds.maxX >= cullRect.minX && r.bounds.minY <= cullRect.maxY && r.bounds.maxY >= cullRect.minY));

  function build(nodes: readonly BoardNode[], styleKey: string, geometryZoom: number): FarRun {
    builds++;
    const g = writeRun(nodes, geometryZoom).finish();
    const mesh = new FarRunMesh({ label: nodes[0].id, geometry: colourGeometry(g.positions, g.colours, g.indices), shader: colourMeshShader() });
    mesh.visible = g.indices.length > 0;
    return { mesh, nodes, styleKey, bounds: runBounds(nodes), geometryZoom, extents: null };
  }

  /**
   * Writes a run's nodes, the same ids as before, into its mesh's own buffers when they come out the same size (a
   * move, most edits of shape, stroke or colour): the mesh stays where it stands, and a live drag allocates no mesh
   * or GPU buffer a frame. False when the run must be built anew.
   */
  function rewrite(run: FarRun, nodes: readonly BoardNode[], geometryZoom: number): boolean {
    if (nodes.length !== run.nodes.length || nodes.some((n, i) => n.id !== run.nodes[i].id)) return false;
    const writer = writeRun(nodes, geometryZoom);
    const geometry = run.mesh.geometry;
    const positions = geometry.getBuffer("aPosition");
    const colours = geometry.getBuffer("aColor");
    const indices = geometry.indexBuffer;
    if (!writer.finishInto(positions.data as Float32Array, geometryColours(geometry), indices.data as Uint16Array | Uint32Array)) return false;
    positions.update();
    colours.update();
    indices.update();
    run.nodes = nodes;
    run.bounds = runBounds(nodes);
    run.geometryZoom = geometryZoom;
    run.extents = null;
    rewrites++;
    return true;
  }

  return {
    /** Starts a pass over the draw order. */
    beginPass(): void {
      next = new Map();
      nextRunOf = new Map();
    },
    /** The mesh drawing this run: the one it had when its nodes and style are unchanged, else a new one. */
    run(nodes: readonly BoardNode[], styleKey: string, geometryZoom: number, changed: (id: string) => boolean): RunMesh {
      const id = nodes[0].id;
      let run = runs.get(id);
      if (!run || run.styleKey !== styleKey || !sameNodes(run.nodes, nodes) || next.has(id) || nodes.some((n) => changed(n.id)))
        run = build(nodes, styleKey, geometryZoom);
      else runs.delete(id);
      next.set(id, run);
      for (const n of nodes) nextRunOf.set(n.id, run);
      return run.mesh;
    },
    /** Ends the pass; returns the meshes of the runs it did not hand over. */
    endPass(): RunMesh[] {
      const gone = [...runs.values()].map((r) => r.mesh);
      runs = next;
      runOf = nextRunOf;
      next = new Map();
      nextRunOf = new Map();
      return gone;
    },
    /** Whether the node is drawn in a run. */
    has: (id: string) => runOf.has(id),
    /** The mesh drawing the node, if it is batched. */
    meshOf: (id: string): RunMesh | undefined => runOf.get(id)?.mesh,
    /**
     * World bounds of what the node's run draws for it (its vertices), or null when it is not batched or draws
     * nothing. Taken for the whole run the first time one of its nodes is asked for, from the records as they are
     * then: a record changed since the run was drawn gives where it will be drawn next.
     */
    extent(id: string): Bounds | null {
      const run = runOf.get(id);
      if (!run) return null;
      if (!run.extents) {
        const bounds = new Float32Array(run.nodes.length * 4);
        writeRun(run.nodes, run.geometryZoom, bounds);
        run.extents = { bounds, at: new Map(run.nodes.map((n, k) => [n.id, k])) };
      }
      const k = run.extents.at.get(id);
      const e = run.extents.bounds;
      return k === undefined || Number.isNaN(e[k * 4]) ? null : { minX: e[k * 4], minY: e[k * 4 + 1], maxX: e[k * 4 + 2], maxY: e[k * 4 + 3] };
    },
    /** The nodes of the run drawing the node, in draw order, as that run was built. */
    runNodes: (id: string): readonly BoardNode[] | undefined => runOf.get(id)?.nodes,
    /**
     * Draws the run holding the node again, outside a pass, from `pieces`: its nodes now, in draw order, split where
     * nodes left the batch. Each piece becomes a run of its own (however short: it stands where the run stood, and the
     * next pass cuts the stretch again); the nodes in no piece are batched no more. Returns the run's mesh and the
     * meshes that take its place, for the caller to swap on the stack and destroy the old one; `old` is null when
     * the run was redrawn in its own mesh.
     */
    redrawRun(id: string, pieces: readonly (readonly BoardNode[])[], geometryZoom: number): { old: RunMesh | null; meshes: RunMesh[] } | null {
      const run = runOf.get(id);
      if (!run) return null;
      const whole = pieces.filter((p) => p.length > 0);
      if (whole.length === 1 && rewrite(run, whole[0], geometryZoom)) {
        for (const n of whole[0]) runOf.set(n.id, run);
        run.mesh.visible = shown(run);
        return { old: null, meshes: [run.mesh] };
      }
      runs.delete(run.nodes[0].id);
      for (const n of run.nodes) runOf.delete(n.id);
      const meshes: RunMesh[] = [];
      for (const piece of pieces) {
        if (piece.length === 0) continue;
        const r = build(piece, run.styleKey, geometryZoom);
        r.mesh.visible = shown(r);
        runs.set(piece[0].id, r);
        for (const n of piece) runOf.set(n.id, r);
        meshes.push(r.mesh);
      }
      return { old: run.mesh, meshes };
    },
    meshes: (): RunMesh[] => [...runs.values()].map((r) => r.mesh),
    runCount: () => runs.size,
    nodeCount: () => runOf.size,
    /** Meshes built so far (a measure of how much an edit rebuilt). */
    builds: () => builds,
    /** Runs redrawn in their own meshes so far. */
    rewrites: () => rewrites,
    /** Shows only the runs meeting the rectangle (none far outside the view reach the GPU). */
    cull(rect: Bounds | null): void {
      cullRect = rect;
      for (const r of runs.values()) {
        const show = shown(r);
        if (r.mesh.visible !== show) r.mesh.visible = show;
      }
    },
    /** Forgets every run; returns their meshes for the caller to destroy. */
    clear(): RunMesh[] {
      const all = [...runs.values()].map((r) => r.mesh);
      runs = new Map();
      runOf = new Map();
      return all;
    },
  };
}

export type FarBatch = ReturnType<typeof createFarBatch>;

/** Zooms where some node enters or leaves the batch, sorted, for a zoom change to tell whether runs change. */
export function batchThresholds(zooms: Iterable<number>): Float64Array {
  const set = new Set<number>();
  for (const z of zooms) if (z > FAR_SKETCH_MAX_ZOOM) set.add(z);
  if (set.size > 0) set.add(FAR_SKETCH_MAX_ZOOM);
  return Float64Array.from([...set].sort((a, b) => a - b));
}

/** Whether some threshold `t` lies with one zoom below it and the other at or above it. */
export function crossesThreshold(thresholds: Float64Array, from: number, to: number): boolean {
  if (!Number.isFinite(from) || !Number.isFinite(to)) return thresholds.length > 0;
  const lo = Math.min(from, to);
  const hi = Math.max(from, to);
  if (lo === hi) return false;
  // The first threshold above lo.
  let a = 0;
  let b = thresholds.length;
  while (a < b) {
    const mid = (a + b) >> 1;
    if (thresholds[mid] <= lo) a = mid + 1;
    else b = mid;
  }
  return a < thresholds.length && thresholds[a] <= hi;
}
