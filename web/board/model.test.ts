import { describe, expect, it } from "vitest";
import { containerChain, containerOf, descendantsOf } from "./containment";
import { localToWorld, nodeBounds, worldBounds, worldToLocal } from "./geometry";
import { newNodeId } from "./ids";
import { defaultMeta, normalizeBackground, snapAngle, viewSlotKeyAction } from "./model";
import { sceneAssetIds } from "./kinds/registry";
import type { BoardNode, Scene } from "./types";
import { renumberZBands } from "./zbands";

function n(id: string, type: string, extra: Partial<BoardNode> = {}): BoardNode {
  return { id, type, x: 0, y: 0, width: 100, height: 50, rotation: 0, zIndex: 0, props: {}, ...extra };
}

describe("records", () => {
  it("makes ids of the prefix and 12 lower-case hex digits", () => {
    expect(newNodeId("fileLink")).toMatch(/^fileLink_[0-9a-f]{12}$/);
    expect(newNodeId()).toMatch(/^n_[0-9a-f]{12}$/);
  });

  it("writes only title and viewport for a new board, and reads unknown backgrounds as grid", () => {
    expect(JSON.parse(JSON.stringify(defaultMeta()))).toEqual({ title: "Untitled", viewport: { x: 0, y: 0, zoom: 1 } });
    expect([undefined, "grid", "dots", "blank", "stripes", 3].map(normalizeBackground)).toEqual([
      "grid",
      "grid",
      "dots",
      "blank",
      "grid",
      "grid",
    ]);
  });

  it("lists asset ids once, in first-seen order, only from the fields that hold them", () => {
    const nodes = [
      n("i", "image", { props: { assetId: "img_1" } }),
      n("v", "video", { props: { assetId: "vid_1", posterAssetId: "img_1" } }),
      n("w1", "web", { props: { mode: "remote", assetId: "web_x" } }),
      n("w2", "web", { props: { mode: "local", assetId: "web_2" } }),
      n("f", "fileLink", { props: { iconAssetId: "icon_1" } }),
      n("b", "nestedBoard", { props: { thumbAssetId: "" } }),
      n("s", "sticky", { props: { assetId: "img_9" } }),
    ];
    expect(sceneAssetIds(nodes)).toEqual(["img_1", "vid_1", "web_2", "icon_1"]);
  });
});

describe("renumberZBands", () => {
  it.each([
    {
      name: "puts each kind into its band by rank",
      nodes: [n("s", "sticky", { zIndex: 3 }), n("f", "frame", { zIndex: 1 }), n("c", "connector", { zIndex: 600007 })],
      want: [500000, 100000, 600000],
    },
    {
      name: "keeps array order for equal values",
      nodes: [n("a", "sticky", { zIndex: 7 }), n("b", "sticky", { zIndex: 7 }), n("c", "sticky", { zIndex: 2 })],
      want: [500001, 500002, 500000],
    },
    {
      name: "stacks unknown kinds with ordinary nodes and kanban kinds in their own bands",
      nodes: [n("u", "hologram", { zIndex: 9 }), n("k", "kanbanCard", { zIndex: 1 }), n("d", "drawing"), n("s", "sticky", { zIndex: 1 })],
      want: [500001, 400000, 700000, 500000],
    },
  ])("$name", ({ nodes, want }) => {
    const scene: Scene = { version: 1, nodes };
    renumberZBands(scene);
    expect(scene.nodes.map((x) => x.zIndex)).toEqual(want);
  });
});

