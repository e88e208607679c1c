// @vitest-environment happy-dom
// The batched far form: which nodes batch, how runs are cut and kept, and the renderer drawing them in place of
// roots through edits, undo, zoom and loads, on real display objects without a GPU.
import { Container, type Mesh } from "pixi.js";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { BoardEditor } from "../board/editor/BoardEditor";
import { defaultMeta } from "../board/model";
import type { BoardNode } from "../board/types";
import { workingFrames } from "../testing/workingFrames";
import { FAR_RUN_MAX, FAR_RUN_MIN, FarMeshWriter, batchedAt, farBatchBound, farBatchZoom, splitRuns, writeRun } from "./farBatch";
import { geometryColours, rgbOfVertexColour } from "./colourMesh";
import { computeDrawOrder } from "./drawOrder";
import { FAR_BATCH_PX } from "./farForm";
import { FAR_SKETCH_MAX_ZOOM } from "./farSketch";
import { emptyOverlayValues } from "./overlays";
import { type RenderStats, createSceneRenderer } from "./renderer";

let serial = 0;
function node(type: string, x: number, y: number, w: number, h: number, props: Record<string, unknown>, extra: Partial<BoardNode> = {}): BoardNode {
  const id = `${type}_${(serial++).toString(16).padStart(12, "0")}`;
  return { id, type, x, y, width: w, height: h, rotation: 0, zIndex: 500000 + serial, props, ...extra };
}
const rect = (x: number, y: number, props: Record<string, unknown> = {}) =>
  node("shape", x, y, 60, 40, { kind: "rect", fill: "#E3F2FD", stroke: "#1E88E5", strokeWidth: 2, ...props });
const ink = (x: number, y: number, props: Record<string, unknown> = {}) =>
  node("drawing", x, y, 60, 40, { points: Array.from({ length: 30 }, (_, j) => ({ x: (60 * j) / 29, y: 20 + 13 * Math.sin(j / 3) })), stroke: "#172B4D", strokeWidth: 3, ...props });
const arrow = (x: number, y: number, props: Record<string, unknown> = {}) =>
  node("connector", x, y, 60, 40, { startX: x, startY: y + 20, endX: x + 60, endY: y + 20, waypoints: [], endCap: "arrow", stroke: "#37474F", strokeWidth: 2, ...props });

/** Area covered by a mesh's triangles (overlaps counted twice). */
function triangleArea(positions: Float32Array, indices: Uint16Array | Uint32Array): number {
  let area = 0;
  for (let i = 0; i < indices.length; i += 3) {
    const [a, b, c] = [indices[i] * 2, indices[i + 1] * 2, indices[i + 2] * 2];
    area += Math.abs((positions[b] - positions[a]) * (positions[c + 1] - positions[a + 1]) - (positions[c] - positions[a]) * (positions[b + 1] - positions[a + 1])) / 2;
  }
  return area;
}

/** The colour drawn last at a point of a run's geometry (null: nothing there), its triangles drawn in order. */
function colourAt(g: ReturnType<ReturnType<typeof writeRun>["finish"]>, x: number, y: number): number | null {
  const { positions: p, indices, colours } = g;
  let colour: number | null = null;
  for (let i = 0; i < indices.length; i += 3) {
    const [a, b, c] = [indices[i], indices[i + 1], indices[i + 2]];
    const cross = (u: number, v: number) => (p[v * 2] - p[u * 2]) * (y - p[u * 2 + 1]) - (p[v * 2 + 1] - p[u * 2 + 1]) * (x - p[u * 2]);
    const s = [cross(a, b), cross(b, c), cross(c, a)];
    if (!(s.every((d) => d >= 0) || s.every((d) => d <= 0))) continue;
    colour = rgbOfVertexColour(colours[a]);
  }
  return colour;
}

/** The colours of a mesh's vertices. */
function meshColours(mesh: Mesh): Set<number> {
  return new Set([...geometryColours(mesh.geometry)].map(rgbOfVertexColour));
}

