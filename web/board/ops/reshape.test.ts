import { describe, expect, it } from "vitest";
import { BoardEditor } from "../editor/BoardEditor";
import { normalizeToneRange } from "../kinds/image";
import { sizeLimits } from "../kinds/registry";
import { answerSummary } from "../kinds/textStyle";
import { defaultMeta } from "../model";
import { setTextLineCounter } from "../textLines";
import type { BoardNode } from "../types";
import { resizeNode, setStickySize, switchType } from "./reshape";

function n(type: string, props: Record<string, unknown> = {}, extra: Partial<BoardNode> = {}): BoardNode {
  return { id: "x", type, x: 100, y: 100, width: 120, height: 60, rotation: 30, zIndex: 500004, props, ...extra };
}

function load(node: BoardNode): BoardEditor {
  const ed = new BoardEditor();
  ed.load({ version: 1, nodes: [node] }, defaultMeta());
  return ed;
}

describe("switchType", () => {
  it.each([
    {
      name: "sticky with the default fill → shape gets the shape fill",
      from: n("sticky", { text: "hi", fill: "#FFE84A", fillSlot: "swatch:Light Yellow", bold: true, italic: false }),
      to: "shape" as const,
      size: [120, 60],
      props: { kind: "rect", text: "hi", fill: "#E3F2FD", fillSlot: "role:shapeFill", strokeSlot: "role:shapeStroke", bold: true, fontSize: 16, textAlign: "center", color: "#1a1a1a" },
      absent: ["italic", "colorSlot", "tags"],
    },
    {
      name: "pink sticky → shape keeps its colour and slot",
      from: n("sticky", { text: "", fill: "#F04878", fillSlot: "swatch:Pink", fontSize: 20 }),
      to: "shape" as const,
      size: [120, 60],
      props: { fill: "#F04878", fillSlot: "swatch:Pink", fontSize: 20 },
    },
    {
      name: "zero-sized node → shape gets 160 × 100 and a brace gets no text",
      from: n("text", { text: "t" }, { width: 0, height: 0 }),
      to: "shape" as const,
      kind: "braceRight",
      size: [160, 100],
      props: { kind: "braceRight" },
      absent: ["text", "color"],
    },
    {
      name: "shape → sticky keeps its slot and text",
      from: n("shape", { kind: "ellipse", text: "s", fill: "#E3F2FD", fillSlot: "role:shapeFill", color: "#333333", colorSlot: "swatch:Red" }),
      to: "sticky" as const,
      size: [200, 200],
      props: { text: "s", fill: "#E3F2FD", fillSlot: "role:shapeFill", stickySize: "M", fontSize: "auto", textAlign: "center", verticalAlign: "middle", tags: [] },
      absent: ["color", "kind"],
    },
    {
      name: "text → sticky takes the palette default",
      from: n("text", { text: "t", color: "#1a1a1a" }),
      to: "sticky" as const,
      size: [200, 200],
      props: { fill: "#FFE84A", fillSlot: "swatch:Light Yellow" },
    },
    {
      name: "frame → text carries the title",
      from: n("frame", { title: "Plan", fontSize: 30 }, { width: 50 }),
      to: "text" as const,
      size: [80, 40],
      props: { text: "Plan", fontSize: 16, color: "#1a1a1a", colorSlot: "role:text" },
    },
    {
      name: "empty sticky → text reads Text and keeps colour keys",
      from: n("sticky", { text: "", color: "#ff0000", colorSlot: "swatch:Red" }),
      to: "text" as const,
      size: [120, 40],
      props: { text: "Text", color: "#ff0000", colorSlot: "swatch:Red" },
    },
  ])("$name", ({ from, to, kind, size, props, absent }) => {
    const framed = { ...from, parentId: "frame_1", groupId: "group_1" };
    const ed = load(framed);
    const loaded = structuredClone(ed.getNode("x")!);
    switchType(ed, "x", to, kind);
    const node = ed.getNode("x")!;
    expect(node.type).toBe(to);
    expect([node.width, node.height]).toEqual(size);
    expect(node).toMatchObject({ x: 100, y: 100, rotation: 30, zIndex: loaded.zIndex, parentId: "frame_1", groupId: "group_1" });
    expect(node.props).toMatchObject(props);
    for (const key of absent ?? []) expect(node.props).not.toHaveProperty(key);
    ed.undo();
    expect(ed.getNode("x")).toEqual(loaded);
  });

  it("leaves a locked node alone", () => {
    const ed = load(n("sticky", { text: "a" }, { locked: true }));
    switchType(ed, "x", "shape");
    expect(ed.getNode("x")!.type).toBe("sticky");
    expect(ed.snapshotUndoState().undo).toHaveLength(0);
  });
});

