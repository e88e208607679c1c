import { afterEach, describe, expect, it, vi } from "vitest";
import { BoardEditor } from "../board";
import { exposeCanvas, exposeEditor } from "./testSeam";
import type { TestSeam } from "./testSeam";

const seam = () => (globalThis as { __nookpaneTest?: TestSeam }).__nookpaneTest;

afterEach(() => {
  vi.unstubAllGlobals();
});

describe("automation seam", () => {
  it.each([
    ["no webdriver flag", {}],
    ["webdriver false", { webdriver: false }],
    ["a truthy non-boolean", { webdriver: "true" }],
  ])("stays away from an ordinary session (%s)", (_, nav) => {
    vi.stubGlobal("window", globalThis);
    vi.stubGlobal("navigator", nav);
    const editor = new BoardEditor();
    const remove = exposeEditor(editor);
    expect(seam()).toBeUndefined();
    remove();
  });

  it("under automation holds the editor, and only its own exposer takes it away", () => {
    vi.stubGlobal("window", globalThis);
    vi.stubGlobal("navigator", { webdriver: true });
    const first = new BoardEditor();
    const second = new BoardEditor();
    const removeFirst = exposeEditor(first);
    expect(seam()).toMatchObject({ editor: first, canvas: null });
    first.load({ version: 1, nodes: [{ id: "a", type: "sticky", x: 0, y: 0, width: 10, height: 10, rotation: 0, zIndex: 0, props: {} }] }, first.getMeta());
    expect([seam()?.hitTest(5, 5), seam()?.hitTest(50, 5)]).toEqual(["a", null]);
    const removeSecond = exposeEditor(second);
    removeFirst();
    expect(seam()?.editor).toBe(second);
    // A canvas of another editor does not attach to this seam.
    exposeCanvas(first, { views: new Map() } as never);
    expect(seam()?.canvas).toBeNull();
    exposeCanvas(second, { views: new Map() } as never);
    expect(seam()?.canvas?.labels("missing")).toBeNull();
    removeSecond();
    expect(seam()).toBeUndefined();
  });
});