describe("far form", () => {
  it("batches the kinds that are plain fill and strokes far out, and nothing see-through, dashed, curved or with text shown", () => {
    const cases: [string, BoardNode, number, boolean][] = [
      ["rectangle", rect(0, 0), 0.1, true],
      ["rectangle at zoom 1", rect(0, 0), 1, false],
      ["rectangle below the sketch zoom", rect(0, 0), FAR_SKETCH_MAX_ZOOM / 2, false],
      ["ellipse", rect(0, 0, { kind: "ellipse" }), 0.1, true],
      ["rounded rectangle", rect(0, 0, { kind: "roundRect" }), 0.1, false],
      ["half see-through", rect(0, 0, { opacity: 0.5 }), 0.1, false],
      // A one-line label of 16 px is drawn down to its row threshold (1.8 / 16 zoom).
      ["label still drawn as a bar", rect(0, 0, { text: "Item", fontSize: 16 }), 0.11, false],
      ["label no longer drawn", rect(0, 0, { text: "Item", fontSize: 16 }), 0.1, true],
      ["ink", ink(0, 0), 0.1, true],
      ["ink above its thin zoom", ink(0, 0, { strokeWidth: 30 }), 0.1, false],
      ["see-through ink", ink(0, 0, { opacity: 0.4 }), 0.1, false],
      ["arrow", arrow(0, 0), 0.1, true],
      ["dashed connector", arrow(0, 0, { dash: "dashed" }), 0.1, false],
      ["curved connector", arrow(0, 0, { pathType: "curve" }), 0.1, false],
      ["connector with line jumps", arrow(0, 0, { lineJump: true }), 0.1, false],
      ["large rectangle", node("shape", 0, 0, 4000, 4000, { kind: "rect" }), 0.1, false],
      ["rectangle just under FAR_BATCH_PX on screen", node("shape", 0, 0, 119, 80, { kind: "rect" }), 0.1, true],
      ["rectangle a quarter octave over it", node("shape", 0, 0, 150, 80, { kind: "rect" }), 0.1, false],
      ["sticky", node("sticky", 0, 0, 60, 60, { text: "x" }), 0.1, false],
    ];
    const got = cases.map(([what, n, zoom]) => [what, batchedAt(n, zoom)]);
    expect(got).toEqual(cases.map(([what, , , want]) => [what, want]));
    // The quick bound from the size alone never falls below the zoom a node is batched under.
    for (const [what, n] of cases) expect(farBatchZoom(n), what).toBeLessThanOrEqual(farBatchBound(n));
  });

  it("draws a box as its fill and a stroke around it, ink and arrows as lines rather than boxes, turned as their roots are", () => {
    const box = rect(100, 200);
    const w = writeRun([box], 0.125).finish();
    // The fill and the stroke centred on the edge: the box grown by half the stroke on every side.
    const xs = [...w.positions].filter((_, i) => i % 2 === 0);
    const ys = [...w.positions].filter((_, i) => i % 2 === 1);
    expect([Math.min(...xs), Math.max(...xs), Math.min(...ys), Math.max(...ys)]).toEqual([99, 161, 199, 241]);
    // What each place shows, as the root's fill with its mitred stroke on top would: in a few triangles.
    const [FILL, STROKE] = [0xe3f2fd, 0x1e88e5];
    const boxProbes: [number, number, number | null][] = [
      [130, 220, FILL], [101.2, 220, FILL], [100.5, 220, STROKE], [99.2, 220, STROKE], [98.8, 220, null], [130, 240.8, STROKE],
      [130, 241.2, null], [99.2, 199.2, STROKE], [158.8, 238.8, FILL],
    ];
    expect(boxProbes.map(([x, y]) => colourAt(w, x, y))).toEqual(boxProbes.map(([, , c]) => c));
    expect(w.indices.length / 3).toBeLessThanOrEqual(4);
    const oval = writeRun([rect(100, 200, { kind: "ellipse" })], 0.125).finish();
    // Two outlines' fans: fewer triangles than a fill with the stroke's pieces around it.
    expect(oval.indices.length / 3).toBeLessThan(oval.positions.length / 2);

    // The 30 points of the ink stroke are more than its few pixels show: it is simplified within the tolerance.
    expect(writeRun([ink(0, 0)], 0.125).vertexCount).toBeLessThan(4 * 29 / 2);
    for (const n of [ink(0, 0), arrow(0, 0)]) {
      const g = writeRun([n], 0.125).finish();
      const area = triangleArea(g.positions, g.indices);
      expect(area, n.type).toBeGreaterThan(60 * 2);
      expect(area, n.type).toBeLessThan(0.5 * 60 * 40);
    }

    // Turned a quarter about its centre, the box stands on end.
    const turned = writeRun([{ ...box, rotation: 90 }], 0.125).finish();
    const tx = [...turned.positions].filter((_, i) => i % 2 === 0);
    const ty = [...turned.positions].filter((_, i) => i % 2 === 1);
    expect(Math.max(...tx) - Math.min(...tx)).toBeCloseTo(42);
    expect(Math.max(...ty) - Math.min(...ty)).toBeCloseTo(62);
    expect((Math.max(...tx) + Math.min(...tx)) / 2).toBeCloseTo(130);
  });

  it("draws an ellipse as few corners as keep its edges within the tolerance on both sides, covering its area", () => {
    const [FILL, STROKE] = [0xfce4ec, 0xd81b60];
    // Width, height, the zoom the geometry is built for, and at most how many triangles.
    const cases: [number, number, number, number][] = [[60, 40, 0.125, 14], [57, 57, 0.125, 12], [100, 30, 0.25, 26], [12, 12, 0.5, 12]];
    for (const [w, h, zoom, most] of cases) {
      const g = writeRun([node("shape", 0, 0, w, h, { kind: "ellipse", fill: "#FCE4EC", stroke: "#D81B60", strokeWidth: 2 })], zoom).finish();
      const what = `${w} × ${h} at ${zoom}`;
      expect(g.indices.length / 3, what).toBeLessThanOrEqual(most);
      const tol = 0.2 / zoom;
      // The stroke centred on the edge: outside the inner ellipse it is the stroke's colour, inside it the fill's.
      const [rx, ry] = [w / 2, h / 2];
      const ring = (x: number, y: number, grow: number) => Math.hypot((x - rx) / (rx + grow), (y - ry) / (ry + grow));
      const truth = (x: number, y: number) => (ring(x, y, -1) <= 1 ? FILL : ring(x, y, 1) <= 1 ? STROKE : null);
      // How far a point lies from the ellipse grown by `grow`, along the ray from the centre.
      const off = (x: number, y: number, grow: number) => Math.hypot(x - rx, y - ry) * Math.abs(1 - 1 / ring(x, y, grow));
      const seen = new Map<number | null, number>();
      const wanted = new Map<number | null, number>();
      const step = Math.min(w, h) / 100;
      for (let x = -2 + step / 2; x < w + 2; x += step) {
        for (let y = -2 + step / 2; y < h + 2; y += step) {
          const [got, want] = [colourAt(g, x, y), truth(x, y)];
          seen.set(got, (seen.get(got) ?? 0) + 1);
          wanted.set(want, (wanted.get(want) ?? 0) + 1);
          if (got !== want) expect(Math.min(off(x, y, -1), off(x, y, 1)), `${what} at ${x}, ${y}`).toBeLessThanOrEqual(tol);
        }
      }
      // The colours' areas within a percent of the shape's: an inscribed polygon of as few corners falls short.
      for (const c of [FILL, STROKE]) expect(Math.abs(seen.get(c)! / wanted.get(c)! - 1), `${what} ${c.toString(16)}`).toBeLessThan(0.02);
    }
  });

  it("writes a line as one strip with square ends and mitred joins, a lone point as a square dot", () => {
    const C = 0x123456;
    const drawn = (points: { x: number; y: number }[]) => {
      const w = new FarMeshWriter();
      w.line(points, 2, C);
      return w.finish();
    };
    const l = drawn([{ x: 0, y: 0 }, { x: 20, y: 0 }, { x: 20, y: 20 }]);
    expect([l.positions.length / 2, l.indices.length / 3]).toEqual([6, 4]);
    const lProbes: [number, number, number | null][] = [
      [10, 0.9, C], [10, 1.1, null], [-0.9, 0, C], [-1.1, 0, null], [20.9, -0.9, C], [19.1, 10, C], [20, 20.9, C], [20, 21.1, null], [18, 2, null],
    ];
    expect(lProbes.map(([x, y]) => colourAt(l, x, y))).toEqual(lProbes.map(([, , c]) => c));
    const dot = drawn([{ x: 5, y: 5 }]);
    expect([colourAt(dot, 5.9, 5.9), colourAt(dot, 6.1, 5)]).toEqual([C, null]);
    expect(drawn([{ x: 5, y: 5 }, { x: 5, y: 5 }]).positions.length).toBe(0);
    // Turning back on itself, the join stays near the turn instead of shooting off.
    const back = drawn([{ x: 0, y: 0 }, { x: 20, y: 0 }, { x: 0, y: 0.5 }]);
    expect([...back.positions].every((v) => v >= -2 && v <= 22)).toBe(true);
  });

  it("cuts runs where the nodes say, so a node added or removed changes only its own run", () => {
    const ids = Array.from({ length: 3000 }, (_, i) => ({ id: `n${i}` }));
    const runs = splitRuns(ids);
    expect(runs.flat()).toEqual(ids);
    for (const r of runs.slice(0, -1)) expect(r.length).toBeGreaterThanOrEqual(FAR_RUN_MIN);
    for (const r of runs) expect(r.length).toBeLessThanOrEqual(FAR_RUN_MAX);
    const key = (rs: { id: string }[][]) => rs.map((r) => r.map((n) => n.id).join(","));
    const before = new Set(key(runs));
    const inserted = [...ids.slice(0, 1500), { id: "new" }, ...ids.slice(1500)];
    const removed = [...ids.slice(0, 700), ...ids.slice(701)];
    for (const changed of [inserted, removed]) {
      const after = key(splitRuns(changed));
      expect(after.filter((r) => !before.has(r)).length).toBeLessThanOrEqual(2);
    }
  });

  it("puts batch zooms on quarter octaves, so a zoom sweep meets few thresholds, within an eighth of an octave of FAR_BATCH_PX", () => {
    // Sides of 40 to 239 units: thresholds over 2.6 octaves.
    const boxes = Array.from({ length: 200 }, (_, i) => ({ ...rect(0, 0), width: 40 + i }));
    expect(new Set(boxes.map(farBatchZoom)).size).toBeLessThanOrEqual(12);
    const eighth = 2 ** (1 / 8);
    const missed = boxes.filter((b) => !batchedAt(b, (FAR_BATCH_PX / eighth / b.width) * 0.999)).map((b) => b.width);
    const taken = boxes.filter((b) => batchedAt(b, (FAR_BATCH_PX * eighth / b.width) * 1.001)).map((b) => b.width);
    expect([missed, taken]).toEqual([[], []]);
  });
});

