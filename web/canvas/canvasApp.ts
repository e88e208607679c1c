// The PixiJS application behind the board canvas. Making one costs a WebGL context and, without a GPU, the
// compilation of its first shaders by the software rasterizer: about a second before a board's first picture. So
// one is made ahead, while the home screen idles, and the next board canvas takes it instead of waiting.

import { Application, Container, RendererType, Ticker, type WebGLRenderer } from "pixi.js";
import type { BoardNode } from "../board/types";
import { limitBatchTextures } from "./batchTextures";
import { trimBatchesAfterBuilds } from "./batchTrim";
import { finishLongFrames } from "./glFinish";
import { buildNodeRoot } from "./nodeRoot";
import { htmlReady } from "./nodeView";

export interface CanvasAppSize {
  width: number;
  height: number;
  background: number;
}

const deviceRatio = () => Math.max(1, (typeof window !== "undefined" && window.devicePixelRatio) || 1);

/**
 * The canvas's WebGL context, with what PixiJS would ask for but no depth buffer: PixiJS needs the stencil (clip
 * masks) and never tests depth, yet left to itself gets WebGL's default depth buffer, and the stencil then shares a
 * combined depth and stencil buffer of 4 bytes a sample. Alone it takes 1 byte a sample, which the software
 * rasterizer clears and tests each frame in the multisampled buffer: ~6 ms less rasterizing a pan frame of a
 * board with content. Undefined where WebGL 2 is missing: PixiJS then makes its own.
 */
function screenContext(canvas: HTMLCanvasElement): WebGL2RenderingContext | undefined {
  const attributes: WebGLContextAttributes = {
    alpha: false,
    premultipliedAlpha: true,
    antialias: true,
    stencil: true,
    depth: false,
    preserveDrawingBuffer: false,
    powerPreference: "default",
  };
  return canvas.getContext("webgl2", attributes) ?? undefined;
}

async function makeApp(size: CanvasAppSize): Promise<Application> {
  limitBatchTextures();
  const app = new Application();
  const canvas = document.createElement("canvas");
  await app.init({
    canvas,
    context: screenContext(canvas),
    width: Math.max(1, size.width),
    height: Math.max(1, size.height),
    background: size.background,
    antialias: true,
    resolution: deviceRatio(),
    autoDensity: true,
    preference: "webgl",
    // The scene renderer runs and draws a frame only when something changed.
    autoStart: false,
    // Input goes through the canvas input on the host element: PixiJS's own pointer events would hit-test
    // the whole board on every pointer move, and its Tab key overlay would tick every frame from then on.
    eventMode: "none",
    eventFeatures: { move: false, globalMove: false, click: false, wheel: false },
    accessibilityOptions: { activateOnTab: false },
  });
  // The system ticker (texture collection, pointer-over checks) would run a frame loop of its own and wake
  // the page every frame; the scene renderer ticks it in the frames it draws.
  Ticker.system.autoStart = false;
  Ticker.system.stop();
  trimBatchesAfterBuilds(app.renderer);
  if (app.renderer.type === RendererType.WEBGL) finishLongFrames(app.renderer as WebGLRenderer);
  return app;
}

/**
 * A few nodes of the kinds most boards open with, built as the canvas builds them: between them they draw with
 * every batch the first frame of a board needs (shapes, plain and rich text, clip masks, lines and caps).
 */
