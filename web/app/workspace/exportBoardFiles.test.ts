// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeFileHost } from "../../board/fakeFileHost";
import { configureBoardFiles } from "../../board/fileHost";
import { buildPackageZip, createBoardDoc } from "../../board/package";
import type { BoardNode } from "../../board/types";
import { runExport, type ExportRequest } from "../../canvas/export/runExport";
import { t } from "../../settings/messages";
import { exportBoardFiles } from "./exportBoardFiles";

let host: FakeFileHost;
beforeEach(() => {
  host = new FakeFileHost();
  configureBoardFiles({ host });
});
afterEach(() => configureBoardFiles({ host: null }));

const frame = (id: string, title: string): BoardNode =>
  ({ id, type: "frame", x: 0, y: 0, width: 100, height: 80, rotation: 0, zIndex: 0, props: { title } }) as BoardNode;

function putBoard(path: string, nodes: BoardNode[], title = "T"): void {
  const doc = createBoardDoc(title);
  doc.scene.nodes = nodes;
  host.put(path, buildPackageZip(doc));
}

// The real driver with a renderer that draws nothing and fails for frames titled "Broken".
const run = (req: ExportRequest) =>
  runExport({
    ...req,
    render: async (nodes) => {
      if (nodes[0].props.title === "Broken") throw new Error("out of memory for 9×9");
      return { blob: new Blob([new Uint8Array([1])]), width: 1, height: 1, bytes: 1, fileName: "x.png", shrunk: false };
    },
  });

describe("exportBoardFiles", () => {
  it("goes on past unreadable, encrypted and failing boards and counts what was written and what failed", async () => {
    putBoard("/w/Trip.nook", [frame("f1", "Plan A"), frame("f2", "Broken"), frame("f3", "Plan B")]);
    host.put("/w/secret.nook", "NOOK01" + "\0".repeat(100));
    host.put("/w/junk.nook", "not a zip");
    putBoard("/w/noframes.nook", []);
    putBoard("/w/Last.nook", [frame("f9", "Only")]);
    host.mkdir("/out");
    const setToast = vi.fn();
    const tr = (key: string, params?: Record<string, string | number>) => t("en", key, params);
    const result = await exportBoardFiles(
      ["/w/Trip.nook", "/w/missing.nook", "/w/secret.nook", "/w/junk.nook", "/w/noframes.nook", "/w/Last.nook", "/etc/x.nook"],
      { format: "png", scale: 1 },
      { setToast, t: tr, pickDir: async () => "/out", run, within: "/w" },
    );
    expect(result!.files).toEqual(["Trip-Plan A-01.png", "Trip-Plan B-03.png", "Last-Only-01.png"]);
    expect([...host.files.keys()].filter((p) => p.startsWith("/out/")).sort()).toEqual(
      ["/out/Last-Only-01.png", "/out/Trip-Plan A-01.png", "/out/Trip-Plan B-03.png"],
    );
    expect(result!.failures.map((f) => f.name)).toEqual(["Broken", "missing.nook", "secret.nook", "junk.nook", "x.nook"]);
    expect(result!.failures[1].reason).toBe("无法读取文件");
    expect(setToast.mock.calls[0]).toEqual(["Exporting 7 board(s)…", { persist: true, progress: null }]);
    expect(setToast.mock.calls.at(-1)).toEqual(["Exported 3 file(s) · 5 failed", { tone: "error" }]);
    expect(host.wholeReads).not.toContain("/etc/x.nook");
  });

  it("does nothing without boards or without a folder, and writes one PDF per board named after its file", async () => {
    const setToast = vi.fn();
    const tr = (key: string, params?: Record<string, string | number>) => t("zh-CN", key, params);
    expect(await exportBoardFiles([], { format: "pdf", scale: 2 }, { setToast, t: tr, pickDir: async () => "/out" })).toBeNull();
    expect(await exportBoardFiles(["/w/a.nook"], { format: "pdf", scale: 2 }, { setToast, t: tr, pickDir: async () => null })).toBeNull();
    expect(setToast).not.toHaveBeenCalled();

    const doc = createBoardDoc("Roadmap");
    doc.scene.nodes = [frame("f1", "Q1")];
    const written: string[] = [];
    const result = await exportBoardFiles(["/w/Plan.nook"], { format: "pdf", scale: 2 }, {
      setToast,
      t: tr,
      pickDir: async () => "/out",
      io: { listDir: async () => [], writeFile: async (p) => void written.push(p) },
      readBoard: async () => ({ scene: doc.scene, meta: doc.meta, imageSource: async () => null }),
      run,
    });
    expect(written).toEqual(["/out/Plan.pdf"]);
    expect(result!.failures).toEqual([]);
    expect(setToast.mock.calls.at(-1)).toEqual(["已导出 1 个文件", { tone: "success" }]);
  });
});
