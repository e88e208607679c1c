import { describe, expect, it, vi } from "vitest";
import { NODE_TYPES, type BoardNode, type NodeType } from "../board/types";
import { KIND_DISPLAY, kindDisplay } from "./kindDisplay";
import type { MediaProvider } from "./media/hooks";

// One row per kind, typed over every kind: a new kind must be added here or this file fails to compile, and
// a kind that takes the plain defaults where it should not fails the table.
type Flags = [boxHandles: boolean, laidOut: boolean, clipGrowsWithStroke: boolean, retiresWithoutFill: boolean, showsCodeTokens: boolean, linkInBox: boolean];
const FLAGS: Record<NodeType, Flags> = {
  sticky: [true, true, false, false, false, true],
  shape: [true, true, true, false, false, true],
  text: [true, true, false, false, false, true],
  code: [true, true, false, false, true, true],
  frame: [true, true, true, true, false, false],
  image: [true, true, false, false, false, true],
  video: [true, true, false, false, false, true],
  pdf: [true, true, false, false, false, true],
  fileLink: [true, true, false, false, false, true],
  nestedBoard: [true, true, false, false, false, true],
  web: [true, true, false, false, false, true],
  connector: [false, false, false, false, false, false],
  drawing: [true, false, false, false, false, false],
  kanbanBoard: [true, true, false, false, false, true],
  kanbanGroup: [true, true, false, false, false, true],
  kanbanCard: [true, true, false, false, false, true],
  agentRun: [true, true, false, false, false, true],
};
/** What a node of each kind showing an SVG file as asset "a" holds in the media cache, and its vector picture. */
const MEDIA: Record<NodeType, [held: "dropVideo" | "dropPdf" | "dropSvgTexture" | null, vector: string | null]> = {
  sticky: [null, null], shape: [null, null], text: [null, null], code: [null, null], frame: [null, null],
  image: ["dropSvgTexture", "a"], video: ["dropVideo", null], pdf: ["dropPdf", null], fileLink: [null, null],
  nestedBoard: [null, null], web: [null, null], connector: [null, null], drawing: [null, null], kanbanBoard: [null, null],
  kanbanGroup: [null, null], kanbanCard: [null, null], agentRun: [null, null],
};

const node = (type: string, props: Record<string, unknown>): BoardNode => ({ id: `${type}_1`, type, x: 0, y: 0, width: 10, height: 10, rotation: 0, zIndex: 0, props });

/** Which drop the held media calls, and with which id. */
function dropOf(n: BoardNode): [string, string] | null {
  const held = kindDisplay(n.type).heldMedia(n);
  if (!held) return null;
  const calls: [string, string][] = [];
  const spy = (name: string) => vi.fn((id: string) => void calls.push([name, id]));
  const m = { dropVideo: spy("dropVideo"), dropPdf: spy("dropPdf"), dropSvgTexture: spy("dropSvgTexture") } as unknown as MediaProvider;
  held.drop(m, held.assetId);
  expect(held.assetId).toBe(n.props.assetId);
  return calls.length === 1 ? calls[0] : null;
}

describe("kind display facts", () => {
  it("has a record for exactly the known kinds", () => {
    expect(Object.keys(KIND_DISPLAY).sort()).toEqual([...NODE_TYPES].sort());
  });

  it.each(NODE_TYPES)("%s answers its flags and media facts", (type) => {
    const d = KIND_DISPLAY[type];
    expect([d.boxHandles, d.laidOut, d.clipGrowsWithStroke, d.retiresWithoutFill, d.showsCodeTokens, d.linkInBox]).toEqual(FLAGS[type]);
    const svg = node(type, { assetId: "a", mimeType: "image/svg+xml" });
    const [held, vector] = MEDIA[type];
    expect(dropOf(svg)).toEqual(held ? [held, "a"] : null);
    expect(d.vectorAsset(svg)).toBe(vector);
  });

  it("holds nothing for a raster picture, a node without an asset, or a kind this version does not know", () => {
    expect(dropOf(node("image", { assetId: "a", mimeType: "image/png" }))).toBeNull();
    expect(kindDisplay("image").vectorAsset(node("image", { assetId: "a", mimeType: "image/png" }))).toBeNull();
    expect(dropOf(node("video", { assetId: "" }))).toBeNull();
    expect(dropOf(node("pdf", {}))).toBeNull();
    expect(dropOf(node("hologram", { assetId: "a", mimeType: "image/svg+xml" }))).toBeNull();
  });
});
