import { afterEach, describe, expect, it } from "vitest";
import { BoardEditor } from "./editor/BoardEditor";
import {
  addRelativeCandidates,
  addRelativeCandidatesInEditor,
  detectLink,
  getBoardFolder,
  nodePaths,
  normalizePath,
  parentFolder,
  pathCandidates,
  primaryPath,
  relativePath,
  resolveCandidates,
  resolveLinkTarget,
  sanitizeHref,
  setBoardFolder,
} from "./links";
import { defaultMeta } from "./model";
import type { BoardNode } from "./types";

afterEach(() => setBoardFolder(null));

describe("path text", () => {
  it.each([
    ["d:/a/./b/../d", "D:/a/d"],
    ["d:\\a\\.\\b\\..\\d", "D:/a/d"],
    ["D:", "D:/"],
    ["../x", "../x"],
    ["/../x", "/x"],
    ["/home/u/./b/../c/", "/home/u/c"],
    ["//Server/Share/a", "//server/share/a"],
    ["\\\\Server\\Share", "//server/share"],
    ["a/..", "."],
    ["  ", ""],
  ])("normalizePath(%j) is %j", (input, out) => {
    expect(normalizePath(input)).toBe(out);
  });

  it.each([
    ["D:/boards", "d:/Boards/img/a.png", "img/a.png"],
    ["D:/boards/x", "D:/data/f.pdf", "../../data/f.pdf"],
    ["D:/a", "E:/a", null],
    ["//srv/share/b", "//SRV/Share/B/c", "c"],
    ["//srv/share/b", "D:/b", null],
    ["/home/u/boards", "/home/u/data/f.pdf", "../data/f.pdf"],
    ["/home/u/boards", "/home/U/boards/a", "../../U/boards/a"],
    ["/home/u", "/home/u", "."],
    ["boards", "/a", null],
  ])("relativePath(%j, %j) is %j", (from, to, out) => {
    expect(relativePath(from, to)).toBe(out);
  });

  it("candidates put the board-relative path first; resolving skips repeats and the unresolvable", () => {
    expect(pathCandidates("D:/boards/img/a.png", "D:/boards")).toEqual(["img/a.png", "D:/boards/img/a.png"]);
    expect(pathCandidates("img/a.png", "D:/boards")).toEqual(["img/a.png"]);
    expect(pathCandidates("/home/u/b/a.png", "/home/u/b")).toEqual(["a.png", "/home/u/b/a.png"]);
    expect(resolveCandidates(["a.png", "/home/u/b/a.png", "", "/x/../y"], "/home/u/b")).toEqual(["/home/u/b/a.png", "/y"]);
    // Names that differ only in case are two files here: the second is still a candidate when the first is gone.
    expect(resolveCandidates(["a.png", "A.png"], "/home/u/b")).toEqual(["/home/u/b/a.png", "/home/u/b/A.png"]);
    expect(resolveCandidates(["a.png"], null)).toEqual([]);
    expect(primaryPath(["a.png", "d:\\x\\y"], null)).toBe("D:/x/y");
    expect(primaryPath(["", "a.png"], "/b")).toBe("/b/a.png");
    expect(primaryPath(["a.png"], null)).toBe("a.png");
    expect(primaryPath([], "/b")).toBeNull();
    expect([parentFolder("C:\\a\\b.nook"), parentFolder("/b.nook"), parentFolder("b.nook")]).toEqual(["C:/a", "/", null]);
  });

  it("the board folder is stored normalised, and none for a blank value", () => {
    setBoardFolder("d:\\boards\\");
    expect(getBoardFolder()).toBe("D:/boards");
    expect(pathCandidates("D:/boards/a.png")).toEqual(["a.png", "D:/boards/a.png"]);
    setBoardFolder("  ");
    expect(getBoardFolder()).toBeNull();
  });
});

