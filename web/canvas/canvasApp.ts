// The PixiJS application behind the board canvas. Making one costs a WebGL context and, without a GPU, the
// compilation of its first shaders by the software rasterizer: about a second before a board's first picture. So
// one is made ahead, while the home screen idles, and the next board canvas takes it instead of waiting.

import { Application, Graphics, Text, Ticker } from "pixi.js";

export interface CanvasAppSize {
  width: number;
  height: number;
  background: number;
}

const deviceRatio = () => Math.max(1, (typeof window !== "undefined" && window.devicePixelRatio) || 1);

async function makeApp(size: CanvasAppSize): Promise<Application> {
  const app = new Application();
  await app.init({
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
  return app;
}

/** Draws a shape and a text once, off screen, so the shaders every board needs are compiled before one opens. */
function warm(app: Application): void {
  const shape = new Graphics().roundRect(0, 0, 40, 30, 4).fill(0xffe84a).stroke({ width: 2, color: 0x1e88e5 });
  const label = new Text({ text: "Aa", style: { fontSize: 14 } });
  app.stage.addChild(shape, label);
  app.render();
  app.stage.removeChildren();
  shape.destroy();
  label.destroy(true);
}

let spare: Promise<Application | null> | null = null;

/** Whether the page can make a WebGL context at all (not in a DOM emulation). */
function webglAvailable(): boolean {
  return typeof WebGL2RenderingContext !== "undefined" || typeof WebGLRenderingContext !== "undefined";
}

/** Makes a spare application for the next board canvas, unless one is waiting already. */
export function prepareCanvasApp(): void {
  if (spare || !webglAvailable()) return;
  // Made at the window's size, which the canvas mostly has: resizing it later reallocates its buffers.
  spare = makeApp({ width: window.innerWidth, height: window.innerHeight, background: 0xf2f3f5 }).then(
    (app) => {
      try {
        warm(app);
      } catch (err) {
        console.warn("[nookpane] warming the canvas failed:", err);
      }
      return app;
    },
    // The canvas makes its own and reports the failure then.
    () => null,
  );
}

/** The spare application brought to this size and colour, or a new one when there is none. */
export async function takeCanvasApp(size: CanvasAppSize): Promise<Application> {
  const waiting = spare;
  spare = null;
  const app = waiting ? await waiting : null;
  if (!app?.renderer) return makeApp(size);
  const ratio = deviceRatio();
  if (Math.abs(app.renderer.resolution - ratio) > 0.001) app.renderer.resolution = ratio;
  app.renderer.resize(Math.max(1, size.width), Math.max(1, size.height));
  app.renderer.background.color = size.background;
  return app;
}
