// @vitest-environment happy-dom
import { CanvasTextMetrics, Container, Graphics, type GraphicsContext } from "pixi.js";
import { describe, expect, it, vi } from "vitest";
import type { BoardNode } from "../board/types";
import { buildNodeRoot, layoutNodeRoot } from "./nodeRoot";
import { safeDestroy } from "./nodeView";
import { LABEL, findLabel } from "./nodes/common";
import { destroyTree, detachFromShared, graphicForShared, sharedGeometryCount, showShared } from "./sharedGeometry";

const base = { rotation: 0, zIndex: 0, width: 72, height: 45 };
const shape = (id: string, x: number, props: Record<string, unknown>): BoardNode =>
  ({ ...base, id, type: "shape", x, y: 10, props: { kind: "ellipse", fill: "#FCE4EC", stroke: "#D81B60", strokeWidth: 2, ...props } });
const arrow = (id: string, x: number): BoardNode =>
  ({ ...base, id, type: "connector", x, y: 10, props: { startX: x, startY: 32.5, endX: x + 72, endY: 32.5, waypoints: [], endCap: "arrow", stroke: "#37474F" } });
const ink = (id: string, x: number, lift = 0): BoardNode => ({
  ...base, id, type: "drawing", x, y: 10,
  props: { points: Array.from({ length: 30 }, (_, j) => ({ x: (72 * j) / 29, y: 22 + lift + 15 * Math.sin(j / 3) })), stroke: "#172B4D", strokeWidth: 3 },
});

const build = (node: BoardNode) =>
  buildNodeRoot(node, { resolution: 1, editingId: null, allNodes: [node], scrollY: 0, level: 0, zoom: 1, kanbanEditField: "body" });
const graphicOf = (root: Container, label: string) => findLabel<Graphics>(root, label)!;
const contextOf = (root: Container) =>
  (findLabel<Graphics>(root, LABEL.bg) ?? findLabel<Graphics>(root, LABEL.ink) ?? graphicOf(root, "nookpane-connector")).context;

