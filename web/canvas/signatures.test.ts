import { describe, expect, it } from "vitest";
import type { BoardNode } from "../board/types";
import { classifyRedraw, contentSignature, inkSignature, textSignature } from "./signatures";

const base = { editing: false, level: 0 as const, paletteRev: 0, zoom: 1, assetStatus: "", fileNamesRev: 0, chromeCanvas: "#f2f3f5", chromeMuted: "#6b778c" };
const sticky = (props: Record<string, unknown>, extra: Partial<BoardNode> = {}): BoardNode => ({ id: "s", type: "sticky", x: 0, y: 0, width: 200, height: 200, rotation: 0, zIndex: 1, props, ...extra });

describe("content signature", () => {
  it("ignores geometry and text, which have their own in-place updates", () => {
    const a = contentSignature(sticky({ text: "a", fill: "#fff" }), base);
    expect(contentSignature(sticky({ text: "b", fill: "#fff" }, { x: 50, width: 10, zIndex: 9 }), base)).toBe(a);
    expect(contentSignature(sticky({ text: "a", fill: "#000" }), base)).not.toBe(a);
    expect(textSignature(sticky({ text: "a" }))).not.toBe(textSignature(sticky({ text: "b" })));
  });
  it("changes with the level, editing, the asset status and the palette; text nodes never carry the edit flag", () => {
    const n = sticky({});
    const sigs = [base, { ...base, level: 1 as const }, { ...base, editing: true }, { ...base, assetStatus: "ready" }, { ...base, paletteRev: 1 }].map((s) => contentSignature(n, s));
    expect(new Set(sigs).size).toBe(5);
    const t = { ...n, type: "text" };
    expect(contentSignature(t, { ...base, editing: true })).toBe(contentSignature(t, base));
  });
  it("code blocks keep their size and the raster scale of the zoom", () => {
    const code: BoardNode = { ...sticky({}), type: "code" };
    expect(contentSignature({ ...code, width: 10 }, base)).not.toBe(contentSignature(code, base));
    expect(contentSignature(code, { ...base, zoom: 0.4 })).not.toBe(contentSignature(code, base));
  });
});

describe("signatures of records edited in place", () => {
  // The editor writes changes into the live records, so a signature must follow their content, not their identity.
  it("content follows a props object written to, and leaves out only what changes in place", () => {
    const card: BoardNode = { id: "k", type: "kanbanCard", x: 0, y: 0, width: 200, height: 80, rotation: 0, zIndex: 1, props: { text: "a", aiMeta: { model: "m", summary: "s" } } };
    const first = contentSignature(card, base);
    const meta = card.props.aiMeta as Record<string, unknown>;
    meta.summary = "streamed";
    meta.revealing = true;
    card.props.text = "b";
    card.x = 400;
    expect(contentSignature(card, base)).toBe(first);
    meta.model = "n";
    expect(contentSignature(card, base)).not.toBe(first);
    card.props.fill = "#000";
    const filled = contentSignature(card, base);
    delete card.props.fill;
    meta.model = "m";
    expect(contentSignature(card, base)).toBe(first);
    expect(filled).not.toBe(first);
  });
  it("ink follows its points edited in place and nothing else", () => {
    const points = [{ x: 0, y: 0 }, { x: 10, y: 5 }, { x: 20, y: 0 }];
    const drawing: BoardNode = { id: "d", type: "drawing", x: 0, y: 0, width: 20, height: 5, rotation: 0, zIndex: 1, props: { points, stroke: "#000" } };
    const first = inkSignature(drawing);
    const content = contentSignature(drawing, base);
    points[1].y = 6;
    expect(inkSignature(drawing)).not.toBe(first);
    expect(contentSignature(drawing, base)).toBe(content);
    points[1].y = 5;
    expect(inkSignature(drawing)).toBe(first);
    expect(inkSignature({ ...drawing, type: "sticky" })).toBe("");
  });
});

describe("redraw classification", () => {
  const base = { lastSceneRev: 5, sceneRev: 6, changed: ["a"], editing: null, paletteChanged: false };
  const table: [string, Partial<Parameters<typeof classifyRedraw>[0]>, ReturnType<typeof classifyRedraw>][] = [
    ["first redraw", { lastSceneRev: -1, sceneRev: 0, changed: null }, { sameScene: false, incremental: false, dirty: [] }],
    ["same scene", { sceneRev: 5, changed: [] }, { sameScene: true, incremental: true, dirty: [] }],
    ["one commit", {}, { sameScene: false, incremental: true, dirty: ["a"] }],
    ["several changes, all told", { sceneRev: 9, changed: ["a", "b", "c"] }, { sameScene: false, incremental: true, dirty: ["a", "b", "c"] }],
    ["changes that cannot be told", { changed: null }, { sameScene: false, incremental: false, dirty: [] }],
    ["editing moves to another node", { sceneRev: 5, changed: [], editing: { from: "x", to: "y" } }, { sameScene: true, incremental: true, dirty: ["x", "y"] }],
    ["editing ends with a commit", { editing: { from: "a", to: null } }, { sameScene: false, incremental: true, dirty: ["a"] }],
    ["palette changed", { paletteChanged: true }, { sameScene: false, incremental: false, dirty: [] }],
  ];
  for (const [name, input, want] of table) it(name, () => expect(classifyRedraw({ ...base, ...input })).toEqual(want));
});
