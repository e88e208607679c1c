// @vitest-environment happy-dom
// A board replaced by another leaves nothing of itself to the canvas: no cache, index, batch or picture keeps its
// records, so a program that opens one large board after another holds only the last one.
import v8 from "node:v8";
import vm from "node:vm";
import { Container } from "pixi.js";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { BoardEditor } from "../board/editor/BoardEditor";
import { defaultMeta } from "../board/model";
import type { BoardNode } from "../board/types";
import { emptyOverlayValues } from "./overlays";
import { createSceneRenderer } from "./renderer";

v8.setFlagsFromString("--expose-gc");
const collect = vm.runInNewContext("gc") as () => void;

const WIDTH = 1280;
const HEIGHT = 800;
const BOARD_W = 12800;
const BOARD_H = 8000;

/** `n` items filling a fixed area: a labelled rectangle, an ellipse, an ink stroke and an arrow in turn. */
function denseBoard(n: number, tag: string): BoardNode[] {
  const cols = Math.ceil(Math.sqrt((n * BOARD_W) / BOARD_H));
  const cw = BOARD_W / cols;
  const ch = BOARD_H / Math.ceil(n / cols);
  return Array.from({ length: n }, (_, i): BoardNode => {
    const w = cw * 0.8;
    const h = ch * 0.8;
    const x = (i % cols) * cw;
    const y = Math.floor(i / cols) * ch;
    const base = { id: `${tag}_${i.toString(16).padStart(12, "0")}`, x, y, width: w, height: h, rotation: 0, zIndex: 500000 + i };
    switch (i % 4) {
      case 0:
        return { ...base, type: "shape", props: { kind: "rect", text: `${tag} ${i}`, fill: "#E3F2FD", stroke: "#1E88E5", strokeWidth: 2 } };
      case 1:
        return { ...base, type: "shape", props: { kind: "ellipse", fill: "#FCE4EC", stroke: "#D81B60", strokeWidth: 2 } };
      case 2: {
        const points = Array.from({ length: 30 }, (_, j) => ({ x: (w * j) / 29, y: h / 2 + (h / 3) * Math.sin(j / 3) }));
        return { ...base, type: "drawing", props: { points, stroke: "#172B4D", strokeWidth: 3 } };
      }
      default:
        return { ...base, type: "connector", props: { startX: x, startY: y + h / 2, endX: x + w, endY: y + h / 2, waypoints: [], endCap: "arrow", stroke: "#37474F", strokeWidth: 2 } };
    }
  });
}

function setup() {
  const editor = new BoardEditor();
  let t = 1000;
  let frames: (() => void)[] = [];
  const r = createSceneRenderer({
    app: { stage: new Container(), renderer: undefined } as never,
    host: document.createElement("div"), grid: new Container(), content: new Container(), overlay: new Container(), editor,
    size: () => ({ width: WIDTH, height: HEIGHT }), editingId: () => null, kanbanEditField: () => "body",
    overlayValues: emptyOverlayValues(), now: () => t, reducedMotion: () => true,
    requestAnimationFrame: (cb) => void frames.push(cb),
  });
  /** Frames and the renderer's timers together, a frame every 16 ms. */
  const run = (ms: number) => {
    for (let elapsed = 0; elapsed < ms; elapsed += 16) {
      t += 16;
      vi.advanceTimersByTime(16);
      const due = frames;
      frames = [];
      for (const f of due) f();
    }
  };
  /**
   * A dense board's steps in the render benchmark, with a look from further out between: shown and panned at zoom
   * 1, sketched, then seen whole and panned there. Returns the roots built at the end.
   */
  const showAround = () => {
    r.redraw();
    run(1500);
    for (let i = 0; i < 8; i++) {
      editor.setViewport({ x: -300 * i, y: -200 * i, zoom: 1 });
      r.requestRedraw();
      run(100);
    }
    run(1500);
    expect(r.viewComplete()).toBe(true);
    const fit = Math.min(WIDTH / BOARD_W, HEIGHT / BOARD_H);
    // Further out than any node is built: sketched.
    editor.setViewport({ x: 0, y: 0, zoom: fit / 8 });
    r.requestRedraw();
    run(1000);
    expect(r.viewComplete()).toBe(true);
    // The whole board, where the next board comes: small nodes drawn from batched runs.
    for (let i = 0; i < 8; i++) {
      editor.setViewport({ x: -20 * i, y: -10 * i, zoom: fit });
      r.requestRedraw();
      run(100);
    }
    run(3000);
    expect(r.viewComplete()).toBe(true);
    return r.views.size;
  };
  return { editor, r, showAround };
}

describe("a replaced board", () => {
  beforeEach(() => void vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval"] }));
  afterEach(() => void vi.useRealTimers());

  it("leaves none of its records held once the next board has been shown, at zoom 1 and whole", async () => {
    const { editor, showAround } = setup();
    // Made in a function of its own so that nothing of this test's frame holds the first board.
    const first = (() => {
      const nodes = denseBoard(5000, "first");
      const some = [0, 1, 2, 3, 4997, 4998, 4999].map((i) => nodes[i]);
      const refs: WeakRef<object>[] = [new WeakRef(nodes), ...some.flatMap((n) => [new WeakRef(n), new WeakRef(n.props)])];
      editor.load({ version: 1, nodes }, { ...defaultMeta(), viewport: { x: 0, y: 0, zoom: 1 } }, { animate: true });
      return refs;
    })();
    // Small enough at the whole board to be drawn from batched runs, not roots.
    expect(showAround()).toBe(0);
    editor.load({ version: 1, nodes: denseBoard(400, "second") }, { ...defaultMeta(), viewport: { x: 0, y: 0, zoom: 1 } }, { animate: true });
    showAround();
    // A weak reference holds its target until the task that read it ends.
    vi.useRealTimers();
    await new Promise((resolve) => setTimeout(resolve, 0));
    collect();
    collect();
    expect(first.map((ref) => ref.deref() === undefined)).toEqual(first.map(() => true));
  });
});
