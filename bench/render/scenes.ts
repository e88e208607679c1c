// Generated boards for the render benchmark and the in-program canvas checks.

import type { BoardNode, Scene } from "../../web/board/types";

let serial = 0;
const hex12 = () => (serial++).toString(16).padStart(12, "0");

function node(type: string, prefix: string, x: number, y: number, w: number, h: number, z: number, props: Record<string, unknown>, extra: Partial<BoardNode> = {}): BoardNode {
  return { id: `${prefix}_${hex12()}`, type, x, y, width: w, height: h, rotation: 0, zIndex: z, props, ...extra };
}

/** One node of every kind, laid out in a row. */
export function everyKindScene(): Scene {
  serial = 0;
  const nodes: BoardNode[] = [];
  let x = 0;
  const next = (w: number) => {
    const at = x;
    x += w + 40;
    return at;
  };
  const z = (band: number, i: number) => band * 100000 + i;
  nodes.push(node("sticky", "sticky", next(200), 0, 200, 200, z(5, 1), { text: "Sticky note with some text", fill: "#FFE84A", fontSize: "auto", tags: [{ text: "tag", color: "#E53935" }] }));
  nodes.push(node("sticky", "sticky", next(576), 0, 576, 288, z(5, 2), { text: "# Answer\n\nSome **markdown** body text.", fill: "#FFFFFF", aiRole: "answer", aiMeta: { summary: "A short summary", textFormat: "markdown" } }));
  nodes.push(node("shape", "shape", next(160), 0, 160, 100, z(5, 3), { kind: "ellipse", text: "Shape", fill: "#E3F2FD", stroke: "#1E88E5", strokeWidth: 2, fontSize: 16 }));
  nodes.push(node("text", "text", next(240), 0, 240, 80, z(5, 4), { text: "Free text box", fontSize: 24, color: "#1a1a1a" }));
  nodes.push(node("code", "code", next(384), 0, 384, 192, z(5, 5), { text: "const a = 1;\nconsole.log(a);", language: "ts", theme: "dark" }));
  const frameX = next(400);
  nodes.push(node("frame", "frame", frameX, 0, 400, 300, z(1, 1), { title: "Frame title", fill: "#F2F2F2", fillAlpha: 0.5 }));
  nodes.push(node("image", "image", next(200), 0, 200, 150, z(5, 6), { assetId: "img_00000001", mimeType: "image/png" }));
  nodes.push(node("video", "video", next(320), 0, 320, 180, z(5, 7), { assetId: "vid_00000001", mimeType: "video/mp4" }));
  nodes.push(node("pdf", "pdf", next(300), 0, 300, 400, z(5, 8), { assetId: "pdf_00000001", page: 1 }));
  nodes.push(node("fileLink", "file", next(280), 0, 280, 56, z(5, 9), { path: "/home/u/notes.txt", name: "notes.txt" }));
  nodes.push(node("nestedBoard", "board", next(300), 0, 300, 80, z(5, 10), { path: "/home/u/plan.nook", name: "plan" }));
  nodes.push(node("web", "web", next(400), 0, 400, 300, z(5, 11), { mode: "remote", url: "https://example.com" }));
  nodes.push(node("agentRun", "agentRun", next(460), 0, 460, 340, z(5, 12), { title: "Run", agent: "agent", steps: [{ kind: "user", title: "", body: "hello" }, { kind: "message", title: "", body: "hi" }] }));
  nodes.push(node("connector", "conn", 0, 300, 400, 100, z(6, 1), { startX: 0, startY: 300, endX: 400, endY: 400, waypoints: [] }));
  nodes.push(node("drawing", "drawing", 500, 300, 200, 100, z(7, 1), { points: [{ x: 0, y: 0 }, { x: 50, y: 40 }, { x: 100, y: 20 }, { x: 150, y: 80, b: true }, { x: 190, y: 90 }], stroke: "#1a1a1a", strokeWidth: 4 }));
  const kbX = 800;
  const kb = node("kanbanBoard", "kb", kbX, 400, 256, 300, z(2, 1), { title: "Board", groupIds: [] as string[], widthCells: 8 });
  const kg = node("kanbanGroup", "kg", kbX + 4, 470, 248, 200, z(3, 1), { title: "List", cardIds: [] as string[], parentId: kb.id, widthCells: 8 });
  const kc = node("kanbanCard", "kc", kbX + 8, 510, 240, 192, z(4, 1), { summary: "Card", body: "Card body", parentId: kg.id, widthCells: 8 });
  (kb.props.groupIds as string[]).push(kg.id);
  (kg.props.cardIds as string[]).push(kc.id);
  nodes.push(kb, kg, kc);
  return { version: 1, nodes };
}

/** n mixed nodes on a square grid of 240-unit cells. */
export function mixedScene(n: number): Scene {
  serial = 0;
  const nodes: BoardNode[] = [];
  const side = Math.ceil(Math.sqrt(n));
  for (let i = 0; i < n; i++) {
    const x = (i % side) * 240;
    const y = Math.floor(i / side) * 240;
    const k = i % 5;
    const z = 500000 + i;
    if (k === 0) nodes.push(node("sticky", "sticky", x, y, 200, 200, z, { text: `Note ${i}`, fill: "#FFE84A", fontSize: "auto" }));
    else if (k === 1) nodes.push(node("shape", "shape", x, y, 160, 100, z, { kind: "rect", text: `S${i}`, fill: "#E3F2FD", stroke: "#1E88E5", strokeWidth: 2 }));
    else if (k === 2) nodes.push(node("text", "text", x, y, 200, 60, z, { text: `Text ${i}`, fontSize: 24 }));
    else if (k === 3) nodes.push(node("image", "image", x, y, 200, 150, z, { assetId: `img_${(i % 1000).toString(16).padStart(8, "0")}`, mimeType: "image/png" }));
    else nodes.push(node("frame", "frame", x, y, 220, 220, 100000 + i, { title: `F${i}` }));
  }
  return { version: 1, nodes };
}
