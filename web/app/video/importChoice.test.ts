import { beforeEach, describe, expect, test, vi } from "vitest";
import { BoardEditor } from "../../board/editor/BoardEditor";
import { addSticky } from "../../board/ops/create";
import { PdfEmbedError } from "../../canvas/media/pdfFormats";
import { VideoEmbedError } from "../../canvas/media/videoFormats";
import { importErrorKey, importPendingFiles, type ImportKind, type VideoImportChoice, type VideoImportRequest } from "./importChoice";

// The imports themselves need a web view (probing, decoding); here each adds a plain node and notes its call,
// and a file named "bad…" is refused as the test asks.
const media = vi.hoisted(() => ({ calls: [] as string[], refusal: null as Error | null }));
function imported(what: string) {
  return async (editor: BoardEditor, ...args: unknown[]) => {
    const label = `${what} ${args.filter((a) => typeof a === "string" && !/^\d/.test(a)).join(" ")}`.trim();
    media.calls.push(label);
    if (label.includes("bad") && media.refusal) throw media.refusal;
    return addSticky(editor, 0, 0);
  };
}
vi.mock("../../canvas/media/videoImport", () => ({ embedVideoBytes: imported("video"), embedVideoRefBytes: imported("video-ref") }));
vi.mock("../../canvas/media/pdfImport", () => ({ embedPdfBytes: imported("pdf"), embedPdfRefBytes: imported("pdf-ref") }));
vi.mock("../../canvas/media/imageImport", () => ({ embedImageBytes: imported("image") }));
vi.mock("../../canvas/media/fileLinks", () => ({
  addFileLinkWithIcon: async (editor: BoardEditor, path: string, x: number, y: number) => {
    media.calls.push(`link ${path}`);
    return addSticky(editor, x, y);
  },
}));
vi.mock("../../shell/fs", () => ({ readFile: async (path: string) => new TextEncoder().encode(path) }));

beforeEach(() => {
  media.calls = [];
  media.refusal = null;
  vi.spyOn(console, "warn").mockImplementation(() => {});
});

const request = (kind: ImportKind | undefined, ...names: string[]): VideoImportRequest => ({
  items: names.map((name) => ({ name, path: `/in/${name}` })),
  kind,
  world: { x: 100, y: 200 },
  screen: { x: 0, y: 0 },
});

describe("the import choice's answer", () => {
  test.each([
    [undefined, "embed", "clip.mp4", "video clip.mp4", "embedded 1 video(s)"],
    ["video", "ref", "clip.mp4", "video-ref clip.mp4 /in/clip.mp4", "referenced 1 video(s)"],
    ["pdf", "embed", "doc.pdf", "pdf doc.pdf", "embedded 1 pdf(s)"],
    ["pdf", "ref", "doc.pdf", "pdf-ref doc.pdf /in/doc.pdf", "referenced 1 pdf(s)"],
    ["psd", "embed", "art.psd", "image art.psd", "embedded 1 design file(s)"],
    ["psd", "ref", "art.psd", "link /in/art.psd", "referenced 1 design file(s)"],
    ["pdf", "link", "doc.pdf", "link /in/doc.pdf", "linked 1"],
    ["video", "link", "clip.mp4", "link /in/clip.mp4", "linked 1"],
  ] as const)("%s, %s: %s", async (kind, choice, name, call, status) => {
    const editor = new BoardEditor();
    const result = await importPendingFiles(editor, choice as VideoImportChoice, request(kind, name));
    expect(media.calls).toEqual([call]);
    expect(result).toMatchObject({ status });
  });

  test("several files are laid out in a grid whose corner is the point, as one undo step", async () => {
    const editor = new BoardEditor();
    const result = await importPendingFiles(editor, "link", request("pdf", "a.pdf", "b.pdf", "c.pdf"));
    if (!("ids" in result)) throw new Error(result.errorKey);
    const [a, b, c] = result.ids.map((id) => editor.getNode(id)!);
    expect([a.x, a.y]).toEqual([100, 200]);
    expect([b.x, b.y]).toEqual([100 + a.width + 16, 200]);
    expect([c.x, c.y]).toEqual([100, 200 + a.height + 16]);
    editor.undo();
    expect(editor.getScene().nodes).toEqual([]);
  });

  test("the first refused file stops the import; what came before stays and the refusal is named", async () => {
    const editor = new BoardEditor();
    media.refusal = new VideoEmbedError("video-too-large");
    const result = await importPendingFiles(editor, "embed", request("video", "one.mp4", "bad.mp4", "three.mp4"));
    expect(result).toEqual({ errorKey: "vid.tooLarge" });
    expect(media.calls).toEqual(["video one.mp4", "video bad.mp4"]);
    expect(editor.getScene().nodes).toHaveLength(1);
  });
});

test.each([
  ["video", new VideoEmbedError("video-too-large"), "vid.tooLarge"],
  ["video", new VideoEmbedError("video-board-budget"), "vid.boardBudget"],
  ["video", new VideoEmbedError("video-unsupported-container"), "vid.unsupportedContainer"],
  ["video", new Error("media-error-4"), "vid.importFailed"],
  ["pdf", new PdfEmbedError("pdf-too-large"), "pdf.tooLarge"],
  ["pdf", new PdfEmbedError("pdf-board-budget"), "pdf.boardBudget"],
  ["pdf", new PdfEmbedError("pdf-unreadable"), "pdf.unreadable"],
  ["pdf", "read_file: no such file", "pdf.importFailed"],
  ["psd", new Error("decode"), "psd.importFailed"],
] as const)("%s: %s → %s", (kind, error, key) => {
  expect(importErrorKey(kind, error)).toBe(key);
});