describe("candidates of nodes", () => {
  const node = (id: string, type: string, props: Record<string, unknown>): BoardNode =>
    ({ id, type, x: 0, y: 0, width: 10, height: 10, rotation: 0, zIndex: 0, props }) as BoardNode;

  it("a saved board puts the relative path in front once; other kinds and relative lists are left", () => {
    const scene = {
      version: 1 as const,
      nodes: [
        node("f", "fileLink", { paths: ["D:/data/f.txt"] }),
        node("v", "video", { srcPath: "/home/u/v.mp4" }),
        node("s", "sticky", { text: "D:/data/f.txt" }),
      ],
    };
    const once = addRelativeCandidates(scene, "D:/boards");
    expect(nodePaths(once.nodes[0])).toEqual(["../data/f.txt", "D:/data/f.txt"]);
    expect(once.nodes[1]).toBe(scene.nodes[1]);
    expect(addRelativeCandidates(once, "D:/boards")).toBe(once);
    expect(addRelativeCandidates(scene, null)).toBe(scene);
    expect(nodePaths(addRelativeCandidates(scene, "/home/u/b").nodes[1])).toEqual(["../v.mp4", "/home/u/v.mp4"]);
  });

  it("in the editor it changes the open scene without an undo step", () => {
    const e = new BoardEditor();
    e.load({ version: 1, nodes: [node("n", "nestedBoard", { path: "/home/u/x.nook" })] }, defaultMeta());
    addRelativeCandidatesInEditor(e, "/home/u/boards");
    expect(e.getNode("n")!.props.paths).toEqual(["../x.nook", "/home/u/x.nook"]);
    e.undo();
    expect(e.getNode("n")!.props.paths).toEqual(["../x.nook", "/home/u/x.nook"]);
  });
});

describe("links", () => {
  it.each([
    ["<www.a.org>", { href: "https://www.a.org", kind: "url" }],
    ["HTTPS://a.org", { href: "HTTPS://a.org", kind: "url" }],
    ["'mailto:a@b.c'", { href: "mailto:a@b.c", kind: "mailto" }],
    ["file:///home/u/a", { href: "file:///home/u/a", kind: "file" }],
    ["C:\\x", { href: "C:\\x", kind: "file" }],
    ["\\\\srv\\s", { href: "\\\\srv\\s", kind: "file" }],
    ["/home/u/a", { href: "/home/u/a", kind: "file" }],
    ["notes.md", { href: "notes.md", kind: "relative" }],
    ["../a", { href: "../a", kind: "relative" }],
    ["hello", null],
    ["  ", null],
  ])("detectLink(%j)", (text, out) => {
    expect(detectLink(text)).toEqual(out);
  });

  it.each([
    ["javascript:alert(1)", ""],
    ["JaVaScRiPt:alert(1)", ""],
    ["java\tscript:alert(1)", ""],
    ["\u0001 javascript:alert(1)", ""],
    ["jav\nascript:x", ""],
    ["data:text/html,<b>", ""],
    ["vbscript:x", ""],
    ["ms-settings:display", ""],
    ["  'www.a.org' ", "https://www.a.org"],
    ["Mailto:a@b.c", "Mailto:a@b.c"],
    ["tel:+1\r\n23", "tel:+123"],
    ["FILE:///x", "FILE:///x"],
    ["c:\\a.txt", "c:\\a.txt"],
    ["img/a.png", "img/a.png"],
    ["", ""],
  ])("sanitizeHref(%j) is %j", (text, out) => {
    expect(sanitizeHref(text)).toBe(out);
  });

  it.each([
    ["https://a.org", null, { kind: "url", target: "https://a.org" }],
    ["javascript:alert(1)", "/b/board.nook", null],
    ["img/a.png", "D:\\b\\board.nook", { kind: "file", target: "D:\\b\\img\\a.png" }],
    ["../img/a.png", "/home/u/b/board.nook", { kind: "file", target: "/home/u/img/a.png" }],
    ["img/a.png", null, null],
    ["file:///C:/a%20b/c.txt", null, { kind: "file", target: "C:\\a b\\c.txt" }],
    ["file:///home/u/a%20b.txt", null, { kind: "file", target: "/home/u/a b.txt" }],
    ["file:///home/u/%E0%A4%A.txt", null, { kind: "file", target: "/home/u/%E0%A4%A.txt" }],
    ["file://srv/share/f", null, { kind: "file", target: "\\\\srv\\share\\f" }],
    ["d:/x/y", null, { kind: "file", target: "d:\\x\\y" }],
    ["/home/u/a", null, { kind: "file", target: "/home/u/a" }],
  ])("resolveLinkTarget(%j, %j)", (link, board, out) => {
    expect(resolveLinkTarget(link, board)).toEqual(out);
  });
});
