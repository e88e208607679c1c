// The canvas's side of bench/render/garbage: the real scene renderer on a stage without a GPU, driven frame by frame.
import { Container } from "pixi.js";
import { BoardEditor } from "../../web/board/editor/BoardEditor";
import { emptyOverlayValues } from "../../web/canvas/overlays";
import { createSceneRenderer } from "../../web/canvas/renderer";

export function createCanvas(width: number, height: number) {
  const editor = new BoardEditor();
  let frames: (() => void)[] = [];
  const renderer = createSceneRenderer({
    app: { stage: new Container(), renderer: undefined } as never,
    host: document.createElement("div"), grid: new Container(), content: new Container(), overlay: new Container(), editor,
    size: () => ({ width, height }), editingId: () => null, kanbanEditField: () => "body",
    overlayValues: emptyOverlayValues(), now: () => performance.now(), reducedMotion: () => true,
    requestAnimationFrame: (cb) => void frames.push(cb),
  });
  /**
   * Runs frames (and the timers between them) until the canvas asks for none or has built no root for a while
   * (without a GPU the canvas may go on asking for frames it would not need in the page); returns how many ran.
   */
  async function settle(limit = 100_000): Promise<number> {
    let n = 0;
    let still = 0;
    let built = renderer.views.size;
    for (; n < limit && still < 120; n++) {
      await new Promise((resolve) => setTimeout(resolve, 1));
      const due = frames;
      frames = [];
      for (const f of due) f();
      still = renderer.views.size === built ? still + 1 : 0;
      built = renderer.views.size;
      if (frames.length > 0) continue;
      // Level-of-detail batches and late builds start from timers.
      await new Promise((resolve) => setTimeout(resolve, 300));
      if (frames.length === 0) break;
    }
    return n;
  }
  return {
    editor,
    views: () => renderer.views.size,
    settle,
    setViewport(v: { x: number; y: number; zoom: number }) {
      editor.setViewport(v);
      renderer.redraw();
    },
    redraw: () => renderer.redraw(),
  };
}
