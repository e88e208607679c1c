// @vitest-environment happy-dom
// The redraw paths on real display objects, without a GPU: the application is a stage and a ticker.
import { Container, type Graphics, type Mesh, TexturePool } from "pixi.js";
import RBush from "rbush";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { BoardEditor } from "../board/editor/BoardEditor";
import { defaultMeta } from "../board/model";
import type { BoardNode } from "../board/types";
import { emptyOverlayValues } from "./overlays";
import { drawOrder, orderPositions } from "./drawOrder";
import { createSceneRenderer, type RenderStats } from "./renderer";
import { UNWALKED_LOAD_NODES } from "./sceneSync";
import { sharedGeometryCount } from "./sharedGeometry";
import { trackSpatialIndex } from "./spatial/editorIndex";
import { LABEL, findLabel } from "./nodes/common";
import { tessellate } from "../testing/tessellation";

function board(n: number): BoardNode[] {
  return Array.from({ length: n }, (_, i) => ({
    id: `shape_${i.toString(16).padStart(12, "0")}`, type: "shape", x: (i % 50) * 200, y: Math.floor(i / 50) * 200,
    width: 160, height: 100, rotation: 0, zIndex: 500000 + i, props: { kind: "rect", fill: "#E3F2FD" },
  }));
}

function setup(nodes: BoardNode[], animate = false, clock?: () => number) {
  const editor = new BoardEditor();
  editor.load({ version: 1, nodes }, { ...defaultMeta(), viewport: { x: 0, y: 0, zoom: 1 } }, { animate });
  const app = { stage: new Container(), renderer: undefined } as never;
  const [grid, content, overlay] = [new Container(), new Container(), new Container()];
  let t = 1000;
  const history: RenderStats[] = [];
  let frames: (() => void)[] = [];
  const overlayValues = emptyOverlayValues();
  const r = createSceneRenderer({
    app, host: document.createElement("div"), grid, content, overlay, editor,
    size: () => ({ width: 1280, height: 800 }), editingId: () => null, kanbanEditField: () => "body",
    overlayValues, now: clock ?? (() => t), reducedMotion: () => !animate,
    requestAnimationFrame: (cb) => void frames.push(cb),
    onRenderStats: (s) => void history.push({ ...s }),
  });
  const stats = () => history[history.length - 1];
  /** Runs the frame the renderer asked for, if it asked for one. */
  const tick = () => {
    const due = frames;
    frames = [];
    for (const f of due) f();
  };
  return { editor, r, grid, content, overlayValues, stats, history, tick, framesAsked: () => frames.length, advance: (ms: number) => (t += ms) };
}