function setup(nodes: BoardNode[], zoom: number) {
  const editor = new BoardEditor();
  editor.load({ version: 1, nodes }, { ...defaultMeta(), viewport: { x: 0, y: 0, zoom } });
  const app = { stage: new Container(), renderer: undefined } as never;
  const content = new Container();
  // Time passes as work is done, so a frame's build budget runs out.
  const { now, requestAnimationFrame, tick } = workingFrames();
  const overlayValues = emptyOverlayValues();
  let last: RenderStats | null = null;
  const r = createSceneRenderer({
    app, host: document.createElement("div"), grid: new Container(), content, overlay: new Container(), editor,
    size: () => ({ width: 1280, height: 800 }), editingId: () => null, kanbanEditField: () => "body",
    overlayValues, now, reducedMotion: () => true, requestAnimationFrame,
    onRenderStats: (s) => void (last = { ...s }),
  });
  const stacked = () => r.stackedRoots();
  const meshes = () => stacked().filter((c) => c.label.length > 0 && !r.views.has(c.label)) as Mesh[];
  return { editor, r, tick, stacked, meshes, overlayValues, stats: () => last! };
}

/** A dense grid of rectangles, ink and arrows in turn, 75 units apart: about 5 px each at zoom 0.1. */
function dense(n: number): BoardNode[] {
  serial = 0;
  return Array.from({ length: n }, (_, i) => {
    const [x, y] = [(i % 100) * 75, Math.floor(i / 100) * 75];
    return [rect, ink, arrow][i % 3](x, y);
  });
}

