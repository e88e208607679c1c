import { describe, expect, it } from "vitest";
import { BoardEditor } from "../editor/BoardEditor";
import { defaultMeta } from "../model";
import {
  addAgentRun,
  addCode,
  addFileLink,
  addFrame,
  addImage,
  addNestedBoard,
  addPdf,
  addShape,
  addSticky,
  addText,
  addVideo,
  addWeb,
} from "./create";
import type { BoardNode } from "../types";

function editorWithTwo(): BoardEditor {
  const ed = new BoardEditor();
  const filler = (id: string, type: string, zIndex: number): BoardNode => ({
    id,
    type,
    x: 0,
    y: 0,
    width: 10,
    height: 10,
    rotation: 0,
    zIndex,
    props: {},
  });
  ed.load({ version: 1, nodes: [filler("s1", "sticky", 500000), filler("f1", "frame", 100000)] }, defaultMeta());
  return ed;
}

type Case = {
  name: string;
  run: (ed: BoardEditor) => string;
  type: string;
  prefix: string;
  size: [number, number];
  zIndex: number;
  props?: Record<string, unknown>;
  absent?: string[];
};

const cases: Case[] = [
  {
    name: "sticky with defaults",
    run: (ed) => addSticky(ed, 5, 6),
    type: "sticky",
    prefix: "sticky_",
    size: [200, 200],
    zIndex: 500002,
    props: { text: "", fill: "#FFE84A", fillSlot: "swatch:Light Yellow", stickySize: "M", fontSize: "auto", tags: [] },
  },
  {
    name: "sticky with a swatch fill infers its slot",
    run: (ed) => addSticky(ed, 0, 0, "hi", "#FFE84A"),
    type: "sticky",
    prefix: "sticky_",
    size: [200, 200],
    zIndex: 500002,
    props: { text: "hi", fill: "#FFE84A", fillSlot: "swatch:Light Yellow" },
  },
  {
    name: "sticky with a custom fill keeps it without a slot",
    run: (ed) => addSticky(ed, 0, 0, "", "#123456"),
    type: "sticky",
    prefix: "sticky_",
    size: [200, 200],
    zIndex: 500002,
    props: { fill: "#123456" },
    absent: ["fillSlot"],
  },
  {
    name: "shape of the catalogue size with text fields",
    run: (ed) => addShape(ed, 0, 0, "cylinder"),
    type: "shape",
    prefix: "shape_",
    size: [96, 128],
    zIndex: 500002,
    props: { kind: "cylinder", fillSlot: "role:shapeFill", strokeSlot: "role:shapeStroke", text: "", fontSize: 16, color: "#1a1a1a" },
  },
  {
    name: "brace shape has no text fields",
    run: (ed) => addShape(ed, 0, 0, "braceLeft"),
    type: "shape",
    prefix: "shape_",
    size: [32, 128],
    zIndex: 500002,
    props: { kind: "braceLeft" },
    absent: ["text", "fontSize", "textAlign", "verticalAlign", "color"],
  },
  {
    name: "unknown shape kind becomes a rectangle",
    run: (ed) => addShape(ed, 0, 0, "hexagonal"),
    type: "shape",
    prefix: "shape_",
    size: [192, 64],
    zIndex: 500002,
    props: { kind: "rect" },
  },
  {
    name: "text box",
    run: (ed) => addText(ed, 0, 0, "t"),
    type: "text",
    prefix: "text_",
    size: [192, 64],
    zIndex: 500002,
    props: { text: "t", fontSize: 16, colorSlot: "role:text" },
  },
  {
    name: "code block",
    run: (ed) => addCode(ed, 0, 0, "x", { language: "ts" }),
    type: "code",
    prefix: "code_",
    size: [384, 192],
    zIndex: 500002,
    props: { language: "ts", fontSize: 13, theme: "dark", showLineNumbers: true, wrap: false },
  },
  {
    name: "a4 frame counts frames after renumbering",
    run: (ed) => addFrame(ed, 0, 0, "a4"),
    type: "frame",
    prefix: "frame_",
    size: [794, 1123],
    zIndex: 100001,
    props: { title: "A4", preset: "a4", fillSlot: "role:frameFill" },
  },
  {
    name: "unknown frame preset means custom",
    run: (ed) => addFrame(ed, 0, 0, "poster"),
    type: "frame",
    prefix: "frame_",
    size: [400, 300],
    zIndex: 100001,
    props: { title: "Frame", preset: "custom" },
  },
  {
    name: "image keeps pixel size only when both are positive",
    run: (ed) => addImage(ed, 0, 0, "img_1", "image/webp", 64, 32, { pixelWidth: 640, pixelHeight: 0 }),
    type: "image",
    prefix: "image_",
    size: [64, 32],
    zIndex: 500002,
    props: { assetId: "img_1", mimeType: "image/webp" },
    absent: ["pixelWidth", "pixelHeight"],
  },
  {
    name: "video with a path gets it as a candidate",
    run: (ed) => addVideo(ed, 0, 0, "vid_1", "video/webm", 320, 180, { srcPath: "/v/a.webm", duration: -1 }),
    type: "video",
    prefix: "video_",
    size: [320, 180],
    zIndex: 500002,
    props: { srcPath: "/v/a.webm", srcPaths: ["/v/a.webm"] },
    absent: ["duration"],
  },
  {
    name: "pdf starts on page 1",
    run: (ed) => addPdf(ed, 0, 0, "pdf_1", "application/pdf", 300, 400, { pageCount: 3 }),
    type: "pdf",
    prefix: "pdf_",
    size: [300, 400],
    zIndex: 500002,
    props: { page: 1, pageCount: 3 },
  },
  {
    name: "file link named by the last segment of a Windows path",
    run: (ed) => addFileLink(ed, 0, 0, "C:\\work\\notes.txt", undefined, { showPath: true }),
    type: "fileLink",
    prefix: "file_",
    size: [280, 88],
    zIndex: 500002,
    props: { name: "notes.txt", showPath: true, paths: ["C:\\work\\notes.txt"] },
  },
  {
    name: "file link with a given size",
    run: (ed) => addFileLink(ed, 0, 0, "/a/b", "B", { width: 100, height: 40 }),
    type: "fileLink",
    prefix: "file_",
    size: [100, 40],
    zIndex: 500002,
    props: { name: "B" },
    absent: ["showPath"],
  },
  {
    name: "nested board named by its stem without .nook",
    run: (ed) => addNestedBoard(ed, 0, 0, "D:\\boards\\Plan.NOOK"),
    type: "nestedBoard",
    prefix: "board_",
    size: [300, 80],
    zIndex: 500002,
    props: { name: "Plan", path: "D:\\boards\\Plan.NOOK" },
  },
  {
    name: "remote web card titled by its host",
    run: (ed) => addWeb(ed, 0, 0, { mode: "remote", url: "HTTPS://example.org/a/b?c" }),
    type: "web",
    prefix: "web_",
    size: [820, 620],
    zIndex: 500002,
    props: { title: "example.org", history: ["HTTPS://example.org/a/b?c"], historyIndex: 0, zoom: 1, zoomVersion: 2 },
  },
  {
    name: "local web page",
    run: (ed) => addWeb(ed, 0, 0, { mode: "local", assetId: "web_1", url: "ignored", width: 500 }),
    type: "web",
    prefix: "web_",
    size: [500, 620],
    zIndex: 500002,
    props: { title: "Local page", url: "", assetId: "web_1" },
    absent: ["history"],
  },
  {
    name: "agent run with a too-small height",
    run: (ed) => addAgentRun(ed, 0, 0, { steps: [] }, { height: 100 }),
    type: "agentRun",
    prefix: "agentRun_",
    size: [460, 160],
    zIndex: 500002,
  },
];