describe("scene renderer", () => {
  it("re-signs only the changed nodes without walking the board, pans without visiting roots, and goes full only after a load", () => {
    const { editor, r, stats } = setup(board(2000));
    r.redraw();
    // Only the nodes near the view are built.
    expect(r.views.size).toBe(70);
    const id = editor.getScene().nodes[7].id;
    editor.commit((d) => void (d.nodes[7].props.fill = "#FFFFFF"));
    r.redraw();
    expect(stats()).toMatchObject({ incremental: true, signatureComputations: 1, nodeVisits: 1, patchIds: 1 });
    const before = r.views.get("shape_000000000000")!.root;
    editor.setViewport({ x: -300, y: -200, zoom: 1 });
    r.redraw();
    expect(stats().nodeVisits).toBe(0);
    expect(r.views.get("shape_000000000000")!.root).toBe(before);
    expect(r.views.get("shape_000000000000")!.visible).toBe(true);
    expect(r.views.has(editor.getScene().nodes[1999].id)).toBe(false);
    // Two steps, a live one and an undo between redraws: still only the nodes they touched.
    editor.commit((d) => void (d.nodes[1].props.fill = "#000000"));
    editor.commit((d) => void (d.nodes[2].props.fill = "#000000"), false);
    r.redraw();
    expect(stats()).toMatchObject({ incremental: true, signatureComputations: 2, nodeVisits: 2, patchIds: 2 });
    editor.undo();
    r.redraw();
    expect(stats()).toMatchObject({ incremental: true, signatureComputations: 1, patchIds: 1 });
    editor.load({ version: 1, nodes: board(10) }, editor.getMeta());
    r.redraw();
    expect(stats()).toMatchObject({ incremental: false, signatureComputations: 10 });
    expect(r.views.get(id)!.root.label).toBe(id);
  }, 30000);

  it("repaints the overlay alone for a selection or a marquee, and moves re-sign the moved nodes only", () => {
    const { editor, r, stats, grid, content, overlayValues, tick } = setup(board(2000));
    r.redraw();
    const ids = [...r.views.keys()].slice(0, 20);
    editor.setSelection(ids);
    r.redraw();
    expect(stats()).toMatchObject({ nodeVisits: 0, signatureComputations: 0 });
    overlayValues.marquee = { x: 10, y: 10, w: 300, h: 200 };
    r.redraw();
    expect(stats().nodeVisits).toBe(0);
    overlayValues.marquee = null;
    editor.setSelection([]);
    r.redraw();
    expect(stats().nodeVisits).toBe(0);
    // A new background is not an overlay change: the grid goes with it.
    expect(grid.children.length).toBeGreaterThan(0);
    editor.setBackground("blank");
    r.redraw();
    expect(grid.children.length).toBe(0);
    // The roots of the moved nodes move; the rest of the stack stays as it was.
    const stacked = r.stackedRoots();
    editor.setSelection(ids);
    // A live move: unrecorded, as each step of a drag.
    editor.commit((d, tools) => {
      for (const id of ids) tools.node(id)!.x += 30;
    }, { recordHistory: false });
    r.redraw();
    expect(stats()).toMatchObject({ incremental: true, nodeVisits: 20, signatureComputations: 20 });
    expect(r.views.get(ids[0])!.root.position.x).toBeGreaterThan(30);
    expect(r.stackedRoots()).toEqual(stacked);
    expect(content.children.length).toBeGreaterThan(0);
    // A selection reaching far past the view: its nodes never built are not walked to. One the move brings near
    // the view is built in the next frame.
    const far = editor.getScene().nodes[1999].id;
    editor.commit((d, tools) => {
      for (const id of [...ids, far]) tools.node(id)!.x += 30;
    }, { recordHistory: false });
    r.redraw();
    expect(stats()).toMatchObject({ incremental: true, nodeVisits: 20 });
    expect(r.views.has(far)).toBe(false);
    editor.commit((d, tools) => void Object.assign(tools.node(far)!, { x: 500, y: 300 }), { recordHistory: false });
    r.redraw();
    expect(stats().nodeVisits).toBe(0);
    tick();
    expect(r.views.get(far)?.root.visible).toBe(true);
    // A move into a new stacking place takes the long way.
    editor.commit((d, tools) => void (tools.node(ids[0])!.zIndex = 900000));
    r.redraw();
    expect(stats().nodeVisits).toBe(2000);
    expect(r.stackedRoots().at(-1)!.label).toBe(ids[0]);
  });

  it("does the redraws asked for in one frame together, at the frame or at a flush", () => {
    const h = setup(board(50));
    const { editor, r, stats, tick } = h;
    r.redraw();
    tick();
    const history = () => h.history.length;
    const before = history();
    editor.commit((d) => void (d.nodes[3].props.fill = "#FFFFFF"));
    r.requestRedraw();
    editor.setSelection([editor.getScene().nodes[3].id]);
    r.requestRedraw();
    r.requestRedraw([editor.getScene().nodes[3].id]);
    expect(history()).toBe(before);
    tick();
    // The change and the selection in one redraw, the re-sign of the named node in one more.
    expect(history()).toBe(before + 2);
    expect(stats()).toMatchObject({ sceneRev: editor.sceneRev, incremental: true });
    tick();
    expect(history()).toBe(before + 2);
    editor.setViewport({ x: -10, y: 0, zoom: 1 });
    r.requestRedraw();
    r.flush();
    expect(history()).toBe(before + 3);
    expect(stats().nodeVisits).toBe(0);
  });

  it("bulk-loads a loaded board's spatial index in tasks after its first frame, once, and not for a canvas gone", async () => {
    const nextTask = () => new Promise<void>((resolve) => setTimeout(resolve, 0));
    // The tasks other tests' canvases left go first.
    await nextTask();
    const bulkLoads = vi.spyOn(RBush.prototype, "load");
    try {
      const { editor, r, tick } = setup(board(2000));
      r.redraw();
      tick();
      expect(r.views.size).toBeGreaterThan(0);
      expect(bulkLoads).not.toHaveBeenCalled();
      // Its items are made a few milliseconds a task: on a busy machine in more than one.
      for (let i = 0; i < 100 && bulkLoads.mock.calls.length === 0; i++) await nextTask();
      expect(bulkLoads).toHaveBeenCalledTimes(1);
      expect(bulkLoads.mock.calls[0][0]).toHaveLength(2000);
      // Frames after it, an edit among them, keep the index it built.
      editor.commit((d) => void (d.nodes[3].x += 10));
      r.requestRedraw();
      tick();
      await nextTask();
      expect(bulkLoads).toHaveBeenCalledTimes(1);
      editor.load({ version: 1, nodes: board(30) }, editor.getMeta());
      r.requestRedraw();
      tick();
      r.destroy();
      await nextTask();
      expect(bulkLoads).toHaveBeenCalledTimes(1);
    } finally {
      bulkLoads.mockRestore();
    }
  });

  it("asks for frames while something moves and for none once the board is still", () => {
    const { editor, r, tick, advance, framesAsked } = setup(board(3));
    r.redraw();
    expect(framesAsked()).toBe(1);
    tick();
    expect(framesAsked()).toBe(0); // nothing moves: no further frame
    editor.commit((d) => void d.nodes.splice(1, 1));
    r.requestRedraw();
    r.requestRedraw();
    expect(framesAsked()).toBe(1);
    // The deleted node fades out over 100 ms: a frame each time until it is gone.
    const frames = [];
    for (let i = 0; i < 20 && framesAsked() > 0; i++) {
      advance(16);
      tick();
      frames.push(i);
    }
    expect(frames.length).toBeGreaterThanOrEqual(6);
    expect(frames.length).toBeLessThan(20);
    advance(5000);
    expect(framesAsked()).toBe(0);
  });

  // Journalled as on the canvas: the last node's deletion shortens the kept draw order in place, the others make a
  // new one.
  it.each([0, 1, 2])("plays the exit of a deleted node (at %i of 3) and gives an undone deletion a fresh view", (at) => {
    const { editor, r, advance } = setup(board(3));
    const stop = trackSpatialIndex(editor);
    r.redraw();
    const gone = editor.getScene().nodes[at].id;
    const oldRoot = r.views.get(gone)!.root;
    editor.commit((d) => void d.nodes.splice(at, 1));
    r.redraw();
    expect(r.views.has(gone)).toBe(false);
    expect(r.views.size).toBe(2);
    expect(r.stackedRoots()).toContain(oldRoot); // still fading out
    advance(50);
    editor.undo();
    r.redraw();
    expect(r.views.get(gone)!.root).not.toBe(oldRoot);
    expect(oldRoot.destroyed).toBe(true);
    stop();
  });

  it("lets go of a replaced board: its roots are destroyed and its shared geometry freed, no listener left behind", () => {
    const before = sharedGeometryCount();
    const { editor, r, tick } = setup(board(2000));
    r.redraw();
    const roots = [...r.views.values()].map((v) => v.root);
    const context = (roots[0].children[0].children[0] as Graphics).context;
    // Graphics other tests left standing may show the same geometry.
    const listening = context.listenerCount("update");
    expect(listening).toBeGreaterThanOrEqual(roots.length);
    editor.load({ version: 1, nodes: [] }, editor.getMeta());
    r.redraw();
    expect(context.listenerCount("update")).toBe(listening - roots.length);
    for (let i = 0; i < 10 && roots.some((root) => !root.destroyed); i++) tick();
    expect(roots.every((root) => root.destroyed)).toBe(true);
    expect(sharedGeometryCount()).toBe(before);
  });

  it("destroys what PixiJS pooled once the frames stop: a replaced board's pictures and texts are not kept idle", () => {
    const { editor, r, tick, advance, framesAsked } = setup(board(3));
    r.redraw();
    tick();
    // A picture of the board given back as a change drops it, and a text texture of the node that goes.
    const picture = TexturePool.getOptimalTexture({ width: 1536, height: 1022, resolution: 0.1, antialias: true });
    const text = TexturePool.getOptimalTexture({ width: 120, height: 30, resolution: 2 });
    editor.commit((d) => void d.nodes.splice(1, 1));
    r.redraw();
    TexturePool.returnTexture(picture);
    TexturePool.returnTexture(text);
    // While the node fades out, frame after frame, the pool keeps them for the next picture or text.
    advance(16);
    tick();
    expect(framesAsked()).toBe(1);
    expect([picture.destroyed, text.destroyed]).toEqual([false, false]);
    for (let i = 0; i < 20 && framesAsked() > 0; i++) {
      advance(16);
      tick();
    }
    expect(framesAsked()).toBe(0);
    expect([picture.destroyed, text.destroyed]).toEqual([true, true]);
    expect(TexturePool.getOptimalTexture({ width: 120, height: 30, resolution: 2 })).not.toBe(text);
  });

  it("rebuilds a node whose level of detail changes with the zoom", () => {
    const nodes = board(1);
    nodes[0].props.text = "label";
    const { editor, r } = setup(nodes);
    r.redraw();
    const id = nodes[0].id;
    expect(r.views.get(id)!.lodLevel).toBe(0);
    // A zoom that changes with the scene is checked inside the redraw itself.
    editor.commit((d) => void (d.nodes[0].props.fill = "#FFFFFF"));
    editor.setViewport({ x: 0, y: 0, zoom: 0.05 });
    r.redraw();
    expect(r.views.get(id)!.lodLevel).toBe(2);
  });
});

