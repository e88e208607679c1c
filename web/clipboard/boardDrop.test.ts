// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createBoardDropHandlers } from "./boardDrop";
import { collectDroppedImages } from "./dropTransfer";
import { dropKit } from "./dropTestKit";

const PNG = (n: number) => Uint8Array.from({ length: n }, (_, i) => [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a][i] ?? i);

/** A drop event as the web view dispatches it, with a DataTransfer of these files and data. */
function dropEvent(files: File[], data: Record<string, string> = {}, target: unknown = null) {
  const dataTransfer = {
    types: [...Object.keys(data), ...(files.length ? ["Files"] : [])],
    files,
    items: files.map((f) => ({ kind: "file", getAsFile: () => f })),
    getData: (type: string) => data[type] ?? "",
    dropEffect: "none",
  };
  const event = {
    dataTransfer,
    clientX: 300,
    clientY: 200,
    target,
    defaultPrevented: false,
    preventDefault: vi.fn(() => void (event.defaultPrevented = true)),
    stopPropagation: vi.fn(),
  };
  return event;
}
const asDrag = (e: ReturnType<typeof dropEvent>) => e as unknown as DragEvent;

function setup() {
  const kit = dropKit();
  const staged: string[] = [];
  const stage = vi.fn(async (file: File) => {
    staged.push(file.name);
    return { path: `/tmp/np/nookpane-drop-files/1_abcde_${file.name}`, name: file.name };
  });
  const handlers = createBoardDropHandlers({
    gate: kit.gate,
    imports: kit.imports,
    board: kit.board,
    toWorld: (x, y) => ({ x: x - 100, y: y - 48 }),
    collect: collectDroppedImages,
    stage,
  });
  return { ...kit, ...handlers, stage, staged };
}

beforeEach(() => void vi.spyOn(console, "warn").mockImplementation(() => {}));
afterEach(() => vi.restoreAllMocks());

describe("drops the page receives itself", () => {
  it("embeds the dropped pictures, places the other files from the drop point, and reads no picture twice", async () => {
    const { onBoardDrop, onBoardDragOver, made, staged, arranged, statuses, lastToast, toasts } = setup();
    const over = dropEvent([]);
    onBoardDragOver(asDrag(over));
    expect([over.preventDefault.mock.calls.length, over.dataTransfer.dropEffect]).toEqual([1, "copy"]);

    const files = [
      new File([PNG(30)], "a.png", { type: "image/png" }),
      new File([PNG(31)], "b.png", { type: "image/png" }),
      new File(["hello"], "notes.txt", { type: "text/plain" }),
      new File([PNG(20)], "cover.psd", { type: "image/vnd.adobe.photoshop" }),
      new File([], "broken.png", { type: "image/png" }),
    ];
    const event = dropEvent(files);
    await onBoardDrop(asDrag(event));
    expect([event.preventDefault.mock.calls.length, event.stopPropagation.mock.calls.length]).toEqual([1, 1]);
    expect(made.map((m) => [m.kind, m.what])).toEqual([
      ["image", "a.png"],
      ["image", "b.png"],
      ["link", "/tmp/np/nookpane-drop-files/1_abcde_notes.txt"],
    ]);
    // The design file waits for the import choice; the unreadable picture is neither embedded nor linked.
    expect(staged).toEqual(["notes.txt", "cover.psd"]);
    expect(arranged).toEqual([{ ids: ["n1", "n2", "n3"], at: { x: 200, y: 152 } }]);
    expect(statuses.at(-1)).toBe("2 image(s), linked 1");
    expect(lastToast()).toBe('clipboard.pasted {"count":2}');
    expect(toasts.filter(([, o]) => o?.progress !== undefined).map(([, o]) => o?.progress)).toEqual([null, 0, 0.5, 0.5, 1]);
  });

  it("shares the debounce, and a drop of nothing usable says so and lets the next one in", async () => {
    const { onBoardDrop, gate, at, made, lastToast } = setup();
    const picture = () => dropEvent([new File([PNG(30)], "a.png", { type: "image/png" })]);
    gate.accept();
    at(1200);
    await onBoardDrop(asDrag(picture()));
    expect(made).toEqual([]);
    at(2000);
    await onBoardDrop(asDrag(dropEvent([], { "text/plain": "just words" })));
    expect(lastToast()).toBe("clipboard.dropUnsupported");
    expect(console.warn).toHaveBeenCalledWith("Drop produced no items:", "types=[text/plain] files=0 items=0");
    at(2100);
    await onBoardDrop(asDrag(picture()));
    expect(made).toHaveLength(1);
  });

  it("leaves alone a drop into a text field and one that a part of the page took", async () => {
    const { onBoardDrop, made } = setup();
    const taken = dropEvent([new File([PNG(30)], "a.png", { type: "image/png" })]);
    taken.defaultPrevented = true;
    await onBoardDrop(asDrag(taken));
    const field = document.createElement("textarea");
    const typed = dropEvent([], { "text/plain": "https://a.example/x.png" }, field);
    await onBoardDrop(asDrag(typed));
    expect([made.length, taken.stopPropagation.mock.calls.length, typed.preventDefault.mock.calls.length]).toEqual([0, 0, 0]);
  });

  it("Cancel between pictures keeps those placed and stops before the files", async () => {
    const { onBoardDrop, board, made, arranged, stage, cancel, lastToast } = setup();
    let release: () => void = () => {};
    board.embedImage.mockImplementationOnce(async () => "n1").mockImplementationOnce(() => new Promise((r) => (release = () => r("n2"))));
    const files = [30, 31, 32].map((n) => new File([PNG(n)], `${n}.png`, { type: "image/png" }));
    const done = onBoardDrop(asDrag(dropEvent([...files, new File(["x"], "n.txt")])));
    await vi.waitFor(() => expect(board.embedImage).toHaveBeenCalledTimes(2));
    cancel();
    release();
    await done;
    expect([board.embedImage.mock.calls.length, stage.mock.calls.length, made.length]).toEqual([2, 0, 0]);
    expect(arranged).toEqual([{ ids: ["n1", "n2"], at: { x: 200, y: 152 } }]);
    expect(lastToast()).toBe("clipboard.importCancelled");
  });
});
