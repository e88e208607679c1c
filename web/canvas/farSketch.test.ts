// @vitest-environment happy-dom
import { Container, Graphics, type Mesh } from "pixi.js";
import { describe, expect, it } from "vitest";
import { BoardEditor } from "../board/editor/BoardEditor";
import { defaultMeta } from "../board/model";
import type { BoardNode } from "../board/types";
import { journalScene } from "./sceneJournal";
import { FAR_SKETCH_MAX_ZOOM, createFarSketch, sketchBoxes } from "./farSketch";

const node = (id: string, x: number, props: Record<string, unknown>, width = 100): BoardNode => ({
  id, type: "shape", x, y: 10, width, height: 50, rotation: 0, zIndex: 0, props,
});

/** The colour each box is drawn in, read back through its corners' palette points. */
function boxColours(b: ReturnType<typeof sketchBoxes>): number[] {
  const out: number[] = [];
  for (let i = 0; i < b.uvs.length; i += 8) {
    const corners = new Set<string>();
    for (let c = 0; c < 8; c += 2) corners.add(`${b.uvs[i + c]},${b.uvs[i + c + 1]}`);
    expect(corners.size).toBe(1);
    const t = (Math.floor(b.uvs[i + 1] * b.side) * b.side + Math.floor(b.uvs[i] * b.side)) * 4;
    const [r, g, bl, a] = b.palette.slice(t, t + 4);
    expect(a).toBe(255);
    out.push((r << 16) | (g << 8) | bl);
  }
  return out;
}

describe("far sketch", () => {
  it("draws one box per node without a root, in its fill, else its stroke, else grey", () => {
    const nodes = [
      node("a", 0, { fill: "#E3F2FD" }),
      node("built", 200, { fill: "#000000" }),
      node("b", 400, { stroke: "#D81B60" }),
      node("c", 600, {}, 0),
      node("d", 800, { fill: "#E3F2FD" }),
    ];
    const b = sketchBoxes(nodes, (id) => id === "built");
    expect(boxColours(b)).toEqual([0xe3f2fd, 0xd81b60, 0xc8ccd2, 0xe3f2fd]);
    // A box is at least one unit wide; two triangles over its four corners.
    expect([...b.positions.slice(16, 24)]).toEqual([600, 10, 601, 10, 601, 60, 600, 60]);
    expect([...b.indices.slice(6, 12)]).toEqual([4, 5, 6, 4, 6, 7]);
  });

  it("keeps one palette texel per colour, however many nodes share it", () => {
    const nodes = Array.from({ length: 5000 }, (_, i) => node(`n${i}`, i * 10, { fill: `#0000${(i % 20).toString(16).padStart(2, "0")}` }));
    const b = sketchBoxes(nodes, () => false);
    expect(b.side).toBe(8); // 20 colours and the grey
    expect(boxColours(b).slice(0, 21)).toEqual([...Array.from({ length: 20 }, (_, i) => i), 0]);
  });

  it("is redrawn only when the scene or the built set changes, in the same place on the layer, and goes closer in", () => {
    const content = new Container();
    const sketch = createFarSketch(content);
    const nodes = [node("a", 0, { fill: "#E3F2FD" }), node("b", 400, {})];
    const far = FAR_SKETCH_MAX_ZOOM / 2;
    sketch.update(far, nodes, () => false, 1, "0");
    const first = sketch.graphic() as Mesh;
    const firstBuffers = [...first.geometry.buffers];
    content.addChild(new Graphics());
    sketch.update(far, nodes, () => false, 1, "0");
    expect(sketch.graphic()).toBe(first);
    sketch.update(far, nodes, (id) => id === "a", 1, "1");
    const second = sketch.graphic() as Mesh;
    expect(second).not.toBe(first);
    expect(first.destroyed).toBe(true);
    // Its buffers with it: PixiJS's renderer would otherwise keep them, and their GL copies, for a minute more.
    expect(firstBuffers.map((b) => b.destroyed)).toEqual(firstBuffers.map(() => true));
    expect(content.getChildIndex(second)).toBe(0);
    expect(second.geometry.positions.length).toBe(8);
    sketch.update(far, nodes, () => true, 1, "2");
    expect(sketch.graphic()!.visible).toBe(false);
    sketch.update(FAR_SKETCH_MAX_ZOOM, nodes, () => false, 1, "2");
    expect(sketch.showing()).toBe(false);
    expect(content.children.length).toBe(1);
  });

  it("rewrites the boxes of edited nodes in place, and draws them all again when records come or a colour is new", () => {
    const editor = new BoardEditor();
    editor.load({ version: 1, nodes: [node("a", 0, { fill: "#E3F2FD" }), node("b", 400, { fill: "#D81B60" }), node("c", 800, {})] }, defaultMeta());
    const stop = journalScene(editor);
    const sketch = createFarSketch(new Container());
    const nodes = editor.getScene().nodes;
    const draw = () => sketch.update(FAR_SKETCH_MAX_ZOOM / 2, nodes, () => false, editor.sceneRev, "0");
    draw();
    const mesh = sketch.graphic() as Mesh;
    const boxes = () => Array.from(mesh.geometry.positions);
    // Two live moves between draws, and a change to a colour the palette holds.
    editor.commit((_d, t) => void (t.node("b")!.x = 450), { recordHistory: false });
    editor.commit((_d, t) => void Object.assign(t.node("c")!, { y: 90, props: { fill: "#E3F2FD" } }), { recordHistory: false });
    draw();
    expect(sketch.graphic()).toBe(mesh);
    expect(sketch.rewrites()).toBe(1);
    const fresh = sketchBoxes(nodes, () => false);
    expect(boxes()).toEqual(Array.from(fresh.positions));
    expect(Array.from(mesh.geometry.uvs)).toEqual(Array.from(fresh.uvs));
    for (const change of [
      () => editor.commit((_d, t) => void (t.node("a")!.props.fill = "#00FF00")),
      () => editor.commit((_d, t) => void t.insert(node("d", 1200, {}))),
    ]) {
      const last = sketch.graphic();
      change();
      draw();
      expect(sketch.graphic()).not.toBe(last);
      expect(Array.from((sketch.graphic() as Mesh).geometry.positions)).toEqual(Array.from(sketchBoxes(nodes, () => false).positions));
    }
    expect(sketch.rewrites()).toBe(1);
    stop();
  });
});