describe("sticky sizes and resizing", () => {
  it("changes a sticky's size class around its centre", () => {
    const ed = load(n("sticky", {}, { x: 0, y: 0, width: 200, height: 200 }));
    setStickySize(ed, "x", "L");
    expect(ed.getNode("x")).toMatchObject({ x: -40, y: -40, width: 280, height: 280, props: { stickySize: "L" } });
    expect(ed.snapshotUndoState().undo).toHaveLength(1);
  });

  it.each([
    ["kanban card 280 wide", n("kanbanCard", { summary: "" }), 280, 300, [256, 300]],
    ["kanban card 300 wide", n("kanbanCard", { summary: "" }), 300, 300, [320, 300]],
    ["kanban card 400 wide", n("kanbanCard", { summary: "" }), 400, 100, [384, 192]],
    ["collapsed kanban card is its header", n("kanbanCard", { summary: "", collapsed: true }), 256, 500, [256, 64]],
    ["kanban list", n("kanbanGroup"), 10, 10, [256, 64]],
    ["kanban board", n("kanbanBoard"), 1000, 90, [384, 90]],
    ["answer note", n("sticky", { aiRole: "answer" }), 100, 100, [576, 288]],
    ["collapsed answer note", n("text", { aiRole: "answer", aiMeta: { bodyCollapsed: true } }), 700, 500, [700, 96]],
    ["code block", n("code"), 10, 10, [160, 96]],
    ["text box", n("text"), 10, 10, [64, 32]],
    ["image", n("image"), 10, 500, [16, 500]],
    ["unknown kind", n("hologram"), 1, 1, [16, 16]],
  ])("%s", (_name, node, w, h, want) => {
    const got = sizeLimits(node, w, h);
    expect([got.width, got.height]).toEqual(want);
  });

  it("measures a card header with the installed line counter", () => {
    setTextLineCounter(() => 3);
    try {
      const got = sizeLimits(n("kanbanCard", { summary: "a b c", collapsed: true }), 256, 10);
      expect(got.height).toBe(8 + 3 * 17 + 8);
    } finally {
      setTextLineCounter(null);
    }
  });

  it("resizes live without a step and records the final size", () => {
    const ed = load(n("code"));
    ed.beginGesture();
    resizeNode(ed, "x", 300, 50, { live: true });
    resizeNode(ed, "x", 50, 300);
    expect(ed.getNode("x")).toMatchObject({ width: 160, height: 300, x: 100 });
    expect(ed.snapshotUndoState().undo).toHaveLength(1);
    const conn = load(n("connector"));
    resizeNode(conn, "x", 500, 500);
    expect(conn.getNode("x")!.width).toBe(120);
  });
});

describe("props helpers", () => {
  it.each([
    [undefined, undefined, {}],
    [0, 1, {}],
    [0.2, 0.8, { rangeMin: 0.2, rangeMax: 0.8 }],
    [0.123456, 0.5, { rangeMin: 0.1235, rangeMax: 0.5 }],
    [0.5, 0.5, { rangeMin: 0.5, rangeMax: 0.5001 }],
    [0.9, 0.1, { rangeMin: 0.9, rangeMax: 0.9001 }],
    [0.5, -3, { rangeMin: 0, rangeMax: 0.0001 }],
    [2, 3, { rangeMin: 0.9999, rangeMax: 1 }],
    [Number.NaN, 0.99996, {}],
    [0.99995, 1, { rangeMin: 0.9999, rangeMax: 1 }],
  ])("normalizeToneRange(%s, %s)", (min, max, want) => {
    expect(normalizeToneRange(min, max)).toEqual(want);
  });

  it("shortens answer summaries to 140 characters", () => {
    expect(answerSummary("x".repeat(141))).toBe(`${"x".repeat(139)}…`);
    expect(answerSummary("x".repeat(140))).toBe("x".repeat(140));
    expect(answerSummary("  a \n\t b  ")).toBe("a b");
    expect(answerSummary(" \n ")).toBe("AI 回答");
    expect(answerSummary(`${"y".repeat(138)}  zzz`)).toBe(`${"y".repeat(138)}…`);
  });
});