describe("progressive reveal", () => {
  // The renderer's timers and its clock run together, a frame every 16 ms.
  const run = (h: { advance: (ms: number) => void; tick: () => void }, ms: number) => {
    for (let t = 0; t < ms; t += 16) {
      h.advance(16);
      vi.advanceTimersByTime(16);
      h.tick();
    }
  };
  beforeEach(() => void vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] }));
  afterEach(() => void vi.useRealTimers());

  it("builds far nodes when they come near, at their zoom's level, and keeps built roots hidden until simplified", () => {
    // Rounded rectangles have no far form: they keep their roots at every zoom (see farBatch).
    const nodes = board(400).map((n) => ({ ...n, props: { ...n.props, kind: "roundRect", text: "label" } }));
    const h = setup(nodes);
    const { editor, r } = h;
    r.redraw();
    const near = nodes[0].id;
    const far = nodes[399].id;
    expect(r.views.has(far)).toBe(false);
    // Panned to the far corner: the far node is built, shown at rest; the near one leaves the GPU.
    editor.setViewport({ x: 200 - nodes[399].x, y: 200 - nodes[399].y, zoom: 1 });
    r.redraw();
    expect(r.views.has(far)).toBe(false); // built by the next frame
    h.tick();
    expect(r.views.get(far)).toMatchObject({ lodLevel: 0, phase: "idle" });
    expect(r.views.get(far)!.root.visible).toBe(true);
    expect(r.views.get(near)!.root.visible).toBe(false);
    // Zoomed out over everything: nodes never built start simplified; a root built at full detail stays hidden
    // until its level-of-detail batch has simplified it.
    editor.setViewport({ x: 0, y: 0, zoom: 0.05 });
    r.redraw();
    h.tick();
    expect(r.views.get(nodes[370].id)).toMatchObject({ lodLevel: 2 });
    expect(r.views.get(near)!.lodLevel).toBe(0);
    expect(r.views.get(near)!.root.visible).toBe(false); // not shown with full text at a zoom that simplifies it
    // The batch waits for the view to settle, then rebuilds in frames.
    run(h, 600);
    expect(r.views.get(near)!.lodLevel).toBe(2);
    expect(r.views.get(near)!.root.visible).toBe(true);
  });

  it("far out, sketches the nodes it never built instead of building them, and builds them when the view comes close", () => {
    const nodes = board(3000);
    const h = setup(nodes);
    const { editor, r, content } = h;
    editor.setViewport({ x: 0, y: 0, zoom: 0.01 });
    r.redraw();
    h.tick();
    expect(r.views.size).toBe(0);
    const sketch = content.children.find((c) => c.label === "nookpane-far-sketch");
    expect(sketch).toBeDefined();
    // A live drag far out visits no node: the sketch rewrites the dragged box in place.
    const stop = trackSpatialIndex(editor);
    h.overlayValues.moving = true;
    for (let step = 0; step < 3; step++) {
      editor.commit((d, tools) => void (tools.node(nodes[5].id)!.x += 40), { recordHistory: false });
      r.redraw();
      expect(h.stats()).toMatchObject({ incremental: true, nodeVisits: 0 });
    }
    expect(content.children.find((c) => c.label === "nookpane-far-sketch")).toBe(sketch);
    expect(Array.from((sketch as Mesh).geometry.positions)).toContain(editor.getNode(nodes[5].id)!.x);
    h.overlayValues.moving = false;
    stop();
    editor.setViewport({ x: 0, y: 0, zoom: 1 });
    r.redraw();
    h.tick();
    expect(r.views.size).toBe(70);
    expect(r.views.get(nodes[0].id)).toMatchObject({ phase: "idle", lodLevel: 0 });
    expect(content.children.some((c) => c.label === "nookpane-far-sketch")).toBe(false);
  });

  it("brings only the nodes on the GPU to a new zoom's level, and the others when they come into view", () => {
    // Rounded rectangles have no far form: they keep their roots at every zoom (see farBatch).
    const nodes = board(400).map((n) => ({ ...n, props: { ...n.props, kind: "roundRect", text: "label" } }));
    const h = setup(nodes);
    const { editor, r } = h;
    const near = nodes[0].id;
    const far = nodes[399].id;
    r.redraw();
    editor.setViewport({ x: 0, y: 0, zoom: 0.05 });
    r.redraw();
    run(h, 1200);
    expect([r.views.get(near)!.lodLevel, r.views.get(far)!.lodLevel]).toEqual([2, 2]);

    editor.setViewport({ x: 0, y: 0, zoom: 1 });
    r.redraw();
    run(h, 1200);
    expect([r.views.get(near)!.lodLevel, r.views.get(far)!.lodLevel]).toEqual([0, 2]);

    const { x, y } = nodes[399];
    editor.setViewport({ x: 200 - x, y: 200 - y, zoom: 1 });
    r.redraw();
    run(h, 1200);
    expect(r.views.get(far)!.lodLevel).toBe(0);
  });

  it("builds eight nodes nearest the view centre in the first frame and the rest in later ones", () => {
    const { editor, r, stats, history, tick, advance } = setup(board(200), true);
    r.redraw();
    expect(r.views.size).toBe(0);
    // The plan holds the nodes near the view (ten columns of four); the others wait until they come near.
    expect(stats()).toMatchObject({ revealActive: true, revealTotal: 40 });
    advance(100);
    tick();
    expect(r.views.size).toBe(8);
    expect(r.views.has(stats().revealFirstId!)).toBe(true);
    for (let i = 0; i < 200 && stats().revealActive; i++) {
      advance(16);
      tick();
    }
    expect(stats()).toMatchObject({ revealActive: false, revealBuilt: 40 });
    expect(r.views.size).toBe(40);
    // Built nearest first, yet stacked in draw order, each step without walking the board.
    expect(r.stackedRoots().map((c) => c.label)).toEqual(editor.getScene().nodes.filter((n) => r.views.has(n.id)).map((n) => n.id));
    expect(history[0].nodeVisits).toBe(200);
    expect(Math.max(...history.slice(1).map((h) => h.nodeVisits))).toBeLessThan(40);
    // Panned to the end of the board: the nodes there are built at rest, in their draw-order places.
    editor.setViewport({ x: -8600, y: 0, zoom: 1 });
    r.redraw();
    tick();
    const last = editor.getScene().nodes[199].id;
    expect(r.views.get(last)).toMatchObject({ phase: "idle" });
    expect(r.views.get(last)!.root.alpha).toBe(1);
    expect(r.stackedRoots().map((c) => c.label)).toEqual(editor.getScene().nodes.filter((n) => r.views.has(n.id)).map((n) => n.id));
  });

  it.each<[string, "none" | "edit" | "pan"]>([
    ["its draw order made between frames", "none"],
    ["a node moved while it is revealed", "edit"],
    ["panned away before its draw order is made", "pan"],
  ])("shows the load of a large board without walking it (%s): the view revealed, far nodes built in draw order when panned to", (_name, early) => {
    const n = UNWALKED_LOAD_NODES;
    // Stacked in another order than listed, so that a root put in the wrong place shows.
    const h = setup(board(n).map((node, i) => ({ ...node, zIndex: 500000 + ((i * 7919) % n) })), true);
    const { editor, r, stats, history } = h;
    const stop = trackSpatialIndex(editor);
    const stackedInOrder = () => {
      const at = orderPositions(drawOrder(editor.getScene().nodes, editor.sceneRev));
      const places = r.stackedRoots().map((c) => at.get(c.label)!);
      return places.length > 0 && places.every((p, k) => k === 0 || places[k - 1] < p);
    };
    r.redraw();
    expect(history[0]).toMatchObject({ nodeVisits: 0, revealActive: true });
    const corner = { x: -9200, y: -19400, zoom: 1 };
    if (early === "edit") editor.commit((d) => void (d.nodes[1].x += 5));
    if (early === "pan") {
      editor.setViewport(corner);
      r.redraw();
    }
    run(h, 3000);
    expect(stats().revealActive).toBe(false);
    expect(r.viewComplete()).toBe(true);
    expect(stackedInOrder()).toBe(true);
    editor.setViewport(corner);
    r.redraw();
    run(h, 1000);
    expect(r.viewComplete()).toBe(true);
    expect(r.views.has(editor.getScene().nodes[n - 1].id)).toBe(true);
    expect(stackedInOrder()).toBe(true);
    // A zoom walks the board once, where the zooms at which its nodes join runs are learnt.
    editor.setViewport({ x: -9200, y: -19400, zoom: 0.8 });
    r.redraw();
    if (early === "none") expect(stats().nodeVisits).toBeGreaterThanOrEqual(n);
    run(h, 1000);
    expect(r.viewComplete()).toBe(true);
    expect(stackedInOrder()).toBe(true);
    stop();
  });

  it("builds the nodes a zoom-out brings near over frames, nearest the centre first and in draw order within a ring", () => {
    // Each look at the clock moves it on, so the late build's frame budget runs out as it would in the page.
    let clock = 0;
    const { editor, r, tick } = setup(board(2000), false, () => (clock += 2));
    r.redraw();
    const early = new Set(r.views.keys());
    // The whole 10,000 × 8,000 board in view, nearer than the far sketch.
    editor.setViewport({ x: 0, y: 0, zoom: 0.1 });
    r.redraw();
    let frames = 0;
    for (; frames < 1000 && r.views.size < 2000; frames++) tick();
    expect(r.views.size).toBe(2000);
    expect(frames).toBeGreaterThan(3);
    const index = new Map(editor.getScene().nodes.map((n, i) => [n.id, i]));
    const late = [...r.views.keys()].filter((id) => !early.has(id)).map((id) => index.get(id)!);
    const distance = (i: number) => Math.hypot((i % 50) * 200 + 80 - 6400, Math.floor(i / 50) * 200 + 50 - 4000);
    const mean = (xs: number[]) => xs.reduce((a, b) => a + b, 0) / xs.length;
    expect(mean(late.slice(0, 200).map(distance))).toBeLessThan(mean(late.slice(-200).map(distance)) / 2);
    // Consecutive builds go back in draw order only where a ring begins, so a frame's roots share few chunks.
    const backwards = late.filter((i, k) => k > 0 && i < late[k - 1]).length;
    expect(backwards).toBeLessThan(10);
    expect(r.stackedRoots().map((c) => c.label)).toEqual(editor.getScene().nodes.map((n) => n.id));
  });

  it("builds the nodes a pan brings into the view's margin a few a frame, those in view at once, and the rest at rest", () => {
    let clock = 0;
    const { editor, r, tick, framesAsked } = setup(board(2000), false, () => (clock += 1));
    r.redraw();
    tick();
    const margin: number[] = [];
    // A steady pan to the right, 7 px a frame: the render rectangle moves a few times.
    for (let i = 0; i < 150; i++) {
      const v = editor.getMeta().viewport;
      editor.setViewport({ ...v, x: v.x - 7 });
      const before = r.views.size;
      r.requestRedraw();
      tick();
      margin.push(r.views.size - before);
      expect(r.viewComplete()).toBe(true);
    }
    expect(Math.max(...margin)).toBeLessThanOrEqual(2);
    expect(margin.filter((n) => n > 0).length).toBeGreaterThan(5);
    // Stopped mid-way through a margin: what is left of it is built in the frames after, with the full budget.
    const v = editor.getMeta().viewport;
    editor.setViewport({ ...v, x: v.x - 600 });
    r.requestRedraw();
    tick();
    clock += 1000;
    const before = r.views.size;
    for (let i = 0; i < 10 && framesAsked() > 0; i++) tick();
    expect(r.views.size - before).toBeGreaterThan(2);
    expect(framesAsked()).toBe(0);
  });

  it("re-signs only the built nodes that show an asset when a picture arrives, during the reveal and after it", () => {
    const nodes = board(400).map((n, i) => (i % 2 ? n : { ...n, type: "image", props: { assetId: `img_${i}`, mimeType: "image/png" } }));
    const { r, stats, tick, advance } = setup(nodes, true);
    r.redraw();
    advance(100);
    tick();
    const builtPictures = () => [...r.views.keys()].filter((id) => nodes.find((n) => n.id === id)!.type === "image").length;
    expect(stats().revealActive).toBe(true);
    r.requestAssetRedraw();
    r.flush();
    expect(stats()).toMatchObject({ nodeVisits: builtPictures(), signatureComputations: builtPictures() });
    for (let i = 0; i < 200 && stats().revealActive; i++) {
      advance(16);
      tick();
    }
    r.requestAssetRedraw();
    r.flush();
    expect(stats().nodeVisits).toBe(builtPictures());
    expect(builtPictures()).toBeLessThan(nodes.length / 4);
  });

  it("builds curves for the zoom they are seen at: finer after a zoom-in, kept through a small zoom-out, shared between equal shapes", () => {
    const nodes = board(400).map((n, i) => (i % 2 ? n : { ...n, props: { ...n.props, kind: "ellipse" } }));
    const h = setup(nodes);
    const { editor, r } = h;
    const [ellipse, twin, rect] = [nodes[0].id, nodes[2].id, nodes[1].id];
    const bgOf = (id: string) => findLabel<Graphics>(r.views.get(id)!.root, LABEL.bg)!;
    editor.setViewport({ x: 0, y: 0, zoom: 0.1 });
    r.redraw();
    run(h, 600);
    const rectRoot = r.views.get(rect)!.root;
    const steps: number[] = [];
    for (const zoom of [0.1, 1, 0.6, 4]) {
      editor.setViewport({ x: 0, y: 0, zoom });
      r.redraw();
      run(h, 600);
      steps.push(tessellate(bgOf(ellipse).context).triangles);
      expect(bgOf(twin).context).toBe(bgOf(ellipse).context);
    }
    // Finer on the way in; a zoom-out to 0.6 keeps the geometry built for 1; a rectangle has no curves to rebuild.
    expect(steps[1]).toBeGreaterThan(steps[0]);
    expect(steps[2]).toBe(steps[1]);
    expect(steps[3]).toBeGreaterThan(steps[1]);
    expect(r.views.get(rect)!.root).toBe(rectRoot);
  });

  it("redraws a connector with line jumps when a connector it crosses comes, moves away or goes", () => {
    const conn = (id: string, props: Record<string, unknown>): BoardNode => ({
      id, type: "connector", x: 0, y: 0, width: 0, height: 0, rotation: 0, zIndex: 600000, props: { waypoints: [], ...props },
    });
    const jumper = conn("connector_00000000000a", { startX: 100, startY: 300, endX: 700, endY: 300, lineJump: true });
    const plain = conn("connector_00000000000b", { startX: 200, startY: 400, endX: 600, endY: 500 });
    const { editor, r } = setup([jumper, plain, ...board(3)]);
    r.redraw();
    const rootOf = () => r.views.get(jumper.id)!.root;
    const first = rootOf();
    // Crossing it now: the jumper gets its hop.
    editor.commit((d, tools) => void Object.assign(tools.node(plain.id)!.props, { startY: 100 }));
    r.redraw();
    const hopped = rootOf();
    expect(hopped).not.toBe(first);
    // A change that crosses nothing leaves it alone.
    editor.commit((d) => void (d.nodes[2].props.fill = "#000000"));
    r.redraw();
    expect(rootOf()).toBe(hopped);
    // Moved away, and deleted after crossing again: the hop goes each time.
    editor.commit((d, tools) => void Object.assign(tools.node(plain.id)!.props, { startY: 400 }));
    r.redraw();
    expect(rootOf()).not.toBe(hopped);
    editor.commit((d, tools) => void Object.assign(tools.node(plain.id)!.props, { startY: 100 }));
    r.redraw();
    const again = rootOf();
    editor.commit((d) => void d.nodes.splice(1, 1));
    r.redraw();
    expect(rootOf()).not.toBe(again);
  });
});