describe("creating nodes", () => {
  it.each(cases)("$name", (c) => {
    const ed = editorWithTwo();
    const id = c.run(ed);
    const node = ed.getNode(id)!;
    expect(id.startsWith(c.prefix)).toBe(true);
    expect(node.type).toBe(c.type);
    expect([node.width, node.height]).toEqual(c.size);
    expect(node.zIndex).toBe(c.zIndex);
    expect(node.rotation).toBe(0);
    expect(node.props).toMatchObject(c.props ?? {});
    for (const key of c.absent ?? []) expect(node.props).not.toHaveProperty(key);
    expect(ed.getScene().nodes.at(-1)).toBe(node);
    expect(ed.getSelection()).toEqual([id]);
    const undo = ed.snapshotUndoState().undo;
    expect(undo).toHaveLength(1);
    ed.undo();
    expect(ed.getNode(id)).toBeUndefined();
  });

  it("cuts an agent run to 500 steps of at most 4000 characters", () => {
    const ed = new BoardEditor();
    const steps = Array.from({ length: 650 }, (_, i) => ({ body: i === 0 ? "x".repeat(5000) : "ok", n: i }));
    const run = { steps, sessionId: "s1" };
    const id = addAgentRun(ed, 0, 0, run, { width: 100 });
    const node = ed.getNode(id)!;
    const stored = node.props.steps as { body: string; n: number }[];
    expect(stored).toHaveLength(500);
    expect(stored[0].body).toHaveLength(4000);
    expect(stored[499].n).toBe(499);
    expect(node.props.sessionId).toBe("s1");
    expect(node.width).toBe(240);
    expect(run.steps[0].body).toHaveLength(5000);
  });
});