describe("far batch in the renderer", () => {
  beforeEach(() => void vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] }));
  afterEach(() => void vi.useRealTimers());

  it("draws a far board from run meshes in draw order, a node that keeps its root cutting the run it falls in", () => {
    serial = 0;
    const nodes = Array.from({ length: 3000 }, (_, i) => rect((i % 100) * 75, Math.floor(i / 100) * 75, { kind: i % 2 ? "ellipse" : "rect" }));
    // A sticky in the middle of the draw order, and one stacked above everything.
    const mid = node("sticky", 30, 30, 60, 60, { text: "mid" }, { zIndex: nodes[1500].zIndex });
    nodes.splice(1501, 0, mid);
    const top = node("sticky", 90, 30, 60, 60, { text: "top" }, { zIndex: 900000 });
    const { r, stacked, meshes } = setup([...nodes, top], 0.1);
    r.redraw();
    expect(r.views.size).toBe(2);
    const order = stacked().map((c) => c.label);
    expect(order.at(-1)).toBe(top.id);
    const at = order.indexOf(mid.id);
    expect(at).toBeGreaterThan(0);
    // Runs are labelled by their first node: those below the sticky start before it in draw order, those above
    // after it, and the sticky's next neighbour starts a run.
    const position = new Map(nodes.map((n, i) => [n.id, i]));
    const starts = order.filter((l) => l !== mid.id && l !== top.id).map((l) => position.get(l)!);
    expect(starts).toEqual([...starts].sort((a, b) => a - b));
    expect(order.slice(0, at).every((l) => position.get(l)! < 1501)).toBe(true);
    expect(order[at + 1]).toBe(nodes[1502].id);
    expect(meshes().length).toBeLessThan(3000 / FAR_RUN_MIN);
    // Every node is drawn: by a root or by a run.
    expect(r.viewComplete()).toBe(true);
  });

  it("redraws only the run of an edited node, in its own mesh when only a colour changed, shows undo, and keeps short stretches as roots", () => {
    const nodes = dense(1000);
    const { editor, r, meshes } = setup(nodes, 0.1);
    r.redraw();
    const before = meshes();
    const target = nodes[501].id;
    editor.commit((d) => {
      const n = d.nodes.find((n) => n.id === target)!;
      delete n.props.fillSlot;
      n.props.fill = "#FF0000";
    });
    r.redraw();
    const after = meshes();
    expect(after).toEqual(before);
    expect(after.filter((m) => meshColours(m).has(0xff0000)).length).toBe(1);
    // A change of size is a new mesh for that run alone.
    editor.commit((d) => void (d.nodes.find((n) => n.id === target)!.props.kind = "ellipse"));
    r.redraw();
    const resized = meshes();
    const changed = resized.filter((m) => !before.includes(m));
    expect(changed.length).toBe(1);
    expect(meshColours(changed[0]).has(0xff0000)).toBe(true);
    expect(before.filter((m) => !resized.includes(m)).every((m) => m.destroyed)).toBe(true);
    editor.undo();
    editor.undo();
    r.redraw();
    expect([...meshes()].some((m) => meshColours(m).has(0xff0000))).toBe(false);
    expect(r.views.size).toBe(0);
  });

  it("draws a live drag of a batched node in its run's own mesh, and gives a node grown out of the batch its root between the run's pieces", () => {
    const nodes = dense(3000);
    const { editor, r, tick, stacked, meshes, overlayValues, stats } = setup(nodes, 0.1);
    r.redraw();
    const target = nodes[1500];
    const before = meshes();
    // Runs are labelled by their first node: the one holding the node is the last to start at or before it.
    const position = new Map(computeDrawOrder(nodes).map((n, i) => [n.id, i]));
    const holder = before.filter((m) => position.get(m.label)! <= position.get(target.id)!).at(-1)!;
    const drawn = Float32Array.from(holder.geometry.getBuffer("aPosition").data as Float32Array);
    overlayValues.moving = true;
    for (let step = 1; step <= 3; step++) {
      editor.commit((d, tools) => void (tools.node(target.id)!.x += 7.5), { recordHistory: false });
      r.redraw();
      expect(stats()).toMatchObject({ incremental: true, nodeVisits: 0 });
    }
    // The run is drawn again in its own mesh, which draws the node where it was moved to; no mesh is made or goes.
    expect(meshes()).toEqual(before);
    expect(meshes().every((m, i) => m === before[i] && !m.destroyed)).toBe(true);
    // Only x coordinates moved, each by the drag's 22.5 units.
    const now = holder.geometry.getBuffer("aPosition").data as Float32Array;
    const moved = [...now.keys()].filter((i) => now[i] !== drawn[i]);
    expect(moved.length).toBeGreaterThan(0);
    expect(moved.every((i) => i % 2 === 0 && Math.abs(now[i] - drawn[i] - 22.5) < 1e-3)).toBe(true);
    // Grown too large to batch: its run splits around it, and the late build slots its root in between.
    editor.commit((d, tools) => void Object.assign(tools.node(target.id)!, { width: 600, height: 400 }), { recordHistory: false });
    r.redraw();
    expect(stats().nodeVisits).toBe(0);
    tick();
    expect(r.views.has(target.id)).toBe(true);
    const labels = stacked().map((c) => c.label);
    const at = labels.indexOf(target.id);
    expect(labels.map((l) => position.get(l)!)).toEqual([...labels].map((l) => position.get(l)!).sort((a, b) => a - b));
    expect(position.get(labels[at + 1])).toBe(position.get(target.id)! + 1);
    expect(r.viewComplete()).toBe(true);
    // Dropped, the node takes the long way once, as any commit that ends a gesture may.
    overlayValues.moving = false;
    editor.undo();
    r.redraw();
    expect(r.viewComplete()).toBe(true);
  });

  it("gives nodes that grow past the threshold their roots over frames, nearest first, and takes them back far out", () => {
    const nodes = dense(3000);
    const { editor, r, tick, meshes } = setup(nodes, 0.1);
    r.redraw();
    expect(r.views.size).toBe(0);
    expect(meshes().length).toBeGreaterThan(0);
    // Zoomed in on the middle: no node is batched, and those in view are built by the late build, not at once.
    editor.setViewport({ x: 640 - 3750 * 0.5, y: 400 - 1125 * 0.5, zoom: 0.5 });
    r.redraw();
    expect(meshes().length).toBe(0);
    expect(r.views.size).toBe(0);
    tick();
    const first = [...r.views.values()].map((v) => v.lastNode!);
    expect(first.length).toBeGreaterThan(0);
    for (let i = 0; i < 200 && !r.viewComplete(); i++) tick();
    expect(r.viewComplete()).toBe(true);
    const centre = (n: BoardNode) => Math.hypot(n.x + 30 - 3750, n.y + 20 - 1125);
    const all = [...r.views.values()].map((v) => v.lastNode!);
    const mean = (ns: BoardNode[]) => ns.reduce((s, n) => s + centre(n), 0) / ns.length;
    expect(mean(first)).toBeLessThan(mean(all));
    // Back out: the roots go and the runs draw them again.
    editor.setViewport({ x: 0, y: 0, zoom: 0.1 });
    r.redraw();
    expect(r.views.size).toBe(0);
    expect(r.viewComplete()).toBe(true);
    // Another board: nothing of the runs is left, their buffers included (PixiJS's renderer would otherwise keep
    // them, and their GL copies, for a minute more).
    const old = meshes();
    const oldBuffers = old.flatMap((m) => m.geometry.buffers);
    expect(oldBuffers.length).toBeGreaterThan(0);
    editor.load({ version: 1, nodes: [rect(0, 0)] }, { ...defaultMeta(), viewport: { x: 0, y: 0, zoom: 0.1 } });
    r.redraw();
    for (let i = 0; i < 20; i++) tick();
    expect(meshes().length).toBe(0);
    expect(old.every((m) => m.destroyed)).toBe(true);
    expect(oldBuffers.every((b) => b.destroyed)).toBe(true);
    expect(r.views.size).toBe(1);
  });
});