function warmNodes(): BoardNode[] {
  const base = { rotation: 0, zIndex: 0, width: 160, height: 100 };
  return [
    { ...base, id: "warm-sticky", type: "sticky", x: 0, y: 0, props: { text: "Aa", fill: "#FFE84A", fontSize: "auto" } },
    { ...base, id: "warm-shape", type: "shape", x: 180, y: 0, props: { kind: "rect", text: "Aa", fill: "#E3F2FD", stroke: "#1E88E5", strokeWidth: 2 } },
    { ...base, id: "warm-ellipse", type: "shape", x: 360, y: 0, props: { kind: "ellipse", fill: "#FCE4EC", stroke: "#D81B60", strokeWidth: 2 } },
    { ...base, id: "warm-text", type: "text", x: 0, y: 120, props: { text: "Aa", fontSize: 24 } },
    { ...base, id: "warm-frame", type: "frame", x: 180, y: 120, props: { title: "Aa" } },
    { ...base, id: "warm-ink", type: "drawing", x: 360, y: 120, props: { points: [{ x: 0, y: 0 }, { x: 40, y: 30 }, { x: 80, y: 10 }], stroke: "#172B4D", strokeWidth: 3 } },
    { ...base, id: "warm-arrow", type: "connector", x: 0, y: 240, props: { startX: 0, startY: 240, endX: 160, endY: 260, waypoints: [], endCap: "arrow", stroke: "#37474F", strokeWidth: 2 } },
  ];
}

/** How long, at most, the warming scene waits for its rich text to be rasterised, and how often it looks. */
const WARM_TEXT_WAIT_MS = 600;
const WARM_TEXT_POLL_MS = 20;

/**
 * Draws the warming nodes once off the visible page, so the shaders and the text paths every board needs are
 * made before one opens; once more when their rich text has arrived, which uploads its first texture. A board
 * that opens meanwhile (`hurry`) is not kept waiting for the rich text: its own first frames do the rest.
 */
export async function warmCanvasApp(app: Pick<Application, "stage" | "render" | "renderer">, hurry: () => boolean = () => false): Promise<void> {
  const nodes = warmNodes();
  const scene = new Container();
  for (const node of nodes) {
    scene.addChild(buildNodeRoot(node, { resolution: 1, editingId: null, allNodes: nodes, scrollY: 0, level: 0, zoom: 1, kanbanEditField: "body" }));
  }
  app.stage.addChild(scene);
  try {
    app.render();
    // Timers rather than frames: a window that is not shown gets no frames, and the board canvas waits for this.
    let waited = 0;
    for (; waited < WARM_TEXT_WAIT_MS && !hurry() && !htmlReady(app.renderer, scene); waited += WARM_TEXT_POLL_MS) await pause(WARM_TEXT_POLL_MS);
    if (waited > 0 && !hurry()) app.render();
  } finally {
    app.stage.removeChild(scene);
    scene.destroy({ children: true });
  }
}

const pause = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

let spare: Promise<Application | null> | null = null;
/** Whether a board canvas waits for the spare being made. */
let spareWanted = { now: false };

/** Whether the page can make a WebGL context at all (not in a DOM emulation). */
function webglAvailable(): boolean {
  return typeof WebGL2RenderingContext !== "undefined" || typeof WebGLRenderingContext !== "undefined";
}

/**
 * Makes a spare application for the next board canvas, unless one is waiting already; settles when it is ready
 * (at once when none is made).
 */
export async function prepareCanvasApp(): Promise<void> {
  if (spare) {
    await spare;
    return;
  }
  if (!webglAvailable()) return;
  const wanted = (spareWanted = { now: false });
  // Made at the window's size, which the canvas mostly has: resizing it later reallocates its buffers.
  spare = makeApp({ width: window.innerWidth, height: window.innerHeight, background: 0xf2f3f5 }).then(
    (app) =>
      warmCanvasApp(app, () => wanted.now).then(
        () => app,
        (err: unknown) => {
          console.warn("[nookpane] warming the canvas failed:", err);
          return app;
        },
      ),
    // The canvas makes its own and reports the failure then.
    () => null,
  );
  await spare;
}

/** The spare application brought to this size and colour, or a new one when there is none. */
export async function takeCanvasApp(size: CanvasAppSize): Promise<Application> {
  const waiting = spare;
  spare = null;
  spareWanted.now = true;
  const app = waiting ? await waiting : null;
  if (!app?.renderer) return makeApp(size);
  const ratio = deviceRatio();
  if (Math.abs(app.renderer.resolution - ratio) > 0.001) app.renderer.resolution = ratio;
  app.renderer.resize(Math.max(1, size.width), Math.max(1, size.height));
  app.renderer.background.color = size.background;
  return app;
}
