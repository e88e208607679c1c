// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import type { BoardNode, Scene } from "../../board/types";
import type { RenderResult } from "./render";
import { runExport, type ExportRequest } from "./runExport";

const frame = (id: string, title: string, x = 0): BoardNode => ({
  id, type: "frame", x, y: 0, width: 100, height: 80, rotation: 0, zIndex: 100000, props: { title },
});
const image = (id: string, parentId: string, assetId: string): BoardNode => ({
  id, type: "image", x: 10, y: 10, width: 50, height: 50, rotation: 0, zIndex: 500000, parentId, props: { assetId },
});

function fakeIo(existing: string[] = [], failWrite = (_p: string) => false) {
  const written = new Map<string, Uint8Array>();
  return {
    written,
    io: {
      listDir: async () => existing,
      writeFile: async (path: string, bytes: Uint8Array) => {
        if (failWrite(path)) throw new Error("disk full");
        written.set(path, bytes);
      },
    },
  };
}

/** A renderer that fails where the real one would for a missing picture, and otherwise answers bytes. */
const fakeRender: ExportRequest["render"] = async (nodes, scale = 1, options) => {
  for (const n of nodes)
    if (n.type === "image" && !(await options?.getImageSource?.(String(n.props.assetId)))) throw new Error(`找不到或无法解码图片资源（${String(n.props.assetId)}）`);
  const bytes = new Uint8Array([options?.imageType === "image/jpeg" ? 0xff : 0x89, nodes.length]);
  return { blob: new Blob([bytes]), width: Math.round(100 * scale), height: Math.round(80 * scale), bytes: 2, fileName: "", shrunk: false } satisfies RenderResult;
};

function request(scene: Scene, over: Partial<ExportRequest>): ExportRequest {
  return {
    scene, selection: [], scope: "all-frames", format: "png", scale: 1, boardName: "Trip", dir: "/out", io: fakeIo().io,
    getImageSource: (id) => (id === "img_ok" ? { bytes: new Uint8Array([1]), ext: ".png" } : null), render: fakeRender, ...over,
  };
}

describe("runExport", () => {
  const twoPlans: Scene = { version: 1, nodes: [frame("f1", "Plan A"), frame("f2", "Plan A", 200)] };

  it("names files after board, frame and position, and numbers names already taken", async () => {
    const first = fakeIo();
    const one = await runExport(request(twoPlans, { io: first.io }));
    expect(one.files).toEqual(["Trip-Plan A-01.png", "Trip-Plan A-02.png"]);
    expect([...first.written.keys()]).toEqual(["/out/Trip-Plan A-01.png", "/out/Trip-Plan A-02.png"]);
    const again = await runExport(request(twoPlans, { io: fakeIo(one.files.map((f) => f.toUpperCase())).io }));
    expect(again.files).toEqual(["Trip-Plan A-01-2.png", "Trip-Plan A-02-2.png"]);
  });

  it("records a task's failure and goes on with the rest", async () => {
    const scene: Scene = {
      version: 1,
      nodes: [frame("f1", "Bad"), image("i1", "f1", "img_missing"), frame("f2", "Good", 200), image("i2", "f2", "img_ok"), frame("f3", "Unwritable", 400)],
    };
    const { io, written } = fakeIo([], (p) => p.includes("Unwritable"));
    const r = await runExport(request(scene, { io }));
    expect(r.files).toEqual(["Trip-Good-02.png"]);
    expect(r.failures).toEqual([
      { name: "Bad", reason: "找不到或无法解码图片资源（img_missing）" },
      { name: "Unwritable", reason: "disk full" },
    ]);
    expect(written.size).toBe(1);
  });

  it("keeps what was written when cancelled, and writes no PDF then", async () => {
    const scene: Scene = { version: 1, nodes: [0, 1, 2, 3, 4].map((i) => frame(`f${i}`, `F${i}`, i * 200)) };
    for (const format of ["png", "pdf"] as const) {
      const progress: string[] = [];
      const { io, written } = fakeIo();
      const r = await runExport(request(scene, { io, format, onProgress: (d, t, l) => progress.push(`${d}/${t} ${l}`), shouldCancel: () => progress.length >= 2 }));
      expect(r.cancelled).toBe(true);
      expect(progress).toEqual(["0/5 F0", "1/5 F1"]);
      expect(written.size).toBe(format === "png" ? 2 : 0);
    }
  });

  it("puts every page into one PDF named after the board", async () => {
    const { io, written } = fakeIo(["trip.pdf"]);
    const r = await runExport(request(twoPlans, { io, format: "pdf", boardName: "" }));
    expect(r.files).toEqual(["Board.pdf"]);
    const pdf = new TextDecoder("latin1").decode(written.get("/out/Board.pdf"));
    expect(pdf).toContain("/Count 2");
    const named = await runExport(request(twoPlans, { io: fakeIo(["trip.pdf"]).io, format: "pdf" }));
    expect(named.files).toEqual(["Trip-2.pdf"]);
  });

  it("clamps an oversized task and reports the scale used", async () => {
    const huge: Scene = { version: 1, nodes: [{ ...frame("f", "Huge"), width: 20000, height: 20000 - 26 }] };
    const scales: number[] = [];
    const r = await runExport(request(huge, { scale: 8, render: async (n, s = 1, o) => (scales.push(s), fakeRender!(n, s, o)) }));
    expect(scales).toEqual([0.8]);
    expect(r.appliedScale).toBe(0.8);
  });

  it("exports nothing and reports nothing for an empty selection on a board without frames", async () => {
    const r = await runExport(request({ version: 1, nodes: [image("i", "", "img_ok")] }, {}));
    expect(r).toEqual({ files: [], sizes: {}, failures: [], cancelled: false, total: 0 });
  });
});
