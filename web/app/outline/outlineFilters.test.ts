import { describe, expect, it } from "vitest";
import type { BoardNode, Marker } from "../../board/types";
import {
  NO_OUTLINE_FILTERS,
  outlineView,
  storageClass,
  toggleExcluded,
  toggleIncluded,
  type OutlineFilters,
  type OutlineTypeFilter,
} from "./outlineFilters";

function node(id: string, type: string, extra: Partial<BoardNode> = {}, props: Record<string, unknown> = {}): BoardNode {
  return { id, type, x: 0, y: 0, width: 10, height: 10, rotation: 0, zIndex: 0, props, ...extra };
}

const none: OutlineTypeFilter = NO_OUTLINE_FILTERS.types;

const board: BoardNode[] = [
  node("f", "frame", {}, { title: "Plans" }),
  node("s", "sticky", { parentId: "f" }, { text: "Buy MILK" }),
  node("c", "code", {}, { text: "let x" }),
  node("i", "image", { groupId: "g1" }, { name: "cat.png" }),
  node("v", "video", { groupId: "g1" }, { srcPaths: ["/v.mp4"] }),
  node("t", "text", { groupId: "g2" }, { text: "second" }),
  node("far", "sticky", { x: 500, y: 500 }),
];
const markers: Marker[] = [
  { id: "m1", label: "", x: 0, y: 0, nodeId: "s" },
  { id: "m2", label: "", x: 0, y: 0, groupId: "g2" },
];

function shown(f: Partial<OutlineFilters>, collapsed: string[] = []): string[] {
  const view = outlineView({
    nodes: board,
    markers,
    collapsed: new Set(collapsed),
    filters: { ...NO_OUTLINE_FILTERS, ...f },
    viewport: { x: 0, y: 0, zoom: 1 },
    viewSize: { w: 100, h: 100 },
  });
  return view.shown.map((r) => `${r.depth}:${r.id}`);
}

describe("outline filters", () => {
  it.each<[string, Partial<OutlineFilters>, string[]]>([
    ["nothing: the tree", {}, ["0:f", "1:s", "0:c", "0:group:g1", "1:i", "1:v", "0:group:g2", "1:t", "0:far"]],
    ["only stickies: flat, code hidden", { types: { include: new Set(["sticky"]), exclude: new Set() } }, ["0:s", "0:far"]],
    [
      "images excluded: code shown, a group passes by any member",
      { types: { include: new Set(), exclude: new Set(["image", "sticky", "text"]) } },
      ["0:f", "0:c", "0:group:g1", "0:v"],
    ],
    ["external storage", { storage: "external" }, ["0:group:g1", "0:v"]],
    ["starred: by node marker and by group marker", { starredOnly: true }, ["0:s", "0:group:g2"]],
    ["search is trimmed and ignores case", { search: "  milk " }, ["0:s"]],
    ["the group word and number find a group", { search: "组2" }, ["0:group:g2"]],
    ["a group matches through its members' text", { search: "cat" }, ["0:group:g1", "0:i"]],
    ["current view alone keeps the depths", { viewOnly: true }, ["0:f", "1:s", "0:c", "0:group:g1", "1:i", "1:v", "0:group:g2", "1:t"]],
    ["current view with a search is flat", { viewOnly: true, search: "a" }, ["0:f", "0:group:g1", "0:i"]],
  ])("%s", (_name, f, rows) => {
    expect(shown(f)).toEqual(rows);
  });

  it("lists every row flat through a collapsed folder while filtering", () => {
    expect(shown({}, ["f"])).toEqual(["0:f", "0:c", "0:group:g1", "1:i", "1:v", "0:group:g2", "1:t", "0:far"]);
    expect(shown({ search: "milk" }, ["f"])).toEqual(["0:s"]);
  });

  it("view overlap is strict and reads rotation and a non-positive zoom as 1", () => {
    const edge = node("edge", "sticky", { x: 100, y: 0 });
    const turned = node("turned", "shape", { x: 40, y: -6, width: 20, height: 2, rotation: 90 });
    const view = outlineView({
      nodes: [edge, turned],
      markers: [],
      collapsed: new Set(),
      filters: { ...NO_OUTLINE_FILTERS, viewOnly: true },
      viewport: { x: 0, y: 0, zoom: 0 },
      viewSize: { w: 100, h: 100 },
    });
    expect(view.shown.map((r) => r.id)).toEqual(["turned"]);
  });

  it.each<[BoardNode, string]>([
    [node("a", "fileLink"), "external"],
    [node("b", "nestedBoard"), "external"],
    [node("c", "pdf", {}, { srcPath: "/a.pdf" }), "external"],
    [node("d", "pdf", {}, { srcPaths: [""] }), "embedded"],
    [node("e", "web", {}, { mode: "remote" }), "external"],
    [node("f", "web", {}, { mode: "local" }), "embedded"],
    [node("g", "sticky"), "embedded"],
  ])("storage class of %o is %s", (n, cls) => {
    expect(storageClass(n)).toBe(cls);
  });

  it("type menu clicks move a kind between the included and excluded sets", () => {
    const inc = toggleIncluded(toggleExcluded(none, "image"), "image");
    expect([...inc.include, "|", ...inc.exclude]).toEqual(["image", "|"]);
    const exc = toggleExcluded(inc, "image");
    expect([...exc.include, "|", ...exc.exclude]).toEqual(["|", "image"]);
    expect(toggleExcluded(exc, "image").exclude.size).toBe(0);
  });
});