describe("shared geometry", () => {
  it("gives nodes that draw the same geometry one context, wherever they stand, and a different one its own", () => {
    const cases: [BoardNode, BoardNode, BoardNode][] = [
      [shape("a", 0, {}), shape("b", 913.37, {}), shape("c", 0, { fill: "#E3F2FD" })],
      [shape("a", 0, { kind: "rect", text: "One" }), shape("b", 500, { kind: "rect", text: "Two" }), shape("c", 0, { kind: "rect", strokeWidth: 3 })],
      [arrow("a", 0), arrow("b", 1234.567), { ...arrow("c", 0), props: { ...arrow("c", 0).props, endCap: "filledArrow" } }],
      [ink("a", 0), ink("b", 640.1), ink("c", 0, 1)],
    ];
    for (const [one, same, other] of cases) {
      const roots = [one, same, other].map(build);
      expect(contextOf(roots[1])).toBe(contextOf(roots[0]));
      expect(contextOf(roots[2])).not.toBe(contextOf(roots[0]));
      roots.forEach(safeDestroy);
    }
  });

  it("keeps geometry built for another zoom apart, also when a node is laid out again", () => {
    const at = (node: BoardNode, zoom: number) =>
      buildNodeRoot(node, { resolution: 1, editingId: null, allNodes: [node], scrollY: 0, level: 0, zoom, kanbanEditField: "body" });
    for (const make of [(id: string, x: number) => shape(id, x, {}), arrow, ink]) {
      const [a, b, c] = [at(make("a", 0), 0.1), at(make("b", 500), 0.1), at(make("c", 0), 1)];
      expect(contextOf(b)).toBe(contextOf(a));
      expect(contextOf(c)).not.toBe(contextOf(a));
      [a, b, c].forEach(safeDestroy);
    }
    const wide = { ...shape("w", 0, {}), width: 144 };
    const root = at(shape("w", 0, {}), 0.1);
    layoutNodeRoot(root, wide, { resolution: 1, scrollY: 0, zoom: 1 });
    const fresh = at(wide, 0.1);
    expect(contextOf(root)).toBe(contextOf(fresh));
    [root, fresh].forEach(safeDestroy);
  });

  it("frees a shared geometry with its last user, and the geometry a graphic owns with its tree", () => {
    const before = sharedGeometryCount();
    const [a, b] = [build(shape("a", 0, {})), build(shape("b", 300, {}))];
    const shared = contextOf(a);
    safeDestroy(a);
    expect(shared.destroyed).toBe(false);
    safeDestroy(b);
    expect(shared.destroyed).toBe(true);
    expect(sharedGeometryCount()).toBe(before);

    const tree = new Container();
    const own = new Graphics().rect(0, 0, 10, 10).fill(0x000000);
    tree.addChild(new Container()).addChild(own);
    const context = own.context;
    destroyTree(tree);
    expect(context.destroyed).toBe(true);
  });

  it("lets a graphic that shows a shared geometry keep no context of its own, and a destroyed one not take the shared", () => {
    const [a, b] = [new Graphics(), new Graphics()];
    const own = a.context;
    const square = (c: GraphicsContext) => void c.rect(0, 0, 10, 10).fill(0x000000);
    showShared(a, "test|square", square);
    showShared(b, "test|square", square);
    expect(own.destroyed).toBe(true);
    const shared = a.context;
    a.destroy();
    expect(shared.destroyed).toBe(false);
    b.destroy();
    expect(shared.destroyed).toBe(true);
  });

  it("makes a graphic for a shared geometry with no context to drop, and one torn down before it got one spoils none", () => {
    const alive = sharedGeometryCount();
    const early = graphicForShared();
    const waiting = early.context;
    const tree = new Container();
    tree.addChild(early);
    destroyTree(tree);
    expect(waiting.destroyed).toBe(false);
    const g = graphicForShared();
    expect((g as unknown as { _ownedContext: unknown })._ownedContext ?? null).toBeNull();
    showShared(g, "test|waiting", (c) => void c.rect(0, 0, 4, 4).fill(0x000000));
    expect(g.context).not.toBe(waiting);
    expect(waiting.destroyed).toBe(false);
    g.destroy();
    expect(sharedGeometryCount()).toBe(alive);
  });

  it("takes trees about to go off their shared geometries in one pass, leaving every other user listening", () => {
    const before = sharedGeometryCount();
    const [s0, i1, s2, i3] = [0, 300, 600, 900].map((x, i) => build(i % 2 ? ink(`i${i}`, x) : shape(`s${i}`, x, { kind: "rect", text: `T${i}` })));
    const contexts = [graphicOf(s2, LABEL.bg).context, graphicOf(s2, LABEL.clip).context, contextOf(i1)];
    expect(graphicOf(s0, LABEL.bg).context).toBe(contexts[0]);
    const leaving = [s0, i1, i3];
    detachFromShared(leaving);
    // The rectangle left standing keeps its background and clip listening; the ink strokes have no user left.
    expect(contexts.map((c) => [c.listenerCount("update"), c.listenerCount("unload")])).toEqual([[1, 1], [1, 1], [0, 0]]);
    leaving.forEach(safeDestroy);
    expect(contexts.map((c) => c.destroyed)).toEqual([false, false, true]);
    expect(sharedGeometryCount()).toBe(before + 2);
    safeDestroy(s2);
    expect(sharedGeometryCount()).toBe(before);
  });

  it("takes a tree destroyed alone off its geometries within their listener lists, leaving the other users listening", () => {
    const roots = [0, 300, 600].map((x, i) => build(shape(`s${i}`, x, {})));
    const shared = contextOf(roots[0]);
    const lists = () => (shared as unknown as { _events: Record<string, unknown> })._events;
    const [update, unload] = [lists().update, lists().unload];
    const users = (event: "update" | "unload") => shared.listeners(event).length;
    safeDestroy(roots[1]);
    expect([users("update"), users("unload")]).toEqual([2, 2]);
    // The same lists, not copies of them.
    expect(lists().update).toBe(update);
    expect(lists().unload).toBe(unload);
    const left = graphicOf(roots[2], LABEL.bg);
    left.didViewUpdate = false;
    shared.emit("update", shared);
    expect(left.didViewUpdate).toBe(true);
    safeDestroy(roots[0]);
    expect(shared.destroyed).toBe(false);
    safeDestroy(roots[2]);
    expect(shared.destroyed).toBe(true);
  });

  it("lays a resized node out in a geometry of its own and leaves the others drawing theirs", () => {
    const [a, b] = [build(shape("a", 0, { kind: "rect", text: "A" })), build(shape("b", 300, { kind: "rect", text: "B" }))];
    const before = contextOf(b);
    layoutNodeRoot(a, { ...shape("a", 0, { kind: "rect", text: "A" }), width: 144 }, { resolution: 1, scrollY: 0, zoom: 1 });
    expect(contextOf(a)).not.toBe(before);
    expect(contextOf(b)).toBe(before);
    expect(before.destroyed).toBe(false);
    expect(before.bounds.maxX).toBeLessThan(80);
    expect(graphicOf(a, LABEL.clip).context.bounds.maxX).toBeGreaterThan(140);
    [a, b].forEach(safeDestroy);
  });

  it("clips a shape's body only where its text or a mitred corner reaches past its box, again after a resize", () => {
    // Text is measured with a 2D canvas, which the test DOM lacks: sizes are given here.
    const measure = vi.spyOn(CanvasTextMetrics, "measureText");
    const measured = (width: number, height: number) => measure.mockReturnValue({ width, height } as CanvasTextMetrics);
    const clipState = (root: Container) => {
      const body = findLabel(root, LABEL.body)!;
      const clip = findLabel(body, LABEL.clip);
      return clip ? (body.mask === clip && clip.visible ? "used" : body.mask || clip.visible ? "broken" : "unused") : "none";
    };
    try {
      const cases: [Record<string, unknown>, [number, number] | null, string][] = [
        [{ kind: "rect", text: "Label" }, [30, 18], "unused"],
        [{ kind: "rect", text: "A label far wider than the box" }, [180, 18], "used"],
        [{ kind: "ellipse", text: "Tall" }, [30, 60], "used"],
        [{ kind: "ellipse" }, null, "none"],
        [{ kind: "rect" }, null, "none"],
        [{ kind: "cloud" }, null, "used"],
        [{ kind: "cloud", text: "Label" }, [30, 18], "used"],
      ];
      for (const [props, size, state] of cases) {
        if (size) measured(...size);
        const root = build(shape("s", 0, props));
        expect([props, clipState(root)]).toEqual([props, state]);
        safeDestroy(root);
      }
      measure.mockImplementation(() => {
        throw new Error("no canvas");
      });
      const unmeasured = build(shape("s", 0, { kind: "rect", text: "Label" }));
      expect(clipState(unmeasured)).toBe("used");
      safeDestroy(unmeasured);

      measured(30, 18);
      const node = shape("s", 0, { kind: "rect", text: "Label" });
      const root = build(node);
      const states = [clipState(root)];
      for (const size of [{ width: 30, height: 20 }, { width: 144, height: 90 }]) {
        layoutNodeRoot(root, { ...node, ...size }, { resolution: 1, scrollY: 0, zoom: 1 });
        states.push(clipState(root));
      }
      expect(states).toEqual(["unused", "used", "unused"]);
      safeDestroy(root);
    } finally {
      measure.mockRestore();
    }
  });
});
