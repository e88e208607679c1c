// @vitest-environment happy-dom
// Nodes dragged while the board is drawn from one picture: the renderer on real display objects, its application a
// stage whose render does what PixiJS's would leave behind (no GPU: what the pictures show is checked in the web view).
import { Container, type Mesh, type RenderGroup, updateRenderGroupTransforms } from "pixi.js";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { BoardEditor } from "../board/editor/BoardEditor";
import { defaultMeta } from "../board/model";
import type { BoardNode } from "../board/types";
import { workingFrames } from "../testing/workingFrames";
import { computeDrawOrder } from "./drawOrder";
import { emptyOverlayValues } from "./overlays";
import { createSceneRenderer } from "./renderer";

// Pipes that take a node's drawing as PixiJS's would, drawing nothing.
const pipes = new Proxy({}, { get: () => ({ updateRenderable: () => {} }) });

function rendered(group: RenderGroup): void {
  (group.instructionSet as { renderPipes: unknown }).renderPipes = pipes;
  updateRenderGroupTransforms(group);
  group.structureDidChange = false;
  group.childrenRenderablesToUpdate.index = 0;
  group.textureNeedsUpdate = false;
  for (const depth in group.childrenToUpdate) group.childrenToUpdate[depth].index = 0;
  for (const child of group.renderGroupChildren) rendered(child);
}

let serial = 0;
function node(type: string, x: number, y: number, props: Record<string, unknown>): BoardNode {
  const id = `${type}_${(serial++).toString(16).padStart(12, "0")}`;
  return { id, type, x, y, width: 60, height: 40, rotation: 0, zIndex: 500000 + serial, props };
}

/** Rectangles, ink and arrows in turn, 75 units apart (15 between two boxes of a row): about 6 px each at zoom 0.1. */
function dense(n: number): BoardNode[] {
  serial = 0;
  return Array.from({ length: n }, (_, i) => {
    const [x, y] = [(i % 100) * 75, Math.floor(i / 100) * 75];
    if (i % 3 === 0) return node("shape", x, y, { kind: "rect", fill: "#E3F2FD", stroke: "#1E88E5", strokeWidth: 2 });
    if (i % 3 === 1) return node("drawing", x, y, { points: Array.from({ length: 30 }, (_, j) => ({ x: (60 * j) / 29, y: 20 + 13 * Math.sin(j / 3) })), stroke: "#172B4D", strokeWidth: 3 });
    return node("connector", x, y, { startX: x, startY: y + 20, endX: x + 60, endY: y + 20, waypoints: [], endCap: "arrow", stroke: "#37474F", strokeWidth: 2 });
  });
}

function setup(nodes: BoardNode[], zoom = 0.1) {
  const editor = new BoardEditor();
  editor.load({ version: 1, nodes }, { ...defaultMeta(), viewport: { x: 0, y: 0, zoom } });
  const stage = new Container({ isRenderGroup: true });
  const content = new Container({ isRenderGroup: true });
  stage.addChild(content);
  let takes = 0;
  const app = { stage, renderer: { resolution: 1 }, render: () => rendered(stage.renderGroup!) } as never;
  const clock = workingFrames();
  const overlayValues = emptyOverlayValues();
  const r = createSceneRenderer({
    app, host: document.createElement("div"), grid: new Container(), content, overlay: new Container(), editor,
    size: () => ({ width: 1280, height: 800 }), editingId: () => null, kanbanEditField: () => "body",
    overlayValues, now: clock.now, reducedMotion: () => true, requestAnimationFrame: clock.requestAnimationFrame,
  });
  const tick = () => {
    clock.tick();
    takes = r.viewPicture().takes;
  };
  const lifted = stage.children[1];
  /** Frames until the board is drawn from its picture. */
  const settle = () => {
    for (let i = 0; i < 50 && !r.farPictureShowing(); i++) tick();
    expect(r.farPictureShowing()).toBe(true);
  };
  const position = new Map(computeDrawOrder(nodes).map((n, i) => [n.id, i]));
  /** Whether the stack, lifted objects in their places, holds the nodes in draw order (runs by their first node). */
  const inOrder = () => {
    const at = r.stackedRoots().map((c) => position.get(c.label)!);
    return at.every((p, i) => i === 0 || p > at[i - 1]);
  };
  const move = (ids: string[], dx: number, dy = 0) => {
    editor.commit((_d, tools) => {
      for (const id of ids) Object.assign(tools.node(id)!, { x: tools.node(id)!.x + dx, y: tools.node(id)!.y + dy });
    }, { recordHistory: false });
    r.requestRedraw();
    tick();
  };
  return { editor, r, tick, settle, move, inOrder, lifted, overlayValues, takes: () => takes, content };
}