describe("geometry", () => {
  it("bounds a 100 × 50 node rotated by 90 degrees about its centre", () => {
    const b = worldBounds([n("a", "sticky", { rotation: 90 })])!;
    expect(b.minX).toBeCloseTo(25);
    expect(b.minY).toBeCloseTo(-25);
    expect(b.maxX).toBeCloseTo(75);
    expect(b.maxY).toBeCloseTo(75);
    expect(worldBounds([])).toBeNull();
  });

  it("bounds a connector by its ends and bend points, at least 1 × 1", () => {
    const c = n("c", "connector", { props: { startX: 10, startY: 5, endX: 10, endY: 5, waypoints: [{ x: -4, y: 5 }] } });
    expect(nodeBounds(c)).toEqual({ x: -4, y: 5, w: 14, h: 1 });
  });

  it("turns local offsets into world points and back", () => {
    const node = n("a", "sticky", { x: 10, y: 20, rotation: 30 });
    for (const [dx, dy] of [
      [0, 0],
      [100, 50],
      [37, -12],
    ]) {
      const w = localToWorld(node, dx, dy);
      const back = worldToLocal(node, w.x, w.y);
      expect(back.x).toBeCloseTo(dx);
      expect(back.y).toBeCloseTo(dy);
    }
    const corner = localToWorld(n("b", "sticky", { rotation: 90 }), 0, 0);
    expect(corner.x).toBeCloseTo(75);
    expect(corner.y).toBeCloseTo(-25);
  });

  it.each([
    [44, 45, 45],
    [23, 45, 45],
    [22, 45, 0],
    [100, 0, 100],
    [100, -5, 100],
    [100, Number.NaN, 100],
    [14, 10, 10],
  ])("snapAngle(%d, %d) = %d", (deg, step, want) => {
    expect(snapAngle(deg, step)).toBe(want);
  });
});

describe("containment", () => {
  it("ends walks over frames whose parents name each other", () => {
    const nodes = [n("f1", "frame", { parentId: "f2" }), n("f2", "frame", { parentId: "f1" })];
    expect(descendantsOf(nodes, "f1").map((x) => x.id)).toEqual(["f2"]);
    expect(descendantsOf(nodes, "f2").map((x) => x.id)).toEqual(["f1"]);
    expect(containerChain(nodes, "f1")).toEqual(["f2"]);
  });

  it("finds descendants depth-first, each once", () => {
    const nodes = [
      n("root", "frame"),
      n("a", "frame", { parentId: "root" }),
      n("b", "sticky", { parentId: "root" }),
      n("a1", "sticky", { parentId: "a" }),
      n("ink", "drawing", { parentId: "a1" }),
    ];
    expect(descendantsOf(nodes, "root").map((x) => x.id)).toEqual(["a", "a1", "ink", "b"]);
  });

  it("reads kanban membership from props and stops long chains after 16 steps", () => {
    expect(containerOf(n("c", "kanbanCard", { parentId: "frame", props: { parentId: "list" } }))).toBe("list");
    expect(containerOf(n("g", "kanbanGroup", { props: { parentId: "board" } }))).toBe("board");
    expect(containerOf(n("g", "kanbanGroup", { parentId: "frame", props: { parentId: "board" } }))).toBe("frame");
    expect(containerOf(n("s", "sticky", { props: { parentId: "x" } }))).toBeNull();
    const chain = Array.from({ length: 30 }, (_, i) => n(`f${i}`, "frame", { parentId: `f${i + 1}` }));
    expect(containerChain(chain, "f0")).toHaveLength(16);
  });
});

describe("viewSlotKeyAction", () => {
  const idle = { editing: false, typing: false };
  it.each([
    [{ code: "Digit3" }, idle, { action: "recall", slot: "3" }],
    [{ code: "Digit0", altKey: true }, idle, { action: "remember", slot: "0" }],
    [{ code: "Digit0", altKey: true, repeat: true }, idle, { action: "ignore", slot: "0" }],
    [{ code: "Digit5", ctrlKey: true }, idle, { action: "ignore", slot: "5" }],
    [{ code: "Digit5", shiftKey: true }, idle, { action: "ignore", slot: "5" }],
    [{ code: "Digit5", metaKey: true, altKey: true }, idle, { action: "ignore", slot: "5" }],
    [{ code: "Digit5" }, { editing: true, typing: false }, { action: "ignore", slot: "5" }],
    [{ code: "Digit5", altKey: true }, { editing: false, typing: true }, { action: "ignore", slot: "5" }],
    [{ code: "Numpad5" }, idle, { action: "ignore", slot: null }],
    [{ code: "KeyA" }, idle, { action: "ignore", slot: null }],
  ])("%o %o → %o", (ev, ctx, want) => {
    expect(viewSlotKeyAction(ev, ctx)).toEqual(want);
  });
});