describe("nodes lifted above the board's picture", () => {
  beforeEach(() => void vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] }));
  afterEach(() => void vi.useRealTimers());

  it("keeps the picture through a drag, drawing the dragged nodes alone above it, and retakes it once when they are put back", () => {
    // A note below the grid keeps its root: lifted as it is.
    const nodes = [...dense(3000), { ...node("sticky", 0, 2400, { text: "note" }), width: 200, height: 200 }];
    const { r, settle, move, tick, inOrder, lifted, overlayValues, takes } = setup(nodes);
    r.redraw();
    settle();
    const before = takes();
    // Two arrows next to each other in the draw order (its arrows are stacked together, above every rectangle), an
    // ink stroke a few rows down and the note.
    const dragged = [nodes[1451].id, nodes[1454].id, nodes[1750].id, nodes[3000].id];
    overlayValues.moving = true;
    for (let step = 0; step < 6; step++) {
      move(dragged, step % 2 ? -4 : 4);
      expect(r.farPictureShowing()).toBe(true);
    }
    // Lifted once, on the first frame: the picture was retaken without them and kept since.
    expect(takes()).toBe(before + 1);
    // The runs were cut around them: what is lifted draws the dragged nodes and nothing else (every vertex lies in
    // one of their boxes, each moved back where it was).
    const count = r.lifted();
    expect(count).toBeGreaterThanOrEqual(3);
    expect(lifted.children).toContain(r.views.get(nodes[3000].id)!.root);
    const cells = dragged.map((id) => nodes.find((n) => n.id === id)!);
    for (const mesh of lifted.children.filter((c) => !r.views.has(c.label)) as Mesh[]) {
      expect(dragged).toContain(mesh.label);
      const p = mesh.geometry.getBuffer("aPosition").data as Float32Array;
      for (let i = 0; i < p.length; i += 2) expect(cells.some((n) => p[i] > n.x - 8 && p[i] < n.x + 68 && p[i + 1] > n.y - 8 && p[i + 1] < n.y + 48)).toBe(true);
    }
    expect(new Set(lifted.children.map((c) => c.label))).toContain(nodes[1750].id);
    expect(inOrder()).toBe(true);
    // The gesture holds them lifted while it pauses; once over and the nodes rest they go back, retaken once.
    for (let i = 0; i < 4; i++) tick();
    expect(r.lifted()).toBe(count);
    overlayValues.moving = false;
    r.requestRedraw();
    for (let i = 0; i < 4; i++) tick();
    expect([r.lifted(), lifted.children.length, r.farPictureShowing(), takes()]).toEqual([0, 0, true, before + 2]);
    expect(inOrder()).toBe(true);
    expect(r.viewComplete()).toBe(true);
  });

  it("redraws a connector the drag bends on the lifted layer, its new root in the old one's place", () => {
    const nodes = dense(3000);
    const note = { ...node("sticky", 0, 2400, { text: "note" }), width: 200, height: 200 };
    const link = { ...node("connector", 200, 2500, { startX: 200, startY: 2500, endX: 4000, endY: 2600, waypoints: [], startId: note.id, stroke: "#37474F", strokeWidth: 2 }), width: 3800, height: 100 };
    const { editor, r, settle, tick, lifted, overlayValues, takes, inOrder } = setup([...nodes, note, link]);
    r.redraw();
    settle();
    const before = takes();
    overlayValues.moving = true;
    const roots = new Set<unknown>();
    for (let step = 0; step < 4; step++) {
      // The note moves and the connector's attached end with it.
      editor.commit((_d, tools) => {
        tools.node(note.id)!.y += 10;
        (tools.node(link.id)!.props as { startY: number }).startY += 10;
      }, { recordHistory: false });
      r.requestRedraw();
      tick();
      roots.add(r.views.get(link.id)!.root);
      expect([r.farPictureShowing(), lifted.children.includes(r.views.get(link.id)!.root)]).toEqual([true, true]);
    }
    expect(roots.size).toBeGreaterThan(1);
    expect(takes()).toBe(before + 1);
    overlayValues.moving = false;
    r.requestRedraw();
    for (let i = 0; i < 4; i++) tick();
    expect([r.lifted(), lifted.children.length]).toEqual([0, 0]);
    expect(r.stackedRoots()).toContain(r.views.get(link.id)!.root);
    expect(inOrder()).toBe(true);
  });

  it("puts the dragged nodes back and draws the layer itself where they would be drawn above what should cover them", () => {
    // A rectangle in a row of rectangles, ink and arrows: ink and connectors are drawn above every rectangle, and
    // rectangles in the order of their stacking.
    // [what, the move, lifted after it, picture kept]
    const table: [string, [number, number], boolean, boolean][] = [
      ["within its own cell", [4, 0], true, true],
      ["onto the rectangle before it", [-225, 0], true, true],
      ["onto the arrow beside it", [-75, 0], false, false],
      ["onto the rectangle after it", [225, 0], false, false],
      ["onto the ink below it", [0, 75], false, false],
    ];
    for (const [what, [dx, dy], stays, kept] of table) {
      const nodes = dense(3000);
      const { r, settle, move, overlayValues } = setup(nodes);
      r.redraw();
      settle();
      overlayValues.moving = true;
      const dragged = [nodes[1503].id];
      move(dragged, 1);
      expect(r.lifted(), what).toBe(1);
      move(dragged, dx, dy);
      expect({ what, lifted: r.lifted() > 0, kept: r.farPictureShowing() }).toEqual({ what, lifted: stays, kept });
    }
  });

  it("lifts nothing when the layer is not drawn from a picture of the board, and puts lifted nodes back for any other change", () => {
    const nodes = dense(3000);
    const { editor, r, settle, move, tick, overlayValues, inOrder } = setup(nodes);
    r.redraw();
    // Before the picture is taken the drag draws the layer itself, as it always did.
    overlayValues.moving = true;
    move([nodes[10].id], 4);
    expect(r.lifted()).toBe(0);
    overlayValues.moving = false;
    settle();
    overlayValues.moving = true;
    move([nodes[10].id], 4);
    expect(r.lifted()).toBe(1);
    // A node added meanwhile: the board is walked with every node in its place, and the picture goes.
    editor.commit((d) => void d.nodes.push({ ...nodes[0], id: "shape_added", x: 7600, y: 0 }));
    r.requestRedraw();
    tick();
    expect([r.lifted(), r.farPictureShowing()]).toEqual([0, false]);
    expect(inOrder()).toBe(true);
  });
});
